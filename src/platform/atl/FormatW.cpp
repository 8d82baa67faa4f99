#include "platform/atl/FormatW.h"
#include "platform/atl/Utf.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
    enum class Length {
        None,
        Char,
        Short,
        Long,
        LongLong,
        Size,
        LongDouble,
        Wide
    } length = Length::None;
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int ReadNumber(const char16_t*& p) {
    int64_t v = 0;
    while (IsDigit(*p)) {
        if (v < 1000000) // fields wider than this are cut to it
            v = v * 10 + (*p - u'0');
        ++p;
    }
    return static_cast<int>(v);
}

void Pad(std::u16string& out, int count, char16_t c) {
    if (count > 0)
        out.append(static_cast<size_t>(count), c);
}

// Writes sign/prefix, zero padding and body within the field width.
void Emit(std::u16string& out, const Spec& s, std::u16string_view prefix, std::u16string_view body,
          bool zeroAllowed) {
    const int len = static_cast<int>(prefix.size() + body.size());
    const int fill = s.width > len ? s.width - len : 0;
    if (s.left) {
        out.append(prefix);
        out.append(body);
        Pad(out, fill, u' ');
    } else if (s.zero && zeroAllowed) {
        out.append(prefix);
        Pad(out, fill, u'0');
        out.append(body);
    } else {
        Pad(out, fill, u' ');
        out.append(prefix);
        out.append(body);
    }
}

std::u16string Widen(const char* b, const char* e) {
    return std::u16string(b, e);
}

void FormatInteger(std::u16string& out, const Spec& s, char16_t conv, uint64_t magnitude,
                   bool negative) {
    const int base = conv == u'o' ? 8 : (conv == u'x' || conv == u'X' || conv == u'p') ? 16 : 10;
    char buf[72];
    const char* end = std::to_chars(buf, buf + sizeof buf, magnitude, base).ptr;
    std::u16string digits = Widen(buf, end);
    if (conv == u'X' || conv == u'p')
        for (char16_t& c : digits)
            if (c >= u'a' && c <= u'f')
                c = static_cast<char16_t>(c - u'a' + u'A');
    if (s.precision == 0 && magnitude == 0)
        digits.clear();
    if (s.precision > static_cast<int>(digits.size()))
        digits.insert(0, static_cast<size_t>(s.precision) - digits.size(), u'0');
    std::u16string prefix;
    const bool isSigned = conv == u'd' || conv == u'i';
    if (isSigned && negative)
        prefix = u"-";
    else if (isSigned && s.plus)
        prefix = u"+";
    else if (isSigned && s.space)
        prefix = u" ";
    if (s.alt && magnitude != 0 && (conv == u'x' || conv == u'X'))
        prefix += conv == u'x' ? u"0x" : u"0X";
    if (s.alt && conv == u'o' && (digits.empty() || digits[0] != u'0'))
        digits.insert(0, 1, u'0');
    Emit(out, s, prefix, digits, s.precision < 0);
}

void FormatReal(std::u16string& out, const Spec& s, char16_t conv, double value) {
    const bool upper = conv == u'F' || conv == u'E' || conv == u'G';
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::u16string body;
    bool finite = std::isfinite(value);
    if (!finite) {
        body = std::isnan(value) ? u"nan" : u"inf";
    } else {
        const int precision = s.precision < 0 ? 6 : s.precision;
        std::chars_format fmt = std::chars_format::fixed;
        if (conv == u'e' || conv == u'E')
            fmt = std::chars_format::scientific;
        else if (conv == u'g' || conv == u'G')
            fmt = std::chars_format::general;
        // Large enough for any double in fixed notation with a precision up to the cap below.
        char buf[1200];
        const int capped = precision > 800 ? 800 : precision;
        auto [end, ec] =
            std::to_chars(buf, buf + sizeof buf, magnitude, fmt,
                          fmt == std::chars_format::general && capped == 0 ? 1 : capped);
        if (ec != std::errc())
            end = buf;
        body = Widen(buf, end);
        if (s.alt && body.find(u'.') == std::u16string::npos && fmt == std::chars_format::fixed)
            body += u'.';
    }
    if (upper)
        for (char16_t& c : body)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
    std::u16string prefix;
    if (negative && !(finite == false && std::isnan(value)))
        prefix = u"-";
    else if (s.plus)
        prefix = u"+";
    else if (s.space)
        prefix = u" ";
    Emit(out, s, prefix, body, finite);
}

void FormatText(std::u16string& out, const Spec& s, std::u16string_view text) {
    if (s.precision >= 0 && static_cast<size_t>(s.precision) < text.size())
        text = text.substr(0, static_cast<size_t>(s.precision));
    Spec plain = s;
    plain.zero = false;
    Emit(out, plain, std::u16string_view(), text, false);
}

size_t WideLength(const char16_t* p) {
    size_t n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}

// The wide text of a %s argument; precision bounds how far an unterminated buffer is read.
std::u16string_view WideArg(const char16_t* p, int precision) {
    if (p == nullptr)
        return u"(null)";
    if (precision < 0)
        return std::u16string_view(p, WideLength(p));
    size_t n = 0;
    while (n < static_cast<size_t>(precision) && p[n] != 0)
        ++n;
    return std::u16string_view(p, n);
}

std::u16string NarrowArg(const char* p, int precision) {
    if (p == nullptr)
        return u"(null)";
    size_t n = 0;
    // Bounded by the precision in bytes, then cut to the precision in units.
    while ((precision < 0 || n < static_cast<size_t>(precision) * 4) && p[n] != 0)
        ++n;
    return Utf8ToUtf16(std::string_view(p, n));
}

