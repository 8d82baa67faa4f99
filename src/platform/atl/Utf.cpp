#include "platform/atl/Utf.h"

#include "platform/atl/CpuFeatures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define VELLMARK_UTF_AVX2 1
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
// where the vector unit allows; returns the number of bytes widened. The block that holds the
// first byte beyond ASCII is widened whole, and only its ASCII part counts.
size_t WidenAscii(const unsigned char* bytes, size_t size, char16_t* out) {
    size_t pos = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (size - pos >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 8), _mm_unpackhi_epi8(v, zero));
        const int high = _mm_movemask_epi8(v);
        if (high != 0)
            return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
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

#if defined(VELLMARK_UTF_AVX2)
// As above, 32 bytes a step, for processors with AVX2 (checked at run time).
__attribute__((target("avx2"))) size_t WidenAsciiWide(const unsigned char* bytes, size_t size,
                                                      char16_t* out) {
    size_t pos = 0;
    while (size - pos >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos));
        const __m128i low = _mm256_castsi256_si128(v);
        const __m128i high = _mm256_extracti128_si256(v, 1);
        auto* to = reinterpret_cast<__m256i*>(out + pos);
        _mm256_storeu_si256(to, _mm256_cvtepu8_epi16(low));
        _mm256_storeu_si256(to + 1, _mm256_cvtepu8_epi16(high));
        const int beyond = _mm256_movemask_epi8(v);
        if (beyond != 0) {
            _mm256_zeroupper();
            return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(beyond)));
        }
        pos += 32;
    }
    _mm256_zeroupper();
    return pos + WidenAscii(bytes + pos, size - pos, out + pos);
}

#endif

// The code point of the well-formed two- or three-byte sequence at bytes[0], or 0 when it is
// none of those (DecodeUtf8 then gives the result, replacements included).
inline char32_t DecodeShort(const unsigned char* bytes, size_t left) {
    const unsigned b0 = bytes[0];
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left >= 2 && (bytes[1] & 0xC0) == 0x80)
            return ((b0 & 0x1F) << 6) | (bytes[1] & 0x3F);
        return 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3) {
        const unsigned b1 = bytes[1];
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80; // no overlongs
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
        if (b1 >= lo && b1 <= hi && (bytes[2] & 0xC0) == 0x80)
            return ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (bytes[2] & 0x3F);
    }
    return 0;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    // One pass over the bytes: runs of ASCII are widened a vector at a time into a small buffer
    // that is appended whole; other sequences are decoded one by one.
    constexpr size_t kBuffer = 2048;
    constexpr size_t kRoom = 2;  // units one decoded sequence may take
    constexpr size_t kStep = 32; // units of the longest widening step
    std::u16string out;
    out.reserve(utf8.size());
    char16_t buffer[kBuffer];
    size_t n = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
#if defined(VELLMARK_UTF_AVX2)
    const bool wide = CpuHasAvx2();
#endif
    size_t pos = 0;
    while (pos < size) {
        if (kBuffer - n < kStep + kRoom) {
            out.append(buffer, n);
            n = 0;
        }
        const size_t most = std::min(size - pos, kBuffer - kRoom - n);
        size_t run;
#if defined(VELLMARK_UTF_AVX2)
        if (wide)
            run = WidenAsciiWide(bytes + pos, most, buffer + n);
        else
#endif
            run = WidenAscii(bytes + pos, most, buffer + n);
        n += run;
        pos += run;
        if (pos == size || bytes[pos] < 0x80)
            continue; // the end, or a full buffer
        if (const char32_t cp = DecodeShort(bytes + pos, size - pos)) {
            buffer[n++] = static_cast<char16_t>(cp);
            pos += cp < 0x800 ? 2 : 3;
            continue;
        }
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
