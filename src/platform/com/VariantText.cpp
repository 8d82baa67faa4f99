#include "platform/com/VariantText.h"
#include "vellmark/OleAuto.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The text without surrounding blanks, as ASCII; false when another character is in it.
bool AsciiTrimmed(const char16_t* text, size_t len, std::string* out) {
    size_t b = 0;
    size_t e = len;
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    out->clear();
    for (size_t k = b; k < e; ++k) {
        if (text[k] >= 0x80)
            return false;
        out->push_back(static_cast<char>(text[k]));
    }
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Lower(a[k]) != Lower(b[k]))
            return false;
    return true;
}

bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The shape of a decimal number: digits, one optional point, an optional exponent.
bool IsDecimalShape(std::string_view s) {
    size_t k = 0;
    size_t digits = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9')
        ++k, ++digits;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k, ++digits;
    }
    if (digits == 0)
        return false;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (k >= s.size())
            return false;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k;
    }
    return k == s.size();
}

// Reads a whole number from s[pos..] and advances; false when no digit is there.
bool ReadInt(std::string_view s, size_t* pos, int* value) {
    size_t k = *pos;
    int v = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - *pos < 6)
        v = v * 10 + (s[k++] - '0');
    if (k == *pos)
        return false;
    *pos = k;
    *value = v;
    return true;
}

bool Expect(std::string_view s, size_t* pos, char c) {
    if (*pos < s.size() && s[*pos] == c) {
        ++*pos;
        return true;
    }
    return false;
}

void SkipBlanks(std::string_view s, size_t* pos) {
    while (*pos < s.size() && s[*pos] == ' ')
        ++*pos;
}

bool ReadDatePart(std::string_view s, size_t* pos, SYSTEMTIME* st) {
    int a = 0, b = 0, c = 0;
    if (!ReadInt(s, pos, &a))
        return false;
    if (Expect(s, pos, '-')) { // year-month-day
        if (!ReadInt(s, pos, &b) || !Expect(s, pos, '-') || !ReadInt(s, pos, &c))
            return false;
        st->wYear = static_cast<WORD>(a), st->wMonth = static_cast<WORD>(b);
        st->wDay = static_cast<WORD>(c);
        return true;
    }
    if (Expect(s, pos, '/')) { // month/day/year
        if (!ReadInt(s, pos, &b) || !Expect(s, pos, '/') || !ReadInt(s, pos, &c))
            return false;
        st->wMonth = static_cast<WORD>(a), st->wDay = static_cast<WORD>(b);
        st->wYear = static_cast<WORD>(c);
        return true;
    }
    return false;
}

bool ReadTimePart(std::string_view s, size_t* pos, SYSTEMTIME* st) {
    int h = 0, m = 0, sec = 0;
    if (!ReadInt(s, pos, &h) || !Expect(s, pos, ':') || !ReadInt(s, pos, &m))
        return false;
    if (Expect(s, pos, ':') && !ReadInt(s, pos, &sec))
        return false;
    SkipBlanks(s, pos);
    const std::string_view rest = s.substr(*pos);
    const bool am = rest.size() >= 2 && EqualNoCase(rest.substr(0, 2), "am");
    const bool pm = rest.size() >= 2 && EqualNoCase(rest.substr(0, 2), "pm");
    if (am || pm) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (pm ? 12 : 0);
        *pos += 2;
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    st->wHour = static_cast<WORD>(h), st->wMinute = static_cast<WORD>(m);
    st->wSecond = static_cast<WORD>(sec);
    return true;
}

// Whether a decimal number that does not fit a double is below its range rather than above:
// its leading digit's power of ten (digits before the point, or minus the zeros after it, plus
// the exponent) is negative.
bool TooSmall(std::string_view s) {
    size_t k = 0;
    int64_t magnitude = 0;
    while (k < s.size() && s[k] == '0')
        ++k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9')
        ++k, ++magnitude;
    if (k < s.size() && s[k] == '.') {
        ++k;
        if (magnitude == 0) {
            while (k < s.size() && s[k] == '0')
                ++k, --magnitude;
        }
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k;
    }
    int64_t exponent = 0;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        const bool negative = k < s.size() && s[k] == '-';
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
            if (exponent < 100000)
                exponent = exponent * 10 + (s[k] - '0');
            ++k;
        }
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent < 0;
}

