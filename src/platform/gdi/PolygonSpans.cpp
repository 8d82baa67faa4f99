#include "platform/gdi/PolygonSpans.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kFixedOne = 256; // cairo's 24.8 fixed point
constexpr int kNoStart = INT_MIN;
// Far inside what 24.8 fixed point in 32 bits holds, so no step below overflows as cairo's would.
constexpr double kFixedLimit = 4194304.0;

// Floored quotient and remainder of a / b, b > 0: the remainder in [0, b).
struct QuoRem {
    int64_t quo;
    int64_t rem;
};
QuoRem FlooredDiv(int64_t a, int64_t b) {
    QuoRem r{a / b, a % b};
    if (r.rem < 0) {
        r.quo -= 1;
        r.rem += b;
    }
    return r;
}

// A device coordinate in fixed point, rounded to the nearest step (a tie to even) as cairo
// converts doubles.
bool ToFixed(double v, int64_t& out) {
    if (!(std::fabs(v) < kFixedLimit)) {
        return false;
    }
    out = static_cast<int64_t>(std::nearbyint(v * kFixedOne));
    return true;
}

// The pixel a fixed-point coordinate falls to: the nearest whole one, a half rounded down.
int PixelOf(int64_t fixed) {
    return static_cast<int>((fixed + kFixedOne / 2 - 1) >> 8); // the shift floors
}

} // namespace

bool PolygonSpans::Build(const DevicePath& path, const MaskBox& guard, const MaskBox& box,
                         double offset, bool winding) {
    m_Box = box;
    m_WindingMask = winding ? ~0u : 1u;
    m_Edges.clear();
    m_Slanted = false;
    if (box.Empty()) {
        return true;
    }
    for (const DevicePath::Figure& f : path.figures) {
        const DevicePoint* pts = path.points.data() + f.first;
        size_t n = f.count;
        if (!InsideGuard(pts, n, guard)) {
            CutToGuard(pts, n, guard, m_Cut);
            pts = m_Cut.data();
            n = m_Cut.size();
        }
        if (!AddFigure(pts, n, offset)) {
            return false;
        }
    }
    if (!m_Slanted) {
        return false; // cairo fills an outline of level and upright edges as boxes, rounded apart
    }
    std::sort(m_Edges.begin(), m_Edges.end(),
              [](const Edge& a, const Edge& b) { return a.top < b.top; });
    // A row has at most one run per two edges.
    m_Runs.resize(m_Edges.size() + 2);
    return true;
}

bool PolygonSpans::AddFigure(const DevicePoint* pts, size_t n, double offset) {
    if (n == 0) {
        return true;
    }
    // Cut at the box's sides, cairo swaps parts of an edge for the side itself; only figures
    // that need no such cut are sampled here.
    const int64_t left = int64_t{m_Box.x0} * kFixedOne;
    const int64_t right = int64_t{m_Box.x1} * kFixedOne;
    int64_t firstX = 0, firstY = 0, prevX = 0, prevY = 0;
    for (size_t i = 0; i < n; ++i) {
        int64_t x = 0, y = 0;
        if (!ToFixed(pts[i].x + offset, x) || !ToFixed(pts[i].y + offset, y) || x < left ||
            x > right) {
            return false;
        }
        if (i == 0) {
            firstX = x;
            firstY = y;
        } else {
            AddEdge(prevX, prevY, x, y);
        }
        prevX = x;
        prevY = y;
    }
    AddEdge(prevX, prevY, firstX, firstY); // a fill closes every figure
    return true;
}

void PolygonSpans::AddEdge(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    m_Slanted = m_Slanted || (x1 != x2 && y1 != y2);
    if (y1 == y2) {
        return; // a level edge crosses no row
    }
    int dir = 1;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dir = -1;
    }
    // Rows whose top lies in [y1, y2), within the box.
    const int top = std::max(PixelOf(y1), m_Box.y0);
    const int bottom = std::min(PixelOf(y2), m_Box.y1);
    if (bottom <= top) {
        return;
    }
    Edge e;
    e.top = top;
    e.height = bottom - top;
    e.dir = dir;
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    if (dx == 0) {
        e.x = x1;
        e.rem = -1;
    } else {
        // x at each row's centre less half a step, floored, then stepped exactly row by row.
        const QuoRem step = FlooredDiv(dx * kFixedOne, dy);
        const QuoRem at = FlooredDiv((int64_t{top} * kFixedOne + kFixedOne / 2 - 1 - y1) * dx, dy);
        e.stepX = step.quo;
        e.stepRem = step.rem;
        e.dy = dy;
        e.x = x1 + at.quo;
        e.rem = at.rem - dy;
    }
    m_Edges.push_back(e);
}

size_t PolygonSpans::Row() {
    Edge* const a = m_Active.data();
    const size_t n = m_Active.size();
    // Nearly in order from the row before: an insertion sort costs a pass.
    for (size_t i = 1; i < n; ++i) {
        if (a[i - 1].x <= a[i].x) {
            continue;
        }
        const Edge e = a[i];
        size_t j = i;
        for (; j > 0 && a[j - 1].x > e.x; --j) {
            a[j] = a[j - 1];
        }
        a[j] = e;
    }
    int* const runs = m_Runs.data();
    size_t count = 0;
    int winding = 0;
    int start = kNoStart;
    size_t kept = 0;
    int end = n != 0 ? PixelOf(a[0].x) : 0;
    for (size_t i = 0; i < n; ++i) {
        Edge& e = a[i];
        // The next edge's pixel, before this one steps on.
        const int after = i + 1 < n ? PixelOf(a[i + 1].x) : INT_MAX;
        winding += e.dir;
        if ((static_cast<unsigned>(winding) & m_WindingMask) == 0) {
            // A gap of one pixel before the next edge does not end the run.
            if (after > end + 1) {
                const int x0 = std::max(start, m_Box.x0);
                const int x1 = std::min(end, m_Box.x1);
                if (x1 > x0) {
                    runs[count] = x0;
                    runs[count + 1] = x1;
                    count += 2;
                }
                start = kNoStart;
            }
        } else if (start == kNoStart) {
            start = end;
        }
        if (--e.height > 0) {
            // The carry of the remainder, without a branch: it comes as it will.
            e.rem += e.stepRem;
            const int64_t carry = e.rem >= 0 ? 1 : 0;
            e.x += e.stepX + carry;
            e.rem -= e.dy & -carry;
            if (kept != i) {
                a[kept] = e;
            }
            ++kept;
        }
        end = after;
    }
    m_Active.resize(kept);
    return count;
}
