#include "platform/gdi/Compositor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bit i set where mask byte i of the n (at most 64) is not 0.
inline __attribute__((always_inline)) uint64_t CoveredBits(const uint8_t* m, int n) {
    uint64_t bits = 0;
    int i = 0;
#if defined(__SSE2__)
    // Whole groups of 16 (all four of a full chunk), the rest a byte at a time.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
        const uint32_t empty = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        bits |= static_cast<uint64_t>(~empty & 0xFFFFu) << i;
    }
#endif
    for (; i < n; ++i) {
        bits |= static_cast<uint64_t>(m[i] != 0) << i;
    }
    return bits;
}

// Whether all sixteen mask bytes are full coverage.
inline bool AllFull16(const uint8_t* m) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) == 0xFFFF;
#else
    uint64_t a, b;
    std::memcpy(&a, m, 8);
    std::memcpy(&b, m + 8, 8);
    return (a & b) == ~uint64_t{0};
#endif
}

// Calls span(y, x0, x1) for every run of covered mask pixels not covered by `exclude`. The mask
// is read 64 pixels at a time as a bit set, so runs cost a few bit operations each whatever
// their length.
template <class Span>
void ForEachSpan(const CoverageMask& mask, const CoverageMask* exclude, Span span) {
    const MaskBox box = mask.Box();
    for (int y = box.y0; y < box.y1; ++y) {
        const uint8_t* m = mask.Row(y);
        const uint8_t* e = exclude != nullptr ? exclude->Row(y) : nullptr;
        int runStart = 0;
        int runEnd = 0; // the run waiting to be emitted, empty when equal
        for (int x = box.x0; x < box.x1; x += 64) {
            const int n = std::min(64, box.x1 - x);
            uint64_t bits = CoveredBits(m + x, n);
            if (e != nullptr && bits != 0) {
                bits &= ~CoveredBits(e + x, n);
            }
            while (bits != 0) {
                const int first = std::countr_zero(bits);
                const uint64_t from = bits >> first;
                const int length = ~from == 0 ? 64 - first : std::countr_zero(~from);
                const int a = x + first;
                const int b = a + length;
                if (a == runEnd && runEnd > runStart) {
                    runEnd = b; // continues the run of the previous chunk
                } else {
                    if (runEnd > runStart) {
                        span(y, runStart, runEnd);
                    }
                    runStart = a;
                    runEnd = b;
                }
                const int done = first + length;
                bits = done >= 64 ? 0 : bits & (~uint64_t{0} << done);
            }
        }
        if (runEnd > runStart) {
            span(y, runStart, runEnd);
        }
    }
}

void SolidSpans(const CoverageMask& mask, const CoverageMask* exclude, const SolidFill& fill) {
    fill.WithWriter([&](auto write) { ForEachSpan(mask, exclude, write); });
}

void PatternSpans(const PixelSurface& t, const CoverageMask& mask, const CoverageMask* exclude,
                  const Paint& paint, int rop2) {
    const uint32_t keep = ~PixelValueMask(t);
    const RopMasks fore = Rop2Masks(rop2, paint.fore);
    const RopMasks back = Rop2Masks(rop2, paint.back);
    ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
        const uint8_t bits = paint.pattern[PatternPhase(y, paint.originY)];
        for (int x = x0; x < x1; ++x) {
            const bool set = (bits >> (7u - PatternPhase(x, paint.originX))) & 1u;
            if (!set && paint.backTransparent) {
                continue;
            }
            const uint32_t v = ReadPixel(t, x, y);
            const RopMasks& rop = set ? fore : back;
            WritePixel(t, x, y, (v & keep) | (rop.Apply(v) & ~keep));
        }
    });
}

void GapSpans(const PixelSurface& t, const CoverageMask& mask, const CoverageMask* exclude,
              const Paint& paint, int rop2) {
    const uint32_t keep = ~PixelValueMask(t);
    const RopMasks fore = Rop2Masks(rop2, paint.fore);
    const RopMasks back = Rop2Masks(rop2, paint.back);
    ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
        const uint8_t* m = mask.Row(y);
        for (int x = x0; x < x1; ++x) {
            const uint32_t v = ReadPixel(t, x, y);
            const RopMasks& rop = m[x] == 0xFF ? fore : back;
            WritePixel(t, x, y, (v & keep) | (rop.Apply(v) & ~keep));
        }
    });
}

// Reads one byte of every cache line of the target under the box. A blend reads each pixel it
// mixes, one after another, while many lines come at once to a pass of plain loads; each row
// lies on a page of its own, where a prefetch hint is dropped and a load is not.
void TouchRows(const PixelSurface& target, const MaskBox& box, int bytes) {
    unsigned sum = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        const uint8_t* row = target.Row(y);
        const uint8_t* const end = row + static_cast<ptrdiff_t>(box.x1) * bytes;
        for (const uint8_t* p = row + static_cast<ptrdiff_t>(box.x0) * bytes; p < end; p += 64) {
            sum += *p;
        }
        sum += end[-1];
    }
    asm volatile("" : : "r"(sum)); // the loads are what is wanted, not their sum
}

// The mix of a source channel over a destination channel at coverage a (0 to 255): the source
// itself at 255.
inline int Mix(int s, int dst, int a) {
    return (s * a + dst * (255 - a) + 127) / 255;
}

