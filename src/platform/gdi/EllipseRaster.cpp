#include "platform/gdi/EllipseRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The mask's box, for plotting with wide coordinates.
struct Plotter {
    CoverageMask& mask;
    void Plot(int64_t x, int64_t y) const {
        const MaskBox& b = mask.Box();
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) {
            mask.Row(static_cast<int>(y))[x] = 0xFF;
        }
    }
    // Marks [x0, x1] of row y, clipped to the box.
    void Span(int64_t y, int64_t x0, int64_t x1) const {
        const MaskBox& b = mask.Box();
        if (y < b.y0 || y >= b.y1) {
            return;
        }
        x0 = std::max<int64_t>(x0, b.x0);
        x1 = std::min<int64_t>(x1, b.x1 - 1);
        if (x0 <= x1) {
            std::memset(mask.Row(static_cast<int>(y)) + x0, 0xFF, static_cast<size_t>(x1 - x0 + 1));
        }
    }
};

// The quadrant indexes [from, to] whose own place or mirror image (sum - i) lies in the mask's
// range [lo, hi): at most two runs, so a huge ellipse costs what the bitmap shows of it.
struct Runs {
    int64_t from[2] = {0, 0};
    int64_t to[2] = {-1, -1};
};
Runs VisibleRuns(int64_t from, int64_t to, int64_t sum, int64_t lo, int64_t hi) {
    Runs runs;
    runs.from[0] = std::max(from, lo);
    runs.to[0] = std::min(to, hi - 1);
    runs.from[1] = std::max(from, sum - (hi - 1));
    runs.to[1] = std::min(to, sum - lo);
    if (runs.from[1] <= runs.to[0] && runs.from[0] <= runs.to[1]) {
        // Overlapping: one run covers both.
        runs.from[0] = std::min(runs.from[0], runs.from[1]);
        runs.to[0] = std::max(runs.to[0], runs.to[1]);
        runs.to[1] = runs.from[1] - 1;
    }
    return runs;
}

template <class F> void ForRuns(const Runs& runs, F f) {
    for (int k = 0; k < 2; ++k) {
        for (int64_t i = runs.from[k]; i <= runs.to[k]; ++i) {
            f(i);
        }
    }
}

} // namespace

void EllipseOutline(CoverageMask& mask, const EllipseBox& box) {
    const MaskBox& m = mask.Box();
    if (m.Empty()) {
        return;
    }
    const Plotter plot{mask};
    const int64_t l = std::llround(box.l);
    const int64_t t = std::llround(box.t);
    const int64_t r = std::llround(box.r);
    const int64_t b = std::llround(box.b);
    if (r - l < 1 || b - t < 1) {
        for (int64_t y = std::max<int64_t>(t, m.y0); y <= std::min<int64_t>(b, m.y1 - 1); ++y) {
            plot.Span(y, l, r);
        }
        return;
    }
    const int64_t sumX = l + r;
    const int64_t sumY = t + b;
    const double cx = sumX / 2.0;
    const double cy = sumY / 2.0;
    const double a = (r - l) / 2.0;
    const double c = (b - t) / 2.0;
    auto plot4 = [&](int64_t x, int64_t y) {
        plot.Plot(x, y);
        plot.Plot(sumX - x, y);
        plot.Plot(x, sumY - y);
        plot.Plot(sumX - x, sumY - y);
    };
    // Where the top-left quadrant's slope is 45 degrees; each part reaches one pixel past it so
    // the two meet without a gap.
    const double diag = std::sqrt(a * a + c * c);
    const auto xTurn = static_cast<int64_t>(std::floor(cx - a * a / diag));
    const auto yTurn = static_cast<int64_t>(std::floor(cy - c * c / diag));
    const int64_t xMid = sumX >> 1; // floor, also for negative sums
    const int64_t yMid = sumY >> 1;

    // Flat part: one pixel a column, rounded to the nearer row, a tie upward.
    ForRuns(VisibleRuns(std::max(l, xTurn), xMid, sumX, m.x0, m.x1), [&](int64_t x) {
        const double u = (x - cx) / a;
        const double yc = cy - c * std::sqrt(std::max(0.0, 1.0 - u * u));
        plot4(x, static_cast<int64_t>(std::ceil(yc - 0.5)));
    });
    // Steep part: one pixel a row, rounded to the nearer column, a tie to the left.
    ForRuns(VisibleRuns(std::max(t, yTurn), yMid, sumY, m.y0, m.y1), [&](int64_t y) {
        const double v = (y - cy) / c;
        const double xc = cx - a * std::sqrt(std::max(0.0, 1.0 - v * v));
        plot4(static_cast<int64_t>(std::ceil(xc - 0.5)), y);
    });
}

void EllipseInterior(CoverageMask& mask, const EllipseBox& box) {
    const MaskBox& m = mask.Box();
    const double a = (box.r - box.l) / 2.0;
    const double c = (box.b - box.t) / 2.0;
    if (m.Empty() || !(a > 0.0) || !(c > 0.0)) {
        return;
    }
    const Plotter plot{mask};
    const double sumX = box.l + box.r;
    const double cx = sumX / 2.0;
    const double cy = (box.t + box.b) / 2.0;
    const auto y0 = std::max<int64_t>(static_cast<int64_t>(std::floor(box.t)), m.y0);
    const auto y1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(box.b)), m.y1 - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        const double v = (y - cy) / c;
        if (!(v * v < 1.0)) {
            continue;
        }
        const double half = a * std::sqrt(1.0 - v * v);
        const auto xl = static_cast<int64_t>(std::floor(cx - half)) + 1;
        const auto xr = static_cast<int64_t>(sumX) - xl; // the mirror image of xl
        plot.Span(y, xl, xr);
    }
}
