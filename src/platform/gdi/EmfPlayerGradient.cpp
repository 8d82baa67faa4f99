// GRADIENTFILL of a playback: rectangles shaded from one edge to the other, and triangles shaded
// between their corners. Each device pixel inside takes the colour at its centre, worked out in
// the metafile's logical units, so a turned or stretched gradient stays smooth.
#include <algorithm>
#include <cmath>

#include "platform/gdi/BitmapTarget.h"
#include "platform/gdi/EmfPlayback.h"

namespace {

constexpr uint32_t kRectH = 0;
constexpr uint32_t kRectV = 1;
constexpr uint32_t kTriangle = 2;
constexpr uint32_t kMaxVertices = 65536;

struct Vertex {
    double x = 0, y = 0;
    double rgb[3] = {0, 0, 0}; // 0 to 255
};

// Device to logical coordinates through the inverse of the target's transform.
struct Inverse {
    double a, b, c, d, ox, oy;
    explicit Inverse(const DcState& s) {
        const XFORM& w = s.world;
        const double det =
            static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
        a = w.eM22 / det;
        b = -w.eM12 / det;
        c = -w.eM21 / det;
        d = w.eM11 / det;
        ox = -s.viewportOrg.x + s.windowOrg.x - w.eDx;
        oy = -s.viewportOrg.y + s.windowOrg.y - w.eDy;
    }
    void Apply(double x, double y, double& lx, double& ly) const {
        const double px = x + ox;
        const double py = y + oy;
        lx = px * a + py * c;
        ly = px * b + py * d;
    }
};

// Weights of the colours at a logical point, false outside the figure.
using Shade = bool (*)(const Vertex* v, double x, double y, double w[3]);

bool ShadeRectH(const Vertex* v, double x, double y, double w[3]) {
    const double x0 = std::min(v[0].x, v[1].x), x1 = std::max(v[0].x, v[1].x);
    const double y0 = std::min(v[0].y, v[1].y), y1 = std::max(v[0].y, v[1].y);
    if (x < x0 || x >= x1 || y < y0 || y >= y1) {
        return false;
    }
    const double t = (x - v[0].x) / (v[1].x - v[0].x);
    w[0] = 1 - t;
    w[1] = t;
    w[2] = 0;
    return true;
}

bool ShadeRectV(const Vertex* v, double x, double y, double w[3]) {
    const double x0 = std::min(v[0].x, v[1].x), x1 = std::max(v[0].x, v[1].x);
    const double y0 = std::min(v[0].y, v[1].y), y1 = std::max(v[0].y, v[1].y);
    if (x < x0 || x >= x1 || y < y0 || y >= y1) {
        return false;
    }
    const double t = (y - v[0].y) / (v[1].y - v[0].y);
    w[0] = 1 - t;
    w[1] = t;
    w[2] = 0;
    return true;
}

bool ShadeTriangle(const Vertex* v, double x, double y, double w[3]) {
    const double det =
        (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y);
    if (det == 0) {
        return false;
    }
    w[0] = ((v[1].y - v[2].y) * (x - v[2].x) + (v[2].x - v[1].x) * (y - v[2].y)) / det;
    w[1] = ((v[2].y - v[0].y) * (x - v[2].x) + (v[0].x - v[2].x) * (y - v[2].y)) / det;
    w[2] = 1 - w[0] - w[1];
    constexpr double kEdge = -1e-9;
    return w[0] >= kEdge && w[1] >= kEdge && w[2] >= kEdge;
}

// Paints one figure of `corners` vertices into the surface, inside the context's clip.
bool PaintFigure(EmfRecordContext& c, const PixelSurface& surface, const Vertex* v, int corners,
                 Shade shade) {
    const DcState& s = c.dc.State();
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    const int hull = corners == 2 ? 4 : 3;
    for (int k = 0; k < hull; ++k) {
        // A rectangle's box has all four corners.
        const double lx = corners == 2 ? v[k & 1].x : v[k].x;
        const double ly = corners == 2 ? v[(k >> 1) & 1].y : v[k].y;
        const DevicePoint d = ToDevice(s, lx, ly);
        x0 = std::min(x0, d.x);
        y0 = std::min(y0, d.y);
        x1 = std::max(x1, d.x);
        y1 = std::max(y1, d.y);
    }
    int64_t bx0 = static_cast<int64_t>(std::clamp(std::floor(x0), -1e9, 1e9));
    int64_t by0 = static_cast<int64_t>(std::clamp(std::floor(y0), -1e9, 1e9));
    int64_t bx1 = static_cast<int64_t>(std::clamp(std::ceil(x1), -1e9, 1e9)) + 1;
    int64_t by1 = static_cast<int64_t>(std::clamp(std::ceil(y1), -1e9, 1e9)) + 1;
    bx0 = std::max<int64_t>(bx0, 0);
    by0 = std::max<int64_t>(by0, 0);
    bx1 = std::min<int64_t>(bx1, surface.width);
    by1 = std::min<int64_t>(by1, surface.height);
    ClipToState(s, bx0, by0, bx1, by1);
    if (bx0 >= bx1 || by0 >= by1) {
        return true;
    }
    if (!EmfSpend(c, static_cast<uint64_t>((bx1 - bx0) * (by1 - by0) / 16))) {
        return false;
    }
    const Inverse inverse(s);
    const uint32_t keep = ~PixelValueMask(surface);
    for (int64_t y = by0; y < by1; ++y) {
        for (int64_t x = bx0; x < bx1; ++x) {
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(y);
            if (s.region && !s.region->Contains(px, py)) {
                continue;
            }
            double lx = 0, ly = 0;
            inverse.Apply(x + 0.5, y + 0.5, lx, ly);
            double w[3];
            if (!shade(v, lx, ly, w)) {
                continue;
            }
            int rgb[3];
            for (int k = 0; k < 3; ++k) {
                const double value = w[0] * v[0].rgb[k] + w[1] * v[1].rgb[k] +
                                     (corners == 3 ? w[2] * v[2].rgb[k] : 0.0);
                rgb[k] = static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
            }
            const uint32_t value = ColorToPixel(surface, RGB(rgb[0], rgb[1], rgb[2]));
            WritePixel(surface, px, py, (ReadPixel(surface, px, py) & keep) | (value & ~keep));
        }
    }
    return true;
}

} // namespace