// An opaque colour by coverage into 24-bit pixels. Sixteen fully covered pixels in a row are
// one copy; any other group is mixed pixel by pixel without a branch, so the edges of a figure,
// where coverage comes and goes, cost no mispredicted jumps.
void Blend24(const PixelSurface& target, const CoverageMask& mask, const int (&src)[3]) {
    uint8_t sixteen[48];
    Repeat24(RGB(src[0], src[1], src[2]), sixteen);
    auto mixRun = [&src](const uint8_t* m, uint8_t* p, int n) {
        for (int i = 0; i < n; ++i, p += 3) {
            const int a = m[i];
            p[0] = static_cast<uint8_t>(Mix(src[0], p[0], a));
            p[1] = static_cast<uint8_t>(Mix(src[1], p[1], a));
            p[2] = static_cast<uint8_t>(Mix(src[2], p[2], a));
        }
    };
    TouchRows(target, mask.Box(), 3);
    ForEachSpan(mask, nullptr, [&](int y, int x0, int x1) {
        const uint8_t* m = mask.Row(y);
        uint8_t* const row = target.Row(y);
        int x = x0;
        for (; x + 16 <= x1; x += 16) {
            uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
            if (AllFull16(m + x)) {
                std::memcpy(p, sixteen, 48);
            } else {
                mixRun(m + x, p, 16);
            }
        }
        mixRun(m + x, row + 3 * static_cast<ptrdiff_t>(x), x1 - x);
    });
}

} // namespace

SolidFill::SolidFill(const PixelSurface& target, uint32_t pixel, int rop2)
    : m_Target(target), m_Rop(Rop2Masks(rop2, pixel)), m_Keep(~PixelValueMask(target)) {
    if (target.bitCount == 24) {
        // A pen that replaces the pixel (R2_COPYPEN and the like) needs no read of it.
        m_Mode = (m_Rop.andMask & 0xFFFFFF) == 0 ? Mode::Copy24 : Mode::Rop24;
        for (int i = 0; i < 3; ++i) {
            m_And[i] = static_cast<uint8_t>(m_Rop.andMask >> (8 * i));
        }
        for (int i = 0; i < 48; ++i) {
            m_Sixteen[i] = static_cast<uint8_t>(m_Rop.xorMask >> (8 * (i % 3)));
        }
    } else if (target.bitCount == 32) {
        m_Mode = Mode::Pixel32;
    }
}

void CompositeMask(const PixelSurface& target, const CoverageMask& mask,
                   const CoverageMask* exclude, const Paint& paint, int rop2) {
    if (!target.Valid() || mask.Box().Empty() || mask.Width() > target.width ||
        mask.Height() > target.height) {
        return;
    }
    if (paint.gapsBack) {
        GapSpans(target, mask, exclude, paint, rop2);
    } else if (paint.pattern != nullptr) {
        PatternSpans(target, mask, exclude, paint, rop2);
    } else {
        SolidSpans(mask, exclude, SolidFill(target, paint.fore, rop2));
    }
}

void BlendMask(const PixelSurface& target, const CoverageMask& mask, COLORREF color,
               double opacity) {
    if (!target.Valid() || mask.Box().Empty() || mask.Width() > target.width ||
        mask.Height() > target.height || !(opacity > 0.0)) {
        return;
    }
    const int alpha = static_cast<int>(std::lround(std::min(opacity, 1.0) * 256.0));
    auto mix = [](int s, int dst, int a) { return (s * a + dst * (255 - a) + 127) / 255; };
    if (target.bitCount == 24 || (target.bitCount == 32 && !target.bitfields)) {
        // Blue, green and red bytes in place; a 32-bit pixel keeps its fourth byte.
        const int bytes = target.bitCount / 8;
        const int src[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
        if (bytes == 3 && alpha == 256) {
            Blend24(target, mask, src);
            return;
        }
        ForEachSpan(mask, nullptr, [&](int y, int x0, int x1) {
            const uint8_t* m = mask.Row(y);
            uint8_t* p = target.Row(y) + static_cast<ptrdiff_t>(x0) * bytes;
            for (int x = x0; x < x1; ++x, p += bytes) {
                const int a = (m[x] * alpha + 128) >> 8;
                if (a == 255) {
                    // mix gives the source itself at full weight: no arithmetic needed.
                    p[0] = static_cast<uint8_t>(src[0]);
                    p[1] = static_cast<uint8_t>(src[1]);
                    p[2] = static_cast<uint8_t>(src[2]);
                    continue;
                }
                p[0] = static_cast<uint8_t>(mix(src[0], p[0], a));
                p[1] = static_cast<uint8_t>(mix(src[1], p[1], a));
                p[2] = static_cast<uint8_t>(mix(src[2], p[2], a));
            }
        });
        return;
    }
    const uint32_t keep = ~PixelValueMask(target);
    ForEachSpan(mask, nullptr, [&](int y, int x0, int x1) {
        const uint8_t* m = mask.Row(y);
        for (int x = x0; x < x1; ++x) {
            const int a = (m[x] * alpha + 128) >> 8; // 0 to 255
            const uint32_t v = ReadPixel(target, x, y);
            const COLORREF d = PixelToColor(target, v);
            const COLORREF c =
                RGB(mix(GetRValue(color), GetRValue(d), a), mix(GetGValue(color), GetGValue(d), a),
                    mix(GetBValue(color), GetBValue(d), a));
            WritePixel(target, x, y, (v & keep) | (ColorToPixel(target, c) & ~keep));
        }
    });
}