std::u16string Widen(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

bool ParseNumberText(const char16_t* text, size_t len, ParsedNumber* out) {
    std::string s;
    if (text == nullptr || !AsciiTrimmed(text, len, &s) || s.empty())
        return false;
    ParsedNumber n;
    size_t start = 0;
    if (s[0] == '+' || s[0] == '-') {
        n.negative = s[0] == '-';
        start = 1;
    }
    const std::string_view body(s.data() + start, s.size() - start);
    if (!IsDecimalShape(body))
        return false;
    if (AllDigits(body)) {
        uint64_t u = 0;
        auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), u);
        if (ec == std::errc() && p == body.data() + body.size()) {
            if (!n.negative) {
                n.isInteger = true;
                n.u = u;
            } else if (u <= 9223372036854775808ull) {
                n.isInteger = true;
                n.i = u == 9223372036854775808ull ? INT64_MIN : -static_cast<int64_t>(u);
            }
        }
    }
    if (!n.isInteger) {
        double d = 0;
        auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
        if (p != body.data() + body.size())
            return false;
        if (ec == std::errc::result_out_of_range)
            d = TooSmall(body) ? 0.0 : HUGE_VAL; // the caller refuses HUGE_VAL as an overflow
        else if (ec != std::errc())
            return false;
        n.d = n.negative ? -d : d;
    } else if (!n.negative) {
        n.d = static_cast<double>(n.u);
    } else {
        n.d = static_cast<double>(n.i);
    }
    *out = n;
    return true;
}

int ParseBoolName(const char16_t* text, size_t len) {
    std::string s;
    if (text == nullptr || !AsciiTrimmed(text, len, &s))
        return -1;
    if (EqualNoCase(s, "true") || EqualNoCase(s, "#true#"))
        return 1;
    if (EqualNoCase(s, "false") || EqualNoCase(s, "#false#"))
        return 0;
    return -1;
}

bool ParseDateText(const char16_t* text, size_t len, DATE* out) {
    std::string s;
    if (text == nullptr || !AsciiTrimmed(text, len, &s) || s.empty())
        return false;
    SYSTEMTIME st = {1899, 12, 0, 30, 0, 0, 0, 0};
    size_t pos = 0;
    const bool hasDate = s.find_first_of("-/") != std::string::npos;
    if (hasDate) {
        if (!ReadDatePart(s, &pos, &st))
            return false;
        if (!Expect(s, &pos, 'T') && !Expect(s, &pos, 't'))
            SkipBlanks(s, &pos);
    }
    if (pos < s.size() && !ReadTimePart(s, &pos, &st))
        return false;
    if (pos != s.size())
        return false;
    double d = 0;
    if (!SystemTimeToVariantTime(&st, &d))
        return false;
    *out = d;
    return true;
}

std::u16string IntegerText(int64_t value) {
    char buf[32];
    const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return Widen(std::string_view(buf, static_cast<size_t>(end - buf)));
}

std::u16string UnsignedText(uint64_t value) {
    char buf[32];
    const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return Widen(std::string_view(buf, static_cast<size_t>(end - buf)));
}

std::u16string RealText(double value, int digits) {
    if (value == 0)
        return u"0"; // also for -0
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (ec != std::errc())
        return u"0";
    std::u16string out;
    for (const char* c = buf; c != p; ++c)
        out.push_back(*c == 'e' ? u'E' : static_cast<char16_t>(*c));
    return out;
}

bool DateText(DATE value, std::u16string* out) {
    SYSTEMTIME st;
    if (!VariantTimeToSystemTime(value, &st))
        return false;
    const bool dayZero = st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30;
    const bool midnight = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
    std::string s;
    if (!dayZero) {
        s += std::to_string(st.wMonth) + "/" + std::to_string(st.wDay) + "/" +
             std::to_string(st.wYear);
    }
    if (dayZero || !midnight) {
        if (!s.empty())
            s += " ";
        const int h12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, st.wMinute, st.wSecond,
                      st.wHour < 12 ? "AM" : "PM");
        s += buf;
    }
    *out = Widen(s);
    return true;
}
