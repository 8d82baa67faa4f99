#include "engine/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

bool IsSeparator(char16_t c) {
    return c == u':' || c == u';';
}

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

CommandLine::CommandLine(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSeparator(text[i]))
            ++i;
        if (i > start)
            m_Tokens.push_back(text.substr(start, i - start));
    }
}

LONG CommandLine::Number() const {
    return m_Tokens.empty() ? 0 : ParseInt(m_Tokens.front());
}

LONG CommandLine::ParseInt(std::u16string_view token) {
    size_t i = 0;
    while (i < token.size() && IsBlank(token[i]))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == u'-' || token[i] == u'+'))
        negative = token[i++] == u'-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<LONG>::max()} + 1;
    for (; i < token.size() && IsDigit(token[i]); ++i)
        value = std::min<int64_t>(value * 10 + (token[i] - u'0'), kLimit);
    if (negative)
        value = -value;
    return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

bool CommandLine::ParseReal(std::u16string_view token, double& value) {
    size_t i = 0;
    while (i < token.size() && IsBlank(token[i]))
        ++i;
    // The decimal form only: sign, digits, point, exponent; the rest of the token is ignored.
    std::string ascii;
    for (; i < token.size() && ascii.size() < 64; ++i) {
        const char16_t c = token[i];
        if (!(IsDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E'))
            break;
        ascii.push_back(static_cast<char>(c));
    }
    const char* begin = ascii.c_str();
    if (!ascii.empty() && ascii[0] == '+')
        ++begin;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(begin, ascii.c_str() + ascii.size(), parsed);
    if (error == std::errc::invalid_argument)
        parsed = 0.0; // no number at all reads as 0, as for whole numbers
    else if (error != std::errc() || end == begin)
        return false;
    if (!std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool CommandLine::Int(LONG& value) {
    if (Remaining() == 0)
        return false;
    value = ParseInt(m_Tokens[m_Next++]);
    return true;
}

bool CommandLine::Real(double& value) {
    if (Remaining() == 0)
        return false;
    return ParseReal(m_Tokens[m_Next++], value);
}

bool CommandLine::Text(std::u16string_view& value) {
    if (Remaining() == 0)
        return false;
    value = m_Tokens[m_Next++];
    return true;
}

LONG CommandLine::IntOr(LONG fallback) {
    LONG value = fallback;
    return Int(value) ? value : fallback;
}
