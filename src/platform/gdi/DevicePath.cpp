#include "platform/gdi/DevicePath.h"

#include <algorithm>
#include <cmath>

namespace {

// Segments of a flattened full ellipse of device radius r: the chord error stays near 0.08
// pixel whatever the size.
int EllipseSegments(double r) {
    const double n = 8.0 * std::sqrt(std::max(r, 1.0));
    return static_cast<int>(std::clamp(n, 16.0, 8192.0));
}

double Radius(const DcState& s, double rx, double ry) {
    return std::max(std::fabs(rx), std::fabs(ry)) * std::max(DeviceScale(s), 1e-6);
}

// Keeps the part of a closed outline on one side of an axis line (Sutherland-Hodgman).
template <class Inside, class Cross>
std::vector<DevicePoint> ClipSide(const std::vector<DevicePoint>& in, Inside inside, Cross cross) {
    std::vector<DevicePoint> out;
    if (in.empty()) {
        return out;
    }
    out.reserve(in.size() + 4);
    DevicePoint prev = in.back();
    bool prevIn = inside(prev);
    for (const DevicePoint& p : in) {
        const bool pIn = inside(p);
        if (pIn != prevIn) {
            out.push_back(cross(prev, p));
        }
        if (pIn) {
            out.push_back(p);
        }
        prev = p;
        prevIn = pIn;
    }
    return out;
}

std::vector<DevicePoint> ClipClosed(std::vector<DevicePoint> poly, const MaskBox& g) {
    const double x0 = g.x0, y0 = g.y0, x1 = g.x1, y1 = g.y1;
    auto atX = [](double x) {
        return [x](DevicePoint a, DevicePoint b) {
            const double t = (x - a.x) / (b.x - a.x);
            return DevicePoint{x, a.y + t * (b.y - a.y)};
        };
    };
    auto atY = [](double y) {
        return [y](DevicePoint a, DevicePoint b) {
            const double t = (y - a.y) / (b.y - a.y);
            return DevicePoint{a.x + t * (b.x - a.x), y};
        };
    };
    poly = ClipSide(
        poly, [x0](DevicePoint p) { return p.x >= x0; }, atX(x0));
    poly = ClipSide(
        poly, [x1](DevicePoint p) { return p.x <= x1; }, atX(x1));
    poly = ClipSide(
        poly, [y0](DevicePoint p) { return p.y >= y0; }, atY(y0));
    poly = ClipSide(
        poly, [y1](DevicePoint p) { return p.y <= y1; }, atY(y1));
    return poly;
}

// Liang-Barsky: the part of segment a-b inside the guard, false when none.
bool ClipSegment(DevicePoint& a, DevicePoint& b, const MaskBox& g) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - g.x0, g.x1 - a.x, a.y - g.y0, g.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    const DevicePoint start{a.x + t0 * dx, a.y + t0 * dy};
    const DevicePoint end{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    b = end;
    return true;
}

bool Inside(const DevicePoint& p, const MaskBox& g) {
    return p.x >= g.x0 && p.x <= g.x1 && p.y >= g.y0 && p.y <= g.y1;
}

void EmitOutline(cairo_t* cr, const DevicePoint* pts, size_t n, bool closed, double offset) {
    for (size_t i = 0; i < n; ++i) {
        // Cairo drops a repeated point itself unless it follows the move; leaving it out here
        // saves the call and builds the same path.
        if (i >= 2 && pts[i].x == pts[i - 1].x && pts[i].y == pts[i - 1].y) {
            continue;
        }
        (i == 0 ? cairo_move_to : cairo_line_to)(cr, pts[i].x + offset, pts[i].y + offset);
    }
    if (closed && n > 0) {
        cairo_close_path(cr);
    }
}

} // namespace

void DevicePath::Add(const std::vector<DevicePoint>& outline, bool closed) {
    figures.push_back(Figure{points.size(), outline.size(), closed});
    points.insert(points.end(), outline.begin(), outline.end());
}

