#include "HostText.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[*at] (moving past it), or U+FFFD for a malformed sequence.
char32_t NextUtf8(std::string_view text, size_t* at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte((*at)++);
    if (lead < 0x80)
        return lead;
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (more == 0 || lead > 0xF4)
        return kReplacement;
    char32_t cp = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i, ++*at) {
        if (*at >= text.size() || (byte(*at) & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (byte(*at) & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp < least[more] || cp > 0x10FFFF || surrogate ? kReplacement : cp;
}

char32_t NextUtf16(std::u16string_view text, size_t* at) {
    const char16_t unit = text[(*at)++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit > 0xDBFF || *at >= text.size() || text[*at] < 0xDC00 || text[*at] > 0xDFFF)
        return kReplacement;
    const char16_t low = text[(*at)++];
    return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

} // namespace

std::u16string Wide(std::string_view utf8) {
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        char32_t cp = NextUtf8(utf8, &at);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
            continue;
        }
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    return out;
}

std::string Narrow(std::u16string_view utf16) {
    std::string out;
    for (size_t at = 0; at < utf16.size();) {
        const char32_t cp = NextUtf16(utf16, &at);
        const int more = cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
        const uint8_t leads[] = {0x00, 0xC0, 0xE0, 0xF0};
        out.push_back(static_cast<char>(leads[more] | (cp >> (6 * more))));
        for (int i = more - 1; i >= 0; --i)
            out.push_back(static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F)));
    }
    return out;
}
