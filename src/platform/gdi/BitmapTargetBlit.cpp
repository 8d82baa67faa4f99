// Block transfers into a memory context's bitmap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/BitmapTarget.h"
#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/RasterOps.h"

namespace {

bool SameFormat(const PixelSurface& a, const PixelSurface& b) {
    if (a.bitCount != b.bitCount) {
        return false;
    }
    if (a.bitCount <= 8) {
        return a.colorCount == b.colorCount &&
               (a.colorCount == 0 ||
                std::memcmp(a.colors, b.colors,
                            sizeof(RGBQUAD) * static_cast<size_t>(a.colorCount)) == 0);
    }
    if (a.bitfields != b.bitfields) {
        return false;
    }
    return !a.bitfields || std::memcmp(a.masks, b.masks, sizeof(a.masks)) == 0;
}

// Turns source pixel values into destination pixel values, remembering the last one.
class PixelConverter {
public:
    PixelConverter(const PixelSurface& src, bool srcMono, const PixelSurface& dst, bool dstMono,
                   const DcState& state)
        : m_Src(src), m_Dst(dst), m_Same(SameFormat(src, dst) && srcMono == dstMono),
          m_SrcMono(srcMono && !dstMono), m_DstMono(dstMono && !srcMono),
          m_TextPixel(ColorToPixel(dst, state.textColor)),
          m_BkPixel(ColorToPixel(dst, state.bkColor)), m_BkColor(state.bkColor & 0xFFFFFF) {}

    bool Same() const { return m_Same; }
    uint32_t operator()(uint32_t v) {
        if (m_Same) {
            return v;
        }
        if (m_SrcMono) {
            return (v & 1u) ? m_BkPixel : m_TextPixel;
        }
        if (m_HaveLast && v == m_LastIn) {
            return m_LastOut;
        }
        const COLORREF c = PixelToColor(m_Src, v);
        const uint32_t out = m_DstMono ? (c == m_BkColor ? 1u : 0u) : ColorToPixel(m_Dst, c);
        m_HaveLast = true;
        m_LastIn = v;
        m_LastOut = out;
        return out;
    }

private:
    const PixelSurface& m_Src;
    const PixelSurface& m_Dst;
    bool m_Same;
    bool m_SrcMono;
    bool m_DstMono;
    uint32_t m_TextPixel;
    uint32_t m_BkPixel;
    COLORREF m_BkColor;
    bool m_HaveLast = false;
    uint32_t m_LastIn = 0;
    uint32_t m_LastOut = 0;
};

struct Axis {
    int64_t start = 0;  // first destination pixel
    int64_t length = 0; // destination pixels
    int64_t srcStart = 0;
    int64_t srcLength = 0;
    bool mirror = false;
    // Source index for destination offset u (0 to length - 1).
    int64_t Source(int64_t u) const {
        int64_t su = length == srcLength ? u : ((2 * u + 1) * srcLength) / (2 * length);
        if (mirror) {
            su = srcLength - 1 - su;
        }
        return srcStart + su;
    }
};

Axis MakeAxis(int64_t dst, int64_t dstLen, int64_t src, int64_t srcLen) {
    Axis a;
    bool mirror = false;
    if (dstLen < 0) {
        dst += dstLen;
        dstLen = -dstLen;
        mirror = !mirror;
    }
    if (srcLen < 0) {
        src += srcLen;
        srcLen = -srcLen;
        mirror = !mirror;
    }
    a.start = dst;
    a.length = dstLen;
    a.srcStart = src;
    a.srcLength = srcLen;
    a.mirror = mirror;
    return a;
}

// The box of source pixels behind destination offset u, clipped to the source.
void SourceSpan(const Axis& a, int64_t u, int64_t size, int64_t& from, int64_t& to) {
    int64_t lo = (u * a.srcLength) / a.length;
    int64_t hi = ((u + 1) * a.srcLength + a.length - 1) / a.length;
    if (hi <= lo) {
        hi = lo + 1;
    }
    if (a.mirror) {
        const int64_t l = a.srcLength - hi;
        hi = a.srcLength - lo;
        lo = l;
    }
    from = std::max<int64_t>(a.srcStart + lo, 0);
    to = std::min<int64_t>(a.srcStart + hi, size);
}

void AverageInto(const PixelSurface& t, const PixelSurface& source, const Axis& ax, const Axis& ay,
                 int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    const uint32_t keep = ~PixelValueMask(t);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t sy0 = 0;
        int64_t sy1 = 0;
        SourceSpan(ay, y - ay.start, source.height, sy0, sy1);
        for (int64_t x = x0; x < x1; ++x) {
            int64_t sx0 = 0;
            int64_t sx1 = 0;
            SourceSpan(ax, x - ax.start, source.width, sx0, sx1);
            uint64_t r = 0;
            uint64_t g = 0;
            uint64_t b = 0;
            uint64_t n = 0;
            // At most 8 by 8 samples per pixel, so a huge picture costs what its target does.
            const int64_t stepY = std::max<int64_t>(1, (sy1 - sy0) / 8);
            const int64_t stepX = std::max<int64_t>(1, (sx1 - sx0) / 8);
            for (int64_t sy = sy0; sy < sy1; sy += stepY) {
                for (int64_t sx = sx0; sx < sx1; sx += stepX) {
                    const COLORREF c = PixelToColor(
                        source, ReadPixel(source, static_cast<int>(sx), static_cast<int>(sy)));
                    r += GetRValue(c);
                    g += GetGValue(c);
                    b += GetBValue(c);
                    ++n;
                }
            }
            if (n == 0) {
                continue;
            }
            const COLORREF c = RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(y);
            WritePixel(t, px, py, (ReadPixel(t, px, py) & keep) | (ColorToPixel(t, c) & ~keep));
        }
    }
}

} // namespace