using Length = Spec::Length;

void ReadLength(const char16_t*& p, Spec& s) {
    switch (*p) {
    case u'h':
        ++p;
        s.length = Length::Short;
        if (*p == u'h') {
            ++p;
            s.length = Length::Char;
        }
        return;
    case u'l':
        ++p;
        s.length = Length::Long;
        if (*p == u'l') {
            ++p;
            s.length = Length::LongLong;
        }
        return;
    case u'L':
        ++p;
        s.length = Length::LongDouble;
        return;
    case u'w':
        ++p;
        s.length = Length::Wide;
        return;
    case u'z':
    case u'j':
    case u't':
        ++p;
        s.length = *(p - 1) == u'j' ? Length::LongLong : Length::Size;
        return;
    case u'I':
        if (p[1] == u'6' && p[2] == u'4') {
            p += 3;
            s.length = Length::LongLong;
        } else if (p[1] == u'3' && p[2] == u'2') {
            p += 3;
            s.length = Length::Long;
        } else {
            ++p;
            s.length = Length::Size;
        }
        return;
    default:
        return;
    }
}

void SignedArg(va_list& args, const Spec& s, uint64_t* magnitude, bool* negative) {
    int64_t v = 0;
    switch (s.length) {
    case Length::LongLong:
        v = va_arg(args, long long);
        break;
    case Length::Size:
        v = static_cast<int64_t>(va_arg(args, ptrdiff_t));
        break;
    case Length::Short:
        v = static_cast<short>(va_arg(args, int));
        break;
    case Length::Char:
        v = static_cast<signed char>(va_arg(args, int));
        break;
    default:
        v = va_arg(args, int); // LONG is 32 bits here
        break;
    }
    *negative = v < 0;
    *magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

uint64_t UnsignedArg(va_list& args, const Spec& s) {
    switch (s.length) {
    case Length::LongLong:
        return va_arg(args, unsigned long long);
    case Length::Size:
        return va_arg(args, size_t);
    case Length::Short:
        return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::Char:
        return static_cast<unsigned char>(va_arg(args, unsigned int));
    default:
        return va_arg(args, unsigned int);
    }
}

void Conversion(std::u16string& out, Spec& s, char16_t conv, va_list& args) {
    switch (conv) {
    case u'd':
    case u'i': {
        uint64_t m = 0;
        bool neg = false;
        SignedArg(args, s, &m, &neg);
        FormatInteger(out, s, conv, m, neg);
        return;
    }
    case u'u':
    case u'o':
    case u'x':
    case u'X':
        FormatInteger(out, s, conv, UnsignedArg(args, s), false);
        return;
    case u'p': {
        const auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        s.precision = static_cast<int>(2 * sizeof(void*));
        FormatInteger(out, s, u'p', v, false);
        return;
    }
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G': {
        const double v = s.length == Length::LongDouble
                             ? static_cast<double>(va_arg(args, long double))
                             : va_arg(args, double);
        FormatReal(out, s, conv, v);
        return;
    }
    case u'c':
    case u'C': {
        const int v = va_arg(args, int);
        const bool narrow = s.length == Length::Short ||
                            (conv == u'C' && s.length != Length::Long && s.length != Length::Wide);
        const char16_t ch = narrow ? static_cast<char16_t>(static_cast<unsigned char>(v))
                                   : static_cast<char16_t>(v);
        FormatText(out, s, std::u16string_view(&ch, 1));
        return;
    }
    case u's':
    case u'S': {
        const bool narrow = s.length == Length::Short ||
                            (conv == u'S' && s.length != Length::Long && s.length != Length::Wide);
        if (narrow)
            FormatText(out, s, NarrowArg(va_arg(args, const char*), s.precision));
        else
            FormatText(out, s, WideArg(va_arg(args, const char16_t*), s.precision));
        return;
    }
    case u'n':
        (void)va_arg(args, void*);
        return;
    default:
        return;
    }
}

} // namespace

void AppendFormatWV(std::u16string& out, const char16_t* fmt, va_list args) {
    if (fmt == nullptr)
        return;
    va_list ap;
    va_copy(ap, args);
    for (const char16_t* p = fmt; *p != 0;) {
        if (*p != u'%') {
            const char16_t* q = p;
            while (*q != 0 && *q != u'%')
                ++q;
            out.append(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec s;
        for (;; ++p) {
            if (*p == u'-')
                s.left = true;
            else if (*p == u'+')
                s.plus = true;
            else if (*p == u' ')
                s.space = true;
            else if (*p == u'0')
                s.zero = true;
            else if (*p == u'#')
                s.alt = true;
            else
                break;
        }
        if (*p == u'*') {
            ++p;
            s.width = va_arg(ap, int);
            if (s.width < 0) {
                s.left = true;
                s.width = s.width == INT32_MIN ? 0 : -s.width;
            }
        } else {
            s.width = ReadNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                s.precision = va_arg(ap, int);
                if (s.precision < 0)
                    s.precision = -1;
            } else {
                s.precision = ReadNumber(p);
            }
        }
        ReadLength(p, s);
        if (*p == 0)
            break;
        Conversion(out, s, *p, ap);
        ++p;
    }
    va_end(ap);
}

std::u16string FormatWV(const char16_t* fmt, va_list args) {
    std::u16string out;
    AppendFormatWV(out, fmt, args);
    return out;
}

std::u16string FormatWRaw(const char16_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::u16string out = FormatWV(fmt, args);
    va_end(args);
    return out;
}
