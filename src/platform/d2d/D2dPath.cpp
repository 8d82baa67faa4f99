/*
 * Turns a line, a rectangle and an ellipse into lists of verbs and points. Each shape is one
 * figure running from Begin to End, so it can be filled and stroked by the same code as a path
 * geometry.
 */
#include "platform/d2d/D2dPath.h"

#include <cmath>

D2dPath LinePath(D2D1_POINT_2F from, D2D1_POINT_2F to) {
    D2dPath path;
    // Hollow, as a line encloses nothing: a fill skips the figure and only a stroke shows it.
    path.Begin(from, false);
    path.LineTo(to);
    path.End(false);
    return path;
}

D2dPath RectanglePath(const D2D1_RECT_F& r) {
    D2dPath path;
    path.Begin({r.left, r.top}, true);
    path.LineTo({r.right, r.top});
    path.LineTo({r.right, r.bottom});
    path.LineTo({r.left, r.bottom});
    // Three lines are enough for four sides, since the closed end draws the left one and joins the
    // last corner.
    path.End(true);
    return path;
}

D2dPath EllipsePath(const D2D1_ELLIPSE& e) {
    // Four cubic arcs, each a quarter turn; the control distance is the usual 4/3 (sqrt 2 - 1).
    constexpr double kKappa = 0.5522847498307936;
    const double cx = e.point.x;
    const double cy = e.point.y;
    const double rx = std::fabs(e.radiusX);
    const double ry = std::fabs(e.radiusY);
    const double kx = rx * kKappa;
    const double ky = ry * kKappa;
    auto pt = [](double x, double y) { return D2D1_POINT_2F{FLOAT(x), FLOAT(y)}; };
    D2dPath path;
    path.Begin(pt(cx + rx, cy), true);
    path.BezierTo({pt(cx + rx, cy + ky), pt(cx + kx, cy + ry), pt(cx, cy + ry)});
    path.BezierTo({pt(cx - kx, cy + ry), pt(cx - rx, cy + ky), pt(cx - rx, cy)});
    path.BezierTo({pt(cx - rx, cy - ky), pt(cx - kx, cy - ry), pt(cx, cy - ry)});
    path.BezierTo({pt(cx + kx, cy - ry), pt(cx + rx, cy - ky), pt(cx + rx, cy)});
    path.End(true);
    return path;
}
