#include "platform/atl/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Widens the leading run of ASCII bytes of [bytes, bytes + size) into out, sixteen bytes at a time
// where the vector unit allows; returns the number of bytes widened.
size_t WidenAscii(const unsigned char* bytes, size_t size, char16_t* out) {
    size_t pos = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (size - pos >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        if (_mm_movemask_epi8(v) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 8), _mm_unpackhi_epi8(v, zero));
        pos += 16;
    }
#else
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    uint64_t word;
    while (size - pos >= 8 && (std::memcpy(&word, bytes + pos, 8), (word & kHighBits) == 0)) {
        for (size_t k = 0; k < 8; ++k)
            out[pos + k] = bytes[pos + k];
        pos += 8;
    }
#endif
    while (pos < size && bytes[pos] < 0x80) {
        out[pos] = bytes[pos];
        ++pos;
    }
    return pos;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    // One pass over the bytes: runs of ASCII are widened a vector at a time into a small buffer
    // that is appended whole; other sequences are decoded one by one.
    constexpr size_t kBuffer = 2048;
    constexpr size_t kRoom = 2; // units one decoded sequence may take
    std::u16string out;
    out.reserve(utf8.size());
    char16_t buffer[kBuffer];
    size_t n = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    size_t pos = 0;
    while (pos < size) {
        if (kBuffer - n < 16 + kRoom) {
            out.append(buffer, n);
            n = 0;
        }
        const size_t run =
            WidenAscii(bytes + pos, std::min(size - pos, kBuffer - kRoom - n), buffer + n);
        n += run;
        pos += run;
        if (pos == size || bytes[pos] < 0x80)
            continue; // the end, or a full buffer
        bool valid = true;
        char32_t cp = DecodeUtf8(utf8, &pos, &valid);
        if (cp < 0x10000) {
            buffer[n++] = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            buffer[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            buffer[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    out.append(buffer, n);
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
