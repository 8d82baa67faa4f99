#include "platform/gdi/Compositor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gdi/RasterOps.h"

namespace {

// The first x from `x` to `end` whose mask byte differs from the byte repeated in `fill` (0 or
// 0xFF), looked for 32 bytes at a time: most of a figure's box is empty or fully covered.
int SkipRun(const uint8_t* m, int x, int end, uint64_t fill) {
    while (x + 32 <= end) {
        uint64_t w[4];
        std::memcpy(w, m + x, sizeof(w));
        if (((w[0] ^ fill) | (w[1] ^ fill) | (w[2] ^ fill) | (w[3] ^ fill)) != 0) {
            break;
        }
        x += 32;
    }
    while (x + 8 <= end) {
        uint64_t w;
        std::memcpy(&w, m + x, sizeof(w));
        w ^= fill;
        if (w != 0) {
            // Bytes are read little-endian: the lowest set bit is in the first differing byte.
            return x + (std::countr_zero(w) >> 3);
        }
        x += 8;
    }
    while (x < end && m[x] == static_cast<uint8_t>(fill)) {
        ++x;
    }
    return x;
}

// Calls span(y, x0, x1) for every run of covered mask pixels not covered by `exclude`.
template <class Span>
void ForEachSpan(const CoverageMask& mask, const CoverageMask* exclude, Span span) {
    const MaskBox box = mask.Box();
    for (int y = box.y0; y < box.y1; ++y) {
        const uint8_t* m = mask.Row(y);
        const uint8_t* e = exclude != nullptr ? exclude->Row(y) : nullptr;
        int x = box.x0;
        while (x < box.x1) {
            x = SkipRun(m, x, box.x1, 0);
            if (x >= box.x1) {
                break;
            }
            if (e != nullptr && e[x] != 0) {
                ++x;
                continue;
            }
            int end = e == nullptr ? SkipRun(m, x + 1, box.x1, ~uint64_t{0}) : x + 1;
            while (end < box.x1 && m[end] != 0 && (e == nullptr || e[end] == 0)) {
                ++end;
            }
            span(y, x, end);
            x = end;
        }
    }
}

void SolidSpans(const PixelSurface& t, const CoverageMask& mask, const CoverageMask* exclude,
                const RopMasks& rop) {
    const uint32_t keep = ~PixelValueMask(t);
    switch (t.bitCount) {
    case 24: {
        const uint8_t a[3] = {static_cast<uint8_t>(rop.andMask),
                              static_cast<uint8_t>(rop.andMask >> 8),
                              static_cast<uint8_t>(rop.andMask >> 16)};
        const uint8_t o[3] = {static_cast<uint8_t>(rop.xorMask),
                              static_cast<uint8_t>(rop.xorMask >> 8),
                              static_cast<uint8_t>(rop.xorMask >> 16)};
        if ((rop.andMask & 0xFFFFFF) == 0) {
            // The pen replaces the pixel (R2_COPYPEN and the like): store four pixels at a time.
            uint8_t four[12];
            for (int i = 0; i < 12; ++i) {
                four[i] = o[i % 3];
            }
            ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
                uint8_t* p = t.Row(y) + 3 * static_cast<ptrdiff_t>(x0);
                int n = x1 - x0;
                for (; n >= 4; n -= 4, p += 12) {
                    std::memcpy(p, four, 12);
                }
                for (; n > 0; --n, p += 3) {
                    std::memcpy(p, four, 3);
                }
            });
            break;
        }
        ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
            uint8_t* p = t.Row(y) + 3 * static_cast<ptrdiff_t>(x0);
            for (int x = x0; x < x1; ++x, p += 3) {
                p[0] = static_cast<uint8_t>((p[0] & a[0]) ^ o[0]);
                p[1] = static_cast<uint8_t>((p[1] & a[1]) ^ o[1]);
                p[2] = static_cast<uint8_t>((p[2] & a[2]) ^ o[2]);
            }
        });
        break;
    }
    case 32:
        ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
            uint8_t* row = t.Row(y) + 4 * static_cast<ptrdiff_t>(x0);
            for (int x = x0; x < x1; ++x, row += 4) {
                uint32_t v;
                std::memcpy(&v, row, 4);
                v = (v & keep) | (rop.Apply(v) & ~keep);
                std::memcpy(row, &v, 4);
            }
        });
        break;
    default:
        ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t v = ReadPixel(t, x, y);
                WritePixel(t, x, y, (v & keep) | (rop.Apply(v) & ~keep));
            }
        });
        break;
    }
}

void PatternSpans(const PixelSurface& t, const CoverageMask& mask, const CoverageMask* exclude,
                  const Paint& paint, int rop2) {
    const uint32_t keep = ~PixelValueMask(t);
    const RopMasks fore = Rop2Masks(rop2, paint.fore);
    const RopMasks back = Rop2Masks(rop2, paint.back);
    ForEachSpan(mask, exclude, [&](int y, int x0, int x1) {
        const uint8_t bits = paint.pattern[y & 7];
        for (int x = x0; x < x1; ++x) {
            const bool set = (bits >> (7 - (x & 7))) & 1u;
            if (!set && paint.backTransparent) {
                continue;
            }
            const uint32_t v = ReadPixel(t, x, y);
            const RopMasks& rop = set ? fore : back;
            WritePixel(t, x, y, (v & keep) | (rop.Apply(v) & ~keep));
        }
    });
}

} // namespace

void CompositeMask(const PixelSurface& target, const CoverageMask& mask,
                   const CoverageMask* exclude, const Paint& paint, int rop2) {
    if (!target.Valid() || mask.Box().Empty() || mask.Width() > target.width ||
        mask.Height() > target.height) {
        return;
    }
    if (paint.pattern != nullptr) {
        PatternSpans(target, mask, exclude, paint, rop2);
    } else {
        SolidSpans(target, mask, exclude, Rop2Masks(rop2, paint.fore));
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
        ForEachSpan(mask, nullptr, [&](int y, int x0, int x1) {
            const uint8_t* m = mask.Row(y);
            uint8_t* p = target.Row(y) + static_cast<ptrdiff_t>(x0) * bytes;
            for (int x = x0; x < x1; ++x, p += bytes) {
                const int a = (m[x] * alpha + 128) >> 8;
                for (int c = 0; c < 3; ++c) {
                    p[c] = static_cast<uint8_t>(mix(src[c], p[c], a));
                }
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
