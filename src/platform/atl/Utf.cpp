#include "platform/atl/Utf.h"

#include <cstdint>

namespace {
constexpr char32_t kReplacement = 0xFFFD;
} // namespace

char32_t DecodeUtf8(std::string_view s, size_t* pos, bool* valid) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const size_t start = *pos;
    const uint8_t b0 = byte(start);
    *valid = true;
    if (b0 < 0x80) {
        *pos = start + 1;
        return b0;
    }
    int need = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlongs
        if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        *valid = false;
        *pos = start + 1;
        return kReplacement;
    }
    size_t k = start + 1;
    for (int i = 0; i < need; ++i, ++k) {
        if (k >= s.size() || byte(k) < lo || byte(k) > hi) {
            *valid = false;
            *pos = k;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    *pos = k;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

char32_t DecodeUtf16(std::u16string_view s, size_t* pos, bool* valid) {
    const char16_t u = s[*pos];
    *valid = true;
    if (u < 0xD800 || u > 0xDFFF) {
        ++*pos;
        return u;
    }
    if (u <= 0xDBFF && *pos + 1 < s.size() && s[*pos + 1] >= 0xDC00 && s[*pos + 1] <= 0xDFFF) {
        const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                            (static_cast<char32_t>(s[*pos + 1]) - 0xDC00);
        *pos += 2;
        return cp;
    }
    *valid = false;
    ++*pos;
    return kReplacement;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    bool valid = true;
    for (size_t pos = 0; pos < utf8.size();)
        AppendUtf16(out, DecodeUtf8(utf8, &pos, &valid));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    bool valid = true;
    for (size_t pos = 0; pos < utf16.size();)
        AppendUtf8(out, DecodeUtf16(utf16, &pos, &valid));
    return out;
}

bool IsValidUtf8(std::string_view utf8) {
    bool valid = true;
    for (size_t pos = 0; pos < utf8.size() && valid;)
        DecodeUtf8(utf8, &pos, &valid);
    return valid;
}

bool IsValidUtf16(std::u16string_view utf16) {
    bool valid = true;
    for (size_t pos = 0; pos < utf16.size() && valid;)
        DecodeUtf16(utf16, &pos, &valid);
    return valid;
}
