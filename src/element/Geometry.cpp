#include "element/Geometry.h"

#include "element/Triangulation.h"

#include <cmath>
#include <cstdint>

double DistancePointPoint(double x1, double y1, double x2, double y2) {
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

double DistancePointSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double l2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    if (l2 == 0.0)
        return DistancePointPoint(px, py, ax, ay);
    const double t = (ax - px) * (ax - bx) + (ay - py) * (ay - by);
    if (t < 0.0)
        return DistancePointPoint(px, py, ax, ay);
    if (t > l2)
        return DistancePointPoint(px, py, bx, by);
    return std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / std::sqrt(l2);
}

bool IntersectSegmentLine(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4, double* x, double* y) {
    const double num = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
    const double den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (den == 0.0)
        return false;
    const double t = num / den;
    if (!(t >= 0.0 && t <= 1.0))
        return false;
    if (x != nullptr)
        *x = x1 + t * (x2 - x1);
    if (y != nullptr)
        *y = y1 + t * (y2 - y1);
    return true;
}

namespace {

Point3D BoxCentre(const Point3D* ring, int count) {
    if (ring == nullptr || count <= 0)
        return Point3D{};
    double minX = ring[0].x, maxX = ring[0].x, minY = ring[0].y, maxY = ring[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::fmin(minX, ring[i].x);
        maxX = std::fmax(maxX, ring[i].x);
        minY = std::fmin(minY, ring[i].y);
        maxY = std::fmax(maxY, ring[i].y);
    }
    return Point3D{(minX + maxX) / 2, (minY + maxY) / 2, 0.0};
}

} // namespace

Point3D PolygonCentroid(const Point3D* ring, int count) {
    if (ring == nullptr || count <= 0)
        return Point3D{};
    double a2 = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < count; ++i) {
        const int j = i + 1 < count ? i + 1 : 0;
        const double c = ring[i].x * ring[j].y - ring[j].x * ring[i].y;
        a2 += c;
        sx += (ring[i].x + ring[j].x) * c;
        sy += (ring[i].y + ring[j].y) * c;
    }
    const double area = a2 * 0.5;
    const Point3D centroid{sx / (6 * area), sy / (6 * area), 0.0};
    if (area == 0.0 || !std::isfinite(centroid.x) || !std::isfinite(centroid.y))
        return BoxCentre(ring, count);
    return centroid;
}

int PointInPolygon(const Point3D* ring, int count, double px, double py) {
    if (ring == nullptr || count <= 0)
        return 0;
    int inside = 0;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
        if (yi <= py && yj > py) {
            if ((xj - xi) * (py - yi) > (yj - yi) * (px - xi))
                inside ^= 1;
        } else if (yj <= py && yi > py) {
            if ((yj - yi) * (px - xi) > (xj - xi) * (py - yi))
                inside ^= 1;
        }
    }
    return inside;
}

double CrossProduct3(double x1, double y1, double x2, double y2, double x3, double y3) {
    return (x1 - x2) * (y3 - y2) - (y1 - y2) * (x3 - x2);
}

double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3) {
    return std::fabs(0.5 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2)));
}

bool IsPolygonConvex(const Point3D* ring, int count) {
    if (ring == nullptr || count <= 0)
        return true;
    bool left = false, right = false;
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const int k = (j + 1) % count;
        const double c =
            CrossProduct3(ring[i].x, ring[i].y, ring[j].x, ring[j].y, ring[k].x, ring[k].y);
        if (c < 0)
            right = true;
        else if (c > 0)
            left = true;
        if (left && right)
            return false;
    }
    return true;
}

Point3D FindPolygonLabelPoint(const Point3D* ring, int count) {
    if (ring == nullptr || count <= 0)
        return Point3D{};
    if (count < 3)
        return ring[count - 1 < 1 ? 0 : 1];
    ClipPolygon polygon = MakeClipPolygon(ring, count);
    ClipTriStrips strips;
    PolygonToTriStrips(polygon, strips);
    double best = 0.0;
    Point3D triangle[4];
    for (int s = 0; s < strips.StripCount; ++s) {
        const ClipContour& strip = strips.Strips[s];
        for (int j = 0; j + 2 < strip.VertexCount; ++j) {
            const ClipVertex& a = strip.Vertices[j];
            const ClipVertex& b = strip.Vertices[j + 1];
            const ClipVertex& c = strip.Vertices[j + 2];
            const double area = TriangleArea(a.x, a.y, b.x, b.y, c.x, c.y);
            if (area > best) {
                best = area;
                triangle[0] = Point3D{a.x, a.y, 0.0};
                triangle[1] = Point3D{b.x, b.y, 0.0};
                triangle[2] = Point3D{c.x, c.y, 0.0};
                triangle[3] = triangle[0];
            }
        }
    }
    FreeClipPolygon(polygon);
    FreeClipTriStrips(strips);
    if (!(best > 0.0))
        return PolygonCentroid(ring, count);
    return PolygonCentroid(triangle, 4);
}

