// Paths, curves and arcs of a playback. Every outline is built in device coordinates, from the
// logical points through the target's composed transform, so curves get as many segments as
// their size on the device needs and a stretched picture shows no steps. Inside a path bracket
// the figures go into the path; outside it they are drawn at once.
#include <algorithm>
#include <cmath>

#include "platform/gdi/EmfPlayback.h"
#include "platform/gdi/Gdi.h"

namespace {

using Path = EmfPlayback::Path;

constexpr double kPi = 3.14159265358979323846;
constexpr BYTE kPtCloseFigure = 1;
constexpr BYTE kPtLineTo = 2;
constexpr BYTE kPtBezierTo = 4;
constexpr BYTE kPtMoveTo = 6;
constexpr int kMaxCurveSegments = 256;
constexpr int kMaxArcSegments = 4096;

DevicePoint Device(EmfRecordContext& c, double x, double y) {
    return ToDevice(c.dc.State(), x, y);
}

DevicePoint Device(EmfRecordContext& c, const POINT& p) {
    return Device(c, p.x, p.y);
}

void MoveTo(Path& path, DevicePoint p) {
    path.figureOpen = false;
    path.position = p;
}

void LineTo(Path& path, DevicePoint p) {
    DevicePath& shape = path.shape;
    if (!path.figureOpen) {
        shape.figures.push_back(DevicePath::Figure{shape.points.size(), 1, false});
        shape.points.push_back(path.position);
        path.figureOpen = true;
    }
    shape.points.push_back(p);
    ++shape.figures.back().count;
    path.position = p;
}

void CloseFigure(Path& path) {
    if (path.figureOpen) {
        DevicePath::Figure& f = path.shape.figures.back();
        f.closed = true;
        path.figureOpen = false;
        path.position = path.shape.points[f.first];
    }
}

// A figure that starts a new one at its first point.
void Figure(EmfRecordContext& c, Path& path, const POINT* pts, size_t n, bool closed) {
    if (n == 0) {
        return;
    }
    MoveTo(path, Device(c, pts[0]));
    for (size_t i = 1; i < n; ++i) {
        LineTo(path, Device(c, pts[i]));
    }
    if (closed) {
        CloseFigure(path);
    }
}

// A finished outline (ellipse, rounded box) added as a closed figure of its own.
void Outline(Path& path, const DevicePath& made) {
    for (const DevicePath::Figure& f : made.figures) {
        path.shape.Add(std::vector<DevicePoint>(
                           made.points.begin() + static_cast<ptrdiff_t>(f.first),
                           made.points.begin() + static_cast<ptrdiff_t>(f.first + f.count)),
                       true);
    }
    path.figureOpen = false;
}

// One cubic from the path's position, in segments that follow its length on the device.
bool Bezier(EmfRecordContext& c, Path& path, DevicePoint p1, DevicePoint p2, DevicePoint p3) {
    const DevicePoint p0 = path.position;
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) +
                          std::hypot(p2.x - p1.x, p2.y - p1.y) +
                          std::hypot(p3.x - p2.x, p3.y - p2.y);
    const double wanted = std::isfinite(length) ? std::ceil(std::sqrt(length) * 2.0) : 1.0;
    const int n = static_cast<int>(std::clamp(wanted, 1.0, double{kMaxCurveSegments}));
    if (!EmfSpend(c, static_cast<uint64_t>(n))) {
        return false;
    }
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1.0 - t;
        const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
        LineTo(path, DevicePoint{a * p0.x + b * p1.x + d * p2.x + e * p3.x,
                                 a * p0.y + b * p1.y + d * p2.y + e * p3.y});
    }
    return true;
}

bool Beziers(EmfRecordContext& c, Path& path, const POINT* pts, size_t n) {
    for (size_t i = 0; i + 2 < n; i += 3) {
        if (!Bezier(c, path, Device(c, pts[i]), Device(c, pts[i + 1]), Device(c, pts[i + 2]))) {
            return false;
        }
    }
    return true;
}