bool EmfPlayGradientFill(EmfRecordContext& c, uint32_t) {
    EmfRecordReader& r = c.r;
    const uint32_t vertices = r.Dword(24);
    const uint32_t figures = r.Dword(28);
    const uint32_t mode = r.Dword(32);
    const uint32_t corners = mode == kTriangle ? 3 : 2;
    if (mode > kTriangle || vertices > kMaxVertices || figures > kEmfMaxFigurePoints ||
        !r.Has(36, uint64_t{vertices} * 16 + uint64_t{figures} * corners * 4) ||
        !EmfSpend(c, uint64_t{vertices} + figures)) {
        return false;
    }
    std::vector<Vertex> table(vertices);
    for (uint32_t i = 0; i < vertices; ++i) {
        const size_t at = 36 + 16 * size_t{i};
        table[i].x = r.Long(at);
        table[i].y = r.Long(at + 4);
        for (int k = 0; k < 3; ++k) {
            table[i].rgb[k] =
                static_cast<uint16_t>(r.Short(at + 8 + 2 * static_cast<size_t>(k))) / 256.0;
        }
    }
    BitmapTarget* raster = c.dc.Target().Raster();
    const PixelSurface* surface = raster != nullptr ? raster->Pixels(c.dc) : nullptr;
    if (surface == nullptr) {
        return true; // a target without pixels shows nothing
    }
    const Shade shade = mode == kRectH ? ShadeRectH : mode == kRectV ? ShadeRectV : ShadeTriangle;
    const size_t indexes = 36 + 16 * size_t{vertices};
    for (uint32_t f = 0; f < figures; ++f) {
        Vertex v[3];
        for (uint32_t k = 0; k < corners; ++k) {
            const uint32_t index = r.Dword(indexes + (size_t{f} * corners + k) * 4);
            if (index >= vertices) {
                return false;
            }
            v[k] = table[index];
        }
        if (!PaintFigure(c, *surface, v, static_cast<int>(corners), shade)) {
            return false;
        }
    }
    return true;
}