namespace {

// Whole-number part of a coordinate as a 32-bit value: cut towards zero, held in range.
double TruncToInt32(double v) {
    if (!(v == v))
        return 0.0;
    if (v >= 2147483647.0)
        return 2147483647.0;
    if (v <= -2147483648.0)
        return -2147483648.0;
    return static_cast<double>(static_cast<int32_t>(v));
}

bool AppendPoint(ScratchPointList& out, int& count, double x, double y) {
    if (count < 0)
        return false;
    Point3D p = out[static_cast<size_t>(count)];
    p.x = x;
    p.y = y;
    if (!out.Set(static_cast<size_t>(count), p))
        return false;
    ++count;
    return true;
}

} // namespace

int AppendArcPoints(double cx, double cy, double rw, double rh, double start, double sweep,
                    ScratchPointList& out, int& count) {
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return 0;
    const double a0 = start * kDegToRad;
    const double step = 6 * kDegToRad;
    const double steps = std::trunc(std::fabs(sweep / 6));
    auto put = [&](double a) {
        return AppendPoint(out, count, TruncToInt32(cx + rw * std::cos(a)),
                           TruncToInt32(cy + rh * std::sin(a)));
    };
    if (!put(a0))
        return 0;
    double a = a0;
    for (double i = 0; i < steps; ++i) {
        a = sweep < 0 ? a - step : a + step;
        if (!put(a))
            return 0;
    }
    put(a0 + sweep * kDegToRad);
    return 0;
}

namespace {

// Steps of the long side (8) and of the short side (as many of that length as fit, even, at
// least 6 of at least 1.0); at most 20 on the long side. Counts are worked out in double so that
// no size can overflow them.
struct CloudSteps {
    int longCount;
    double longStep;
    int shortCount;
    double shortStep;
};

int EvenUp(double n) {
    const int v = static_cast<int>(n);
    return (v % 2 != 0) ? v + 1 : v;
}

CloudSteps SplitCloudSides(double longSide, double shortSide) {
    CloudSteps s;
    s.longCount = 8;
    s.longStep = longSide / 8;
    s.shortCount = s.longStep > 0 ? EvenUp(std::fmin(std::trunc(shortSide / s.longStep), 8.0)) : 0;
    if (s.shortCount < 6) {
        s.longStep = std::fmax(shortSide / 6, 1.0);
        s.shortCount = 6;
        const double n = std::fmin(std::trunc(longSide / s.longStep), 21.0);
        s.longCount = static_cast<int>(n);
        if (s.longCount % 2 != 0) {
            s.longCount += 1;
            s.longStep = longSide / s.longCount;
        }
    }
    if (s.longCount > 20) {
        s.longCount = 20;
        s.longStep = longSide / 20;
    }
    s.shortStep = shortSide / s.shortCount;
    return s;
}

struct CloudArc {
    double cx, cy, start, sweep;
};

} // namespace

int BuildCloudOutline(double x0, double y0, double x1, double y1, ScratchPointList& out) {
    out.Clear();
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return 0;
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    const double w = x1 - x0;
    const double h = y1 - y0;
    if (!std::isfinite(w) || !std::isfinite(h))
        return 0;
    int nx, ny;
    double sx, sy;
    if (w > h) {
        const CloudSteps s = SplitCloudSides(w, h);
        nx = s.longCount, sx = s.longStep, ny = s.shortCount, sy = s.shortStep;
    } else {
        const CloudSteps s = SplitCloudSides(h, w);
        ny = s.longCount, sy = s.longStep, nx = s.shortCount, sx = s.shortStep;
    }
    const int hx = nx / 2;
    const int hy = ny / 2 - 1;

    CloudArc arcs[64];
    int n = 0;
    for (int i = 0; i < hx; ++i) { // side A, along y0 from x0 to x1
        const int k = 2 * i + 1;
        const double start = i == 0 ? 90 : 180;
        const double sweep = (i == 0 || i == hx - 1) ? 270 : 180;
        arcs[n++] = {x0 + k * sx, y0 + sy, start, sweep};
    }
    for (int j = 0; j < hy; ++j) { // side B, along x1 from y0 to y1
        const int m = 2 * j + 3;
        const int k = 2 * hx - 1;
        arcs[n++] = {x0 + k * sx, y0 + m * sy, 270, j == hy - 1 ? 270.0 : 180.0};
    }
    for (int l = 0; l <= hx - 2; ++l) { // side C, along y1 from x1 to x0
        const int k = 2 * hx - 3 - 2 * l;
        arcs[n++] = {x0 + k * sx, y1 - sy, 0, l == hx - 2 ? 270.0 : 180.0};
    }
    for (int q = 0; q <= hy - 2; ++q) { // side D, along x0 from y1 to y0
        const int m = 2 * q + 3;
        arcs[n++] = {x0 + sx, y1 - m * sy, 90, 180};
    }
    int count = 0;
    for (int i = 0; i < n; ++i)
        AppendArcPoints(arcs[i].cx, arcs[i].cy, sx, sy, arcs[i].start, arcs[i].sweep, out, count);
    return count;
}