// The points of an elliptic arc: centre, radii, start angle and sweep in radians, counted
// counter-clockwise on a y-down page; segments by the radius on the device.
bool ArcOutline(EmfRecordContext& c, double cx, double cy, double rx, double ry, double a0,
                double sweep, std::vector<DevicePoint>& out) {
    const double radius = std::max(std::fabs(rx), std::fabs(ry)) * DeviceScale(c.dc.State());
    if (!std::isfinite(radius) || !std::isfinite(a0) || !std::isfinite(sweep) ||
        std::fabs(sweep) > 64 * kPi) {
        return false;
    }
    const double full = 8.0 * std::sqrt(std::max(radius, 1.0)) * std::fabs(sweep) / (2 * kPi);
    const int n = static_cast<int>(std::clamp(std::ceil(full), 2.0, double{kMaxArcSegments}));
    if (!EmfSpend(c, static_cast<uint64_t>(n))) {
        return false;
    }
    out.clear();
    for (int k = 0; k <= n; ++k) {
        const double a = a0 + sweep * k / n;
        out.push_back(Device(c, cx + rx * std::cos(a), cy - ry * std::sin(a)));
    }
    return true;
}

// ARC, ARCTO, CHORD and PIE: the box's ellipse from the start radial to the end radial, in the
// page's arc direction; `end` gets the logical end point.
bool BoxArc(EmfRecordContext& c, std::vector<DevicePoint>& out, POINT& end, DevicePoint& centre) {
    const RECT box = c.r.Rect(8);
    const POINT from = c.r.Point(24);
    const POINT to = c.r.Point(32);
    const double cx = (box.left + static_cast<double>(box.right)) / 2.0;
    const double cy = (box.top + static_cast<double>(box.bottom)) / 2.0;
    const double rx = std::fabs(box.right - static_cast<double>(box.left)) / 2.0;
    const double ry = std::fabs(box.bottom - static_cast<double>(box.top)) / 2.0;
    const double a0 = std::atan2(cy - from.y, from.x - cx);
    const double a1 = std::atan2(cy - to.y, to.x - cx);
    double sweep = a1 - a0;
    if (c.pb.page.clockwise) {
        if (sweep >= 0) {
            sweep -= 2 * kPi;
        }
    } else if (sweep <= 0) {
        sweep += 2 * kPi;
    }
    centre = Device(c, cx, cy);
    end = POINT{static_cast<LONG>(std::lround(std::clamp(cx + rx * std::cos(a1), -2e9, 2e9))),
                static_cast<LONG>(std::lround(std::clamp(cy - ry * std::sin(a1), -2e9, 2e9)))};
    return ArcOutline(c, cx, cy, rx, ry, a0, sweep, out);
}

bool AngleArc(EmfRecordContext& c, std::vector<DevicePoint>& out, POINT& end) {
    const POINT centre = c.r.Point(8);
    const double radius = c.r.Dword(16);
    const double start = c.r.Float(20) * kPi / 180.0;
    const double sweep = c.r.Float(24) * kPi / 180.0;
    if (radius > 1e7) {
        return false;
    }
    end = POINT{static_cast<LONG>(std::lround(centre.x + radius * std::cos(start + sweep))),
                static_cast<LONG>(std::lround(centre.y - radius * std::sin(start + sweep)))};
    return ArcOutline(c, centre.x, centre.y, radius, radius, start, sweep, out);
}

// POLYDRAW: points with a type each.
bool PolyDraw(EmfRecordContext& c, Path& path, bool shortPoints, POINT& end) {
    std::vector<POINT> pts;
    if (!EmfReadPoints(c.r, 24, 28, shortPoints, pts) || !EmfSpend(c, pts.size())) {
        return false;
    }
    const uint8_t* types = c.r.Bytes(28 + pts.size() * (shortPoints ? 4 : 8), pts.size());
    if (types == nullptr) {
        return false;
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE kind = types[i] & ~kPtCloseFigure;
        if (kind == kPtMoveTo) {
            MoveTo(path, Device(c, pts[i]));
        } else if (kind == kPtLineTo) {
            LineTo(path, Device(c, pts[i]));
        } else if (kind == kPtBezierTo && i + 2 < pts.size()) {
            if (!Bezier(c, path, Device(c, pts[i]), Device(c, pts[i + 1]), Device(c, pts[i + 2]))) {
                return false;
            }
            i += 2;
        } else {
            return false;
        }
        if ((types[i] & kPtCloseFigure) != 0) {
            CloseFigure(path);
        }
        end = pts[i];
    }
    return true;
}

bool IsShort(uint32_t type) {
    return (type >= EMR_POLYBEZIER16 && type <= EMR_POLYPOLYGON16) || type == EMR_POLYDRAW16;
}