bool DevicePath::Bounds(double& x0, double& y0, double& x1, double& y1) const {
    if (points.empty()) {
        return false;
    }
    x0 = x1 = points[0].x;
    y0 = y1 = points[0].y;
    for (const DevicePoint& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
}

void AddPointsPath(DevicePath& path, const DcState& s, const POINT* points, size_t count,
                   bool closed) {
    // Straight into the path: no outline of its own to copy.
    path.figures.push_back(DevicePath::Figure{path.points.size(), count, closed});
    path.points.reserve(path.points.size() + count);
    for (size_t i = 0; i < count; ++i) {
        path.points.push_back(ToDevice(s, points[i].x, points[i].y));
    }
}

void AddRectanglePath(DevicePath& path, const DcState& s, double l, double t, double r, double b) {
    path.Add({ToDevice(s, l, t), ToDevice(s, r, t), ToDevice(s, r, b), ToDevice(s, l, b)}, true);
}

void AddEllipsePath(DevicePath& path, const DcState& s, double l, double t, double r, double b) {
    const double rx = (r - l) / 2.0;
    const double ry = (b - t) / 2.0;
    if (rx <= 0.0 || ry <= 0.0) {
        path.Add({ToDevice(s, l, t), ToDevice(s, r, b)}, false);
        return;
    }
    const int n = EllipseSegments(Radius(s, rx, ry));
    std::vector<DevicePoint> outline;
    outline.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        outline.push_back(ToDevice(s, l + rx + rx * std::cos(a), t + ry + ry * std::sin(a)));
    }
    path.Add(outline, true);
}

void AddRoundRectPath(DevicePath& path, const DcState& s, double l, double t, double r, double b,
                      double width, double height) {
    const double rx = std::min(std::fabs(width) / 2.0, (r - l) / 2.0);
    const double ry = std::min(std::fabs(height) / 2.0, (b - t) / 2.0);
    if (rx <= 0.0 || ry <= 0.0) {
        AddRectanglePath(path, s, l, t, r, b);
        return;
    }
    const int quarter = std::max(2, EllipseSegments(Radius(s, rx, ry)) / 4);
    std::vector<DevicePoint> outline;
    const double cx[4] = {r - rx, r - rx, l + rx, l + rx};
    const double cy[4] = {t + ry, b - ry, b - ry, t + ry};
    for (int c = 0; c < 4; ++c) {
        const double from = -M_PI / 2.0 + c * M_PI / 2.0;
        for (int i = 0; i <= quarter; ++i) {
            const double a = from + (M_PI / 2.0) * i / quarter;
            outline.push_back(ToDevice(s, cx[c] + rx * std::cos(a), cy[c] + ry * std::sin(a)));
        }
    }
    path.Add(outline, true);
}

bool InsideGuard(const DevicePoint* pts, size_t count, const MaskBox& guard) {
    return std::all_of(pts, pts + count, [&](const DevicePoint& p) { return Inside(p, guard); });
}

void CutToGuard(const DevicePoint* pts, size_t count, const MaskBox& guard,
                std::vector<DevicePoint>& out) {
    out = ClipClosed(std::vector<DevicePoint>(pts, pts + count), guard);
}

void EmitPath(cairo_t* cr, const DevicePath& path, const MaskBox& guard, double offset) {
    for (const DevicePath::Figure& f : path.figures) {
        const DevicePoint* pts = path.points.data() + f.first;
        if (InsideGuard(pts, f.count, guard)) {
            EmitOutline(cr, pts, f.count, f.closed, offset);
            continue;
        }
        if (f.closed) {
            std::vector<DevicePoint> clipped;
            CutToGuard(pts, f.count, guard, clipped);
            EmitOutline(cr, clipped.data(), clipped.size(), true, offset);
            continue;
        }
        bool joined = false;
        DevicePoint last{};
        for (size_t i = 0; i + 1 < f.count; ++i) {
            DevicePoint a = pts[i];
            DevicePoint b = pts[i + 1];
            if (!ClipSegment(a, b, guard)) {
                joined = false;
                continue;
            }
            if (!joined || a.x != last.x || a.y != last.y) {
                cairo_move_to(cr, a.x + offset, a.y + offset);
            }
            cairo_line_to(cr, b.x + offset, b.y + offset);
            last = b;
            joined = true;
        }
    }
}
