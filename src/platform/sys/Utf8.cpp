#include "platform/sys/Utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Number of continuation bytes a lead byte announces, or -1.
int ContinuationCount(unsigned char lead) {
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    return -1;
}

} // namespace

size_t DecodeUtf8(std::string_view utf8, size_t pos, char32_t& codePoint) {
    constexpr char32_t kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
    constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    int extra = ContinuationCount(lead);
    codePoint = kReplacement;
    if (extra < 0 || utf8.size() - pos <= size_t(extra))
        return 1;
    char32_t cp = lead & kLeadMask[extra];
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = static_cast<unsigned char>(utf8[pos + size_t(k)]);
        if ((c & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < kSmallest[extra] || cp > 0x10FFFF || IsSurrogate(cp))
        return 1;
    codePoint = cp;
    return size_t(extra) + 1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || IsSurrogate(cp))
        cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp > 0x10FFFF || IsSurrogate(cp))
        cp = kReplacement;
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        pos += DecodeUtf8(utf8, pos, cp);
        AppendUtf16(out, cp);
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c); // a lone surrogate becomes U+FFFD here
    }
    return out;
}