uint32_t Base(uint32_t type) {
    return type >= EMR_POLYBEZIER16 && type <= EMR_POLYPOLYGON16
               ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER)
               : (type == EMR_POLYDRAW16 ? EMR_POLYDRAW : type);
}

// Adds a curve record's figures to `path`. `moves` tells whether the record moves the current
// position (to `end`); `fill` whether its figure is a closed, filled one.
bool BuildCurve(EmfRecordContext& c, uint32_t type, Path& path, bool& moves, POINT& end,
                bool& fill) {
    std::vector<POINT> pts;
    std::vector<DevicePoint> arc;
    DevicePoint centre;
    moves = false;
    fill = false;
    switch (Base(type)) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO:
        if (!EmfReadPoints(c.r, 24, 28, IsShort(type), pts) || !EmfSpend(c, pts.size())) {
            return false;
        }
        if (Base(type) == EMR_POLYBEZIER) {
            if (pts.empty()) {
                return true;
            }
            MoveTo(path, Device(c, pts[0]));
            pts.erase(pts.begin());
        }
        if (!Beziers(c, path, pts.data(), pts.size())) {
            return false;
        }
        moves = Base(type) == EMR_POLYBEZIERTO && pts.size() >= 3;
        end = moves ? pts[(pts.size() / 3) * 3 - 1] : end;
        return true;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
        if (!BoxArc(c, arc, end, centre)) {
            return false;
        }
        if (type == EMR_ARCTO) {
            LineTo(path, arc.front());
            moves = true;
        } else {
            MoveTo(path, arc.front());
        }
        for (size_t i = 1; i < arc.size(); ++i) {
            LineTo(path, arc[i]);
        }
        if (type == EMR_PIE) {
            LineTo(path, centre);
        }
        fill = type == EMR_CHORD || type == EMR_PIE;
        if (fill) {
            CloseFigure(path);
        }
        return true;
    case EMR_ANGLEARC:
        if (!AngleArc(c, arc, end)) {
            return false;
        }
        for (const DevicePoint& p : arc) {
            LineTo(path, p);
        }
        moves = true;
        return true;
    case EMR_POLYDRAW:
        moves = true;
        end = c.dc.State().position;
        return PolyDraw(c, path, IsShort(type), end);
    default:
        return false;
    }
}

// POLYLINE, POLYLINETO, POLYGON and their 16-bit forms into the path.
bool AddPoly(EmfRecordContext& c, uint32_t type) {
    Path& path = c.pb.path;
    std::vector<POINT> pts;
    if (!EmfReadPoints(c.r, 24, 28, IsShort(type), pts) || !EmfSpend(c, pts.size())) {
        return false;
    }
    if (Base(type) == EMR_POLYLINETO) {
        for (const POINT& p : pts) {
            LineTo(path, Device(c, p));
        }
        if (!pts.empty()) {
            MoveToEx(c.hdc, pts.back().x, pts.back().y, nullptr);
        }
        return true;
    }
    Figure(c, path, pts.data(), pts.size(), Base(type) == EMR_POLYGON);
    return true;
}

bool AddPolyPoly(EmfRecordContext& c, uint32_t type) {
    const bool shortPoints = IsShort(type);
    const uint32_t figures = c.r.Dword(24);
    const uint32_t total = c.r.Dword(28);
    const uint8_t* counts = c.r.Bytes(32, uint64_t{figures} * 4);
    std::vector<POINT> pts;
    if (counts == nullptr || figures > kEmfMaxFigurePoints ||
        !EmfReadPointRun(c.r, 32 + size_t{figures} * 4, total, shortPoints, pts) ||
        !EmfSpend(c, total)) {
        return false;
    }
    const bool closed = Base(type) == EMR_POLYPOLYGON;
    uint64_t at = 0;
    for (uint32_t f = 0; f < figures; ++f) {
        uint32_t n = 0;
        std::memcpy(&n, counts + 4 * size_t{f}, 4);
        if (at + n > total) {
            return false;
        }
        Figure(c, c.pb.path, pts.data() + at, n, closed);
        at += n;
    }
    return at == total;
}