BOOL BitmapTarget::StretchBlt(GdiDc& dc, const BlitRect& dst, const BlitSource* src,
                              const BlitRect& from, DWORD rop) {
    GdiBitmap* bitmap = dc.SelectedBitmap();
    if (bitmap == nullptr) {
        return FALSE;
    }
    const PixelSurface t = bitmap->Surface();
    if (!t.Valid()) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const uint8_t code = Rop3Code(rop);
    const bool usesSource = Rop3UsesSource(code);
    const bool usesPattern = Rop3UsesPattern(code);

    const DevicePoint origin = ToDevice(s, dst.x, dst.y);
    const int64_t dx = static_cast<int64_t>(std::floor(origin.x + 0.5));
    const int64_t dy = static_cast<int64_t>(std::floor(origin.y + 0.5));
    const int64_t dw =
        static_cast<int64_t>(std::llround(dst.width * static_cast<double>(s.world.eM11)));
    const int64_t dh =
        static_cast<int64_t>(std::llround(dst.height * static_cast<double>(s.world.eM22)));
    const Axis ax = MakeAxis(dx, dw, from.x, usesSource ? from.width : dw);
    const Axis ay = MakeAxis(dy, dh, from.y, usesSource ? from.height : dh);
    if (ax.length == 0 || ay.length == 0 ||
        (usesSource && (ax.srcLength == 0 || ay.srcLength == 0))) {
        return TRUE;
    }
    int64_t x0 = std::max<int64_t>(ax.start, 0);
    int64_t x1 = std::min<int64_t>(ax.start + ax.length, t.width);
    int64_t y0 = std::max<int64_t>(ay.start, 0);
    int64_t y1 = std::min<int64_t>(ay.start + ay.length, t.height);
    ClipToState(s, x0, y0, x1, y1);
    if (x0 >= x1 || y0 >= y1) {
        return TRUE;
    }

    // A source without pixels (the screen) reads as black.
    static const uint8_t kBlack[4] = {0, 0, 0, 0};
    PixelSurface source;
    std::vector<uint8_t> copy;
    bool sourceMono = false;
    if (usesSource) {
        if (src == nullptr) {
            return FALSE;
        }
        if (src->surface != nullptr && src->surface->Valid()) {
            source = *src->surface;
            sourceMono = src->monochrome;
            if (source.bits == t.bits) {
                // Source and destination share pixels: read from a copy.
                copy.assign(source.bits,
                            source.bits + static_cast<size_t>(source.stride) * source.height);
                source.bits = copy.data();
            }
        } else {
            source.bits = const_cast<uint8_t*>(kBlack);
            source.width = 1;
            source.height = 1;
            source.bitCount = 32;
            source.stride = 4;
        }
    }
    const bool blackSource = usesSource && source.bits == kBlack;
    PixelConverter convert(source, sourceMono, t, bitmap->IsMonochrome(), s);
    const Paint pattern =
        usesPattern ? BrushPaint(s, t, GdiHandleTable::Get().FindAs<GdiBrush>(s.brush)) : Paint{};
    const uint32_t valueMask = PixelValueMask(t);

    // Plain copies of one format at one size move whole rows.
    auto trueColour = [](const PixelSurface& p) {
        return (p.bitCount == 24 || p.bitCount == 32) && !p.bitfields;
    };
    const bool same = convert.Same() && t.bitCount >= 8;
    const bool bgr = !sourceMono && trueColour(source) && trueColour(t);
    if (code == 0xCC && (same || bgr) && !blackSource && !ax.mirror && !ay.mirror && !s.region &&
        ax.length == ax.srcLength && ay.length == ay.srcLength) {
        const int bytes = t.bitCount / 8;
        const int srcBytes = source.bitCount / 8;
        for (int64_t y = y0; y < y1; ++y) {
            const int64_t sy = ay.Source(y - ay.start);
            if (sy < 0 || sy >= source.height) {
                continue;
            }
            int64_t a = x0;
            int64_t b = x1;
            const int64_t sx0 = ax.Source(a - ax.start);
            if (sx0 < 0) {
                a -= sx0;
            }
            const int64_t sxEnd = ax.Source(b - 1 - ax.start);
            if (sxEnd >= source.width) {
                b -= sxEnd - source.width + 1;
            }
            if (a >= b) {
                continue;
            }
            uint8_t* out = t.Row(static_cast<int>(y)) + a * bytes;
            const uint8_t* in =
                source.Row(static_cast<int>(sy)) + ax.Source(a - ax.start) * srcBytes;
            if (same) {
                std::memmove(out, in, static_cast<size_t>((b - a) * bytes));
                continue;
            }
            // Between 24 and 32 bits: blue, green and red move; a 32-bit target gets 0 beside.
            for (int64_t n = b - a; n > 0; --n, out += bytes, in += srcBytes) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (bytes == 4) {
                    out[3] = 0;
                }
            }
        }
        return TRUE;
    }

    // HALFTONE shrinking averages the source pixels behind each destination pixel.
    if (code == 0xCC && s.stretchMode == HALFTONE && !blackSource && !sourceMono && !s.region &&
        !bitmap->IsMonochrome() && (ax.srcLength > ax.length || ay.srcLength > ay.length)) {
        AverageInto(t, source, ax, ay, x0, x1, y0, y1);
        return TRUE;
    }
    const uint32_t keep = (code == 0xCC && convert.Same()) ? 0u : ~valueMask;
    for (int64_t y = y0; y < y1; ++y) {
        int64_t sy = 0;
        if (usesSource && !blackSource) {
            sy = ay.Source(y - ay.start);
            if (sy < 0 || sy >= source.height) {
                continue;
            }
        }
        for (int64_t x = x0; x < x1; ++x) {
            uint32_t sv = 0;
            if (usesSource) {
                if (blackSource) {
                    sv = convert(0);
                } else {
                    const int64_t sx = ax.Source(x - ax.start);
                    if (sx < 0 || sx >= source.width) {
                        continue;
                    }
                    sv = convert(ReadPixel(source, static_cast<int>(sx), static_cast<int>(sy)));
                }
            }
            uint32_t pv = pattern.fore;
            if (pattern.pattern != nullptr) {
                const unsigned row = PatternPhase(y, pattern.originY);
                const bool set =
                    (pattern.pattern[row] >> (7u - PatternPhase(x, pattern.originX))) & 1u;
                pv = set ? pattern.fore : pattern.back;
            }
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(y);
            if (s.region && !s.region->Contains(px, py)) {
                continue;
            }
            const uint32_t dv = ReadPixel(t, px, py);
            const uint32_t r = ApplyRop3(code, pv, sv, dv);
            WritePixel(t, px, py, (dv & keep) | (r & ~keep));
        }
    }
    return TRUE;
}

