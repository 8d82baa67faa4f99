#include "io/Adler32.h"

#include "platform/atl/CpuFeatures.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <tmmintrin.h>
#define VELLMARK_ADLER_SSSE3 1
#endif

namespace {

constexpr uint32_t kBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr size_t kMaxRun = 5552;

void AddBytes(uint32_t& a, uint32_t& b, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        a += p[i];
        b += a;
    }
}

#if defined(__SSE2__)
// The four 32-bit lanes added up. Within a run of kMaxRun bytes no lane sum reaches 2^32.
uint64_t SumLanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(v));
}

// A run of whole 16-byte groups, at most kMaxRun bytes. Over group k the second sum grows by
// 16 times the first sum before it plus the bytes weighted 16 down to 1.
void AddGroups(uint32_t& a, uint32_t& b, const uint8_t* p, size_t groups) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sums = zero;     // bytes so far
    __m128i before = zero;   // the byte sums before each group, added up
    __m128i weighted = zero; // the weighted bytes of every group
    for (size_t k = 0; k < groups; ++k, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        before = _mm_add_epi32(before, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), firstWeights));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), lastWeights));
    }
    const uint64_t bytes = groups * 16;
    const uint64_t second =
        uint64_t(b) + uint64_t(a) * bytes + 16 * SumLanes(before) + SumLanes(weighted);
    a = uint32_t((uint64_t(a) + SumLanes(sums)) % kBase);
    b = uint32_t(second % kBase);
}
#endif

#if defined(VELLMARK_ADLER_SSSE3)
// A whole run of at most kMaxRun bytes, for processors with SSSE3 (checked at run time): 32-byte
// blocks, then a 16-byte group, then the bytes left, reduced once at the end. The bytes are
// weighted 32 down to 1 by multiplying them in place with the weights as signed bytes; a pair of
// weighted bytes and its partner pair of the second half stay below 32768, so the 16-bit sums
// never saturate.
__attribute__((target("ssse3"))) void AddRun(uint32_t& a, uint32_t& b, const uint8_t* p,
                                             size_t size) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i firstWeights =
        _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i lastWeights =
        _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const size_t blocks = size / 32;
    __m128i sums = zero;
    __m128i before = zero;
    __m128i weighted = zero;
    for (size_t k = 0; k < blocks; ++k, p += 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        before = _mm_add_epi32(before, sums);
        sums =
            _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(first, zero), _mm_sad_epu8(last, zero)));
        const __m128i pairs = _mm_add_epi16(_mm_maddubs_epi16(first, firstWeights),
                                            _mm_maddubs_epi16(last, lastWeights));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(pairs, ones));
    }
    uint64_t second = uint64_t(b) + uint64_t(a) * (blocks * 32) + 32 * SumLanes(before);
    if (size % 32 >= 16) {
        // Every byte before the group counts 16 times more; the group's own are weighted 16
        // down to 1.
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        second += 16 * (uint64_t(a) + SumLanes(sums));
        sums = _mm_add_epi32(sums, _mm_sad_epu8(group, zero));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(group, lastWeights), ones));
        p += 16;
    }
    second += SumLanes(weighted);
    uint64_t first = uint64_t(a) + SumLanes(sums);
    for (size_t i = 0; i < size % 16; ++i) {
        first += p[i];
        second += first;
    }
    a = uint32_t(first % kBase);
    b = uint32_t(second % kBase);
}

#endif

} // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (size > 0) {
        size_t run = std::min(size, kMaxRun);
#if defined(VELLMARK_ADLER_SSSE3)
        if (run >= 16 && CpuHasSsse3()) {
            AddRun(a, b, data, run);
            data += run;
            size -= run;
            continue;
        }
#endif
#if defined(__SSE2__)
        const size_t groups = run / 16;
        if (groups > 0) {
            AddGroups(a, b, data, groups);
            run = groups * 16;
        } else {
            AddBytes(a, b, data, run);
            a %= kBase;
            b %= kBase;
        }
#else
        AddBytes(a, b, data, run);
        a %= kBase;
        b %= kBase;
#endif
        data += run;
        size -= run;
    }
    return (b << 16) | a;
}