bool AddBox(EmfRecordContext& c, uint32_t type) {
    const RECT b = c.r.Rect(8);
    const DcState& s = c.dc.State();
    DevicePath made;
    switch (type) {
    case EMR_RECTANGLE:
        AddRectanglePath(made, s, b.left, b.top, b.right, b.bottom);
        break;
    case EMR_ELLIPSE:
        AddEllipsePath(made, s, std::min(b.left, b.right), std::min(b.top, b.bottom),
                       std::max(b.left, b.right), std::max(b.top, b.bottom));
        break;
    default:
        AddRoundRectPath(made, s, std::min(b.left, b.right), std::min(b.top, b.bottom),
                         std::max(b.left, b.right), std::max(b.top, b.bottom), c.r.Long(24),
                         c.r.Long(28));
        break;
    }
    if (!EmfSpend(c, made.points.size())) {
        return false;
    }
    Outline(c.pb.path, made);
    return true;
}

bool DrawPath(EmfRecordContext& c, bool fill, bool stroke) {
    DevicePath shape = std::move(c.pb.path.shape);
    c.pb.path = EmfPlayback::Path{};
    if (fill) {
        for (DevicePath::Figure& f : shape.figures) {
            f.closed = true; // filling closes every figure
        }
    }
    if ((fill && !EmfSpendWork(c, shape, true)) || (stroke && !EmfSpendWork(c, shape, false))) {
        return false;
    }
    HGDIOBJ pen = stroke ? nullptr : SelectObject(c.hdc, GetStockObject(NULL_PEN));
    c.dc.Target().DrawDevicePath(c.dc, shape, fill);
    if (pen != nullptr) {
        SelectObject(c.hdc, pen);
    }
    return true;
}

} // namespace

bool EmfPlayCurve(EmfRecordContext& c, uint32_t type) {
    Path path;
    path.position = Device(c, c.dc.State().position);
    bool moves = false;
    bool fill = false;
    POINT end{};
    if (!BuildCurve(c, type, path, moves, end, fill)) {
        return false;
    }
    if (!path.shape.figures.empty()) {
        if (!EmfSpendWork(c, path.shape, fill)) {
            return false;
        }
        c.dc.Target().DrawDevicePath(c.dc, path.shape, fill);
    }
    if (moves) {
        MoveToEx(c.hdc, end.x, end.y, nullptr);
    }
    return true;
}

bool EmfAddToPath(EmfRecordContext& c, uint32_t type, bool& ok) {
    Path& path = c.pb.path;
    ok = true;
    switch (Base(type)) {
    case EMR_MOVETOEX: {
        const POINT p = c.r.Point(8);
        MoveTo(path, Device(c, p));
        MoveToEx(c.hdc, p.x, p.y, nullptr);
        return true;
    }
    case EMR_LINETO: {
        const POINT p = c.r.Point(8);
        LineTo(path, Device(c, p));
        MoveToEx(c.hdc, p.x, p.y, nullptr);
        return true;
    }
    case EMR_CLOSEFIGURE:
        CloseFigure(path);
        return true;
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYGON:
        ok = AddPoly(c, type);
        return true;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        ok = AddPolyPoly(c, type);
        return true;
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
        ok = AddBox(c, type);
        return true;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ANGLEARC:
    case EMR_POLYDRAW: {
        bool moves = false;
        bool fill = false;
        POINT end{};
        ok = BuildCurve(c, type, path, moves, end, fill);
        if (ok && moves) {
            MoveToEx(c.hdc, end.x, end.y, nullptr);
        }
        return true;
    }
    default:
        return false;
    }
}

bool EmfPlayPathRecord(EmfRecordContext& c, uint32_t type) {
    Path& path = c.pb.path;
    switch (type) {
    case EMR_BEGINPATH:
        path = Path{};
        path.open = true;
        path.position = Device(c, c.dc.State().position);
        break;
    case EMR_ENDPATH:
        path.open = false;
        break;
    case EMR_ABORTPATH:
        path = Path{};
        break;
    case EMR_FILLPATH:
        return DrawPath(c, true, false);
    case EMR_STROKEPATH:
        return DrawPath(c, false, true);
    case EMR_STROKEANDFILLPATH:
        return DrawPath(c, true, true);
    default:
        break;
    }
    return true;
}

bool EmfPlaySetArcDirection(EmfRecordContext& c, uint32_t) {
    constexpr uint32_t kClockwise = 2;
    c.pb.page.clockwise = c.r.Dword(8) == kClockwise;
    return true;
}