BOOL BitmapTarget::AlphaBlend(GdiDc& dc, const BlitRect& dst, const BlitSource& src,
                              const BlitRect& from, const BLENDFUNCTION& blend) {
    GdiBitmap* bitmap = dc.SelectedBitmap();
    if (bitmap == nullptr || src.surface == nullptr || !src.surface->Valid()) {
        return FALSE;
    }
    const PixelSurface t = bitmap->Surface();
    const PixelSurface& source = *src.surface;
    if (!t.Valid() || source.bits == t.bits) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const DevicePoint origin = ToDevice(s, dst.x, dst.y);
    const Axis ax =
        MakeAxis(static_cast<int64_t>(std::floor(origin.x + 0.5)), dst.width, from.x, from.width);
    const Axis ay =
        MakeAxis(static_cast<int64_t>(std::floor(origin.y + 0.5)), dst.height, from.y, from.height);
    int64_t x0 = std::max<int64_t>(ax.start, 0);
    int64_t x1 = std::min<int64_t>(ax.start + ax.length, t.width);
    int64_t y0 = std::max<int64_t>(ay.start, 0);
    int64_t y1 = std::min<int64_t>(ay.start + ay.length, t.height);
    ClipToState(s, x0, y0, x1, y1);
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0 && source.bitCount == 32;
    const int constant = blend.SourceConstantAlpha;
    const uint32_t keep = ~PixelValueMask(t);
    for (int64_t y = y0; y < y1; ++y) {
        const int sy = static_cast<int>(ay.Source(y - ay.start));
        for (int64_t x = x0; x < x1; ++x) {
            const int sx = static_cast<int>(ax.Source(x - ax.start));
            const uint32_t sv = ReadPixel(source, sx, sy);
            const COLORREF sc = PixelToColor(source, sv);
            // Premultiplied source scaled by the constant alpha, then over the destination.
            const int sa =
                perPixel ? static_cast<int>((sv >> 24) & 0xFF) * constant / 255 : constant;
            auto channel = [constant](int c) { return c * constant / 255; };
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(y);
            if (s.region && !s.region->Contains(px, py)) {
                continue;
            }
            const uint32_t dv = ReadPixel(t, px, py);
            const COLORREF dc0 = PixelToColor(t, dv);
            auto over = [&](int sChannel, int dChannel) {
                return std::min(255, channel(sChannel) + dChannel * (255 - sa) / 255);
            };
            const COLORREF out =
                RGB(over(GetRValue(sc), GetRValue(dc0)), over(GetGValue(sc), GetGValue(dc0)),
                    over(GetBValue(sc), GetBValue(dc0)));
            WritePixel(t, px, py, (dv & keep) | (ColorToPixel(t, out) & ~keep));
        }
    }
    return TRUE;
}
