#include "platform/gdi/DcTarget.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/DevicePath.h"
#include "platform/gdi/GdiDc.h"

namespace {

// Segments of one cubic: enough that a chord strays well under a pixel from the curve.
int CurveSegments(const DcState& s, const POINT* p) {
    double length = 0.0;
    for (int i = 0; i < 3; ++i) {
        length += std::hypot(static_cast<double>(p[i + 1].x) - p[i].x,
                             static_cast<double>(p[i + 1].y) - p[i].y);
    }
    const double device = length * std::max(DeviceScale(s), 1e-6);
    return static_cast<int>(std::clamp(std::ceil(std::sqrt(device) * 2.0), 1.0, 1024.0));
}

LONG Round(double v) {
    return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}

// Device to logical coordinates through the inverse of the context's transform.
POINT ToLogical(const DcState& s, const DevicePoint& d) {
    const XFORM& w = s.world;
    const double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
    const double x = d.x - s.viewportOrg.x + s.windowOrg.x - w.eDx;
    const double y = d.y - s.viewportOrg.y + s.windowOrg.y - w.eDy;
    if (det == 0.0) {
        return POINT{Round(x), Round(y)};
    }
    return POINT{Round((x * w.eM22 - y * w.eM21) / det), Round((y * w.eM11 - x * w.eM12) / det)};
}

} // namespace

BOOL DcTarget::DrawDevicePath(GdiDc& dc, const DevicePath& path, bool fill) {
    std::vector<POINT> points;
    std::vector<INT> polygonCounts;
    std::vector<DWORD> lineCounts;
    for (const DevicePath::Figure& f : path.figures) {
        const size_t before = points.size();
        for (size_t i = 0; i < f.count; ++i) {
            points.push_back(ToLogical(dc.State(), path.points[f.first + i]));
        }
        if (!fill && f.closed && f.count > 0) {
            points.push_back(points[before]);
        }
        const size_t n = points.size() - before;
        if (n < 2) {
            points.resize(before);
            continue;
        }
        polygonCounts.push_back(static_cast<INT>(n));
        lineCounts.push_back(static_cast<DWORD>(n));
    }
    if (lineCounts.empty()) {
        return TRUE;
    }
    return fill ? PolyPolygon(dc, points.data(), polygonCounts.data(), polygonCounts.size())
                : PolyPolyline(dc, points.data(), lineCounts.data(), lineCounts.size());
}

BOOL DcTarget::PolyBezier(GdiDc& dc, const POINT* points, size_t count) {
    if (count < 4 || (count - 1) % 3 != 0) {
        return FALSE;
    }
    std::vector<POINT> line{points[0]};
    for (size_t at = 0; at + 3 < count; at += 3) {
        const POINT* p = points + at;
        const int n = CurveSegments(dc.State(), p);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            const double u = 1.0 - t;
            const double a = u * u * u;
            const double b = 3.0 * u * u * t;
            const double c = 3.0 * u * t * t;
            const double d = t * t * t;
            const POINT q{Round(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x),
                          Round(a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y)};
            if (q.x != line.back().x || q.y != line.back().y) {
                line.push_back(q);
            }
        }
    }
    if (line.size() < 2) {
        line.push_back(line.back()); // a curve that never leaves its start
    }
    return Polyline(dc, line.data(), line.size());
}
