#include "xml/XmlValueReaders.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "xml/XmlNode.h"

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

const char16_t* SkipBlanks(const char16_t* p) {
    while (IsBlank(*p))
        ++p;
    return p;
}

// Longest number that the real reader looks at: more digits change nothing of a double.
constexpr size_t kMaxRealText = 400;

} // namespace

int32_t XmlTextToInt(const char16_t* text) {
    if (text == nullptr)
        return 0;
    const char16_t* p = SkipBlanks(text);
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + (*p - u'0');
        if (value > int64_t(1) << 32)
            value = int64_t(1) << 32; // far enough beyond either end to saturate
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t XmlTextToHex(const char16_t* text) {
    if (text == nullptr)
        return 0;
    const char16_t* p = SkipBlanks(text);
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && HexValue(p[2]) >= 0)
        p += 2;
    uint64_t value = 0;
    for (int digit; (digit = HexValue(*p)) >= 0; ++p) {
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            value = 0x100000000u;
    }
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

double XmlTextToReal(const char16_t* text) {
    if (text == nullptr)
        return 0.0;
    const char16_t* p = SkipBlanks(text);
    std::string number;
    const auto take = [&](char16_t c) {
        if (number.size() < kMaxRealText)
            number.push_back(static_cast<char>(c));
    };
    if (*p == u'+' || *p == u'-')
        take(*p++);
    bool digits = false;
    for (; IsDigit(*p); ++p, digits = true)
        take(*p);
    if (*p == u'.') {
        take(*p++);
        for (; IsDigit(*p); ++p, digits = true)
            take(*p);
    }
    if (!digits)
        return 0.0;
    if ((*p == u'e' || *p == u'E') &&
        (IsDigit(p[1]) || ((p[1] == u'+' || p[1] == u'-') && IsDigit(p[2])))) {
        take(*p++);
        if (*p == u'+' || *p == u'-')
            take(*p++);
        for (; IsDigit(*p); ++p)
            take(*p);
    }
    // from_chars is locale-free; it takes no "+", so the sign is kept aside.
    const bool negative = number[0] == '-';
    const size_t first = (number[0] == '-' || number[0] == '+') ? 1 : 0;
    double value = 0.0;
    const auto result =
        std::from_chars(number.data() + first, number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Like strtod: too large saturates, too small is 0.
        const bool large = number.find_first_of("123456789") != std::string::npos &&
                           number.find("e-") == std::string::npos &&
                           number.find("E-") == std::string::npos;
        value = large ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int ParseXmlBool(const char16_t* text) {
    if (text == nullptr)
        return 0;
    if (IsDigit(text[0]))
        return XmlTextToInt(text) != 0 ? 1 : 0;
    static const char16_t kTrue[] = u"true";
    for (size_t i = 0; i < 4; ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kTrue[i])
            return 0;
    }
    return text[4] == 0 ? 1 : 0;
}

void ReadXmlTime(const XmlNode* node, SYSTEMTIME* time) {
    if (node == nullptr || time == nullptr)
        return;
    const auto field = [&](const char16_t* name) {
        return static_cast<WORD>(XmlAttrInt(node, name));
    };
    time->wYear = field(u"year");
    time->wMonth = field(u"month");
    time->wDayOfWeek = field(u"dayofweek");
    time->wDay = field(u"day");
    time->wHour = field(u"hour");
    time->wMinute = field(u"minute");
    time->wSecond = field(u"second");
}

int32_t XmlAttrInt(const XmlNode* node, const char16_t* name) {
    return node ? XmlTextToInt(node->GetAttrValue(name)) : 0;
}

double XmlAttrReal(const XmlNode* node, const char16_t* name) {
    return node ? XmlTextToReal(node->GetAttrValue(name)) : 0.0;
}
