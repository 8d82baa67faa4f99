// Changing an element that exists with the mouse: one drag step of the selection editor (move,
// resize, rotate, vertex and end-point editing, the label of a dimension or measurement) and the
// insertion of a path vertex.
#include "element/CRedElement.h"
#include "element/ElementFlags.h"
#include "element/ElementPage.h"
#include "element/Geometry.h"
#include "page/CRedUser.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace {

// The quarter turns are these exact values: stored offsets have always been computed with them.
constexpr double kQuarterTurn = 1.570796325;

// A whole number of degrees in 1 to 360 for a positive sum, 0 to 359 for one below 0.
int NormaliseRotation(int64_t r) {
    if (r < 0)
        return int(((r % 360) + 360) % 360);
    if (r > 360)
        return int((r - 1) % 360 + 1);
    return int(r);
}

bool IsTextBoxOrCallout(const CRedElement& e) {
    return e.Type == ELEMENT_TEXT && e.SubType != TEXT_NOTE;
}

bool IsMeasurePath(const CRedElement& e) {
    return e.Type == ELEMENT_POLYLINE &&
           (e.SubType == POLYLINE_AREA || e.SubType == POLYLINE_LENGTH);
}

// The foot of the perpendicular from p on the line through a and b (a itself when a and b
// coincide).
Point3D FootOnLine(Point3D p, Point3D a, Point3D b) {
    const double vx = b.x - a.x;
    const double vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    if (!(len2 > 0.0))
        return a;
    const double t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2;
    return Point3D{a.x + t * vx, a.y + t * vy, 0.0};
}

LONG ClampToLong(int64_t v) {
    if (v < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    if (v > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    return LONG(v);
}

} // namespace

// A stored height is positive for a cell height and negative for a character height (texts the
// engine makes); a step changes its size by dy either way and keeps the sign, never below 1.
void CRedElement::ResizeFontBy(double dy) {
    if (!std::isfinite(dy))
        return;
    const double limit = double(std::numeric_limits<LONG>::max());
    const int64_t step = int64_t(std::trunc(std::fmax(-limit, std::fmin(limit, dy))));
    const int64_t height = Font.lfHeight;
    const int64_t size = std::max<int64_t>(1, (height < 0 ? -height : height) + step);
    Font.lfHeight = ClampToLong(height < 0 ? -size : size);
}

void CRedElement::PlaceDimensionLabel(Point3D to) {
    const Point3D c1 = Box[0];
    const Point3D c2 = Box[1];
    const double ddx = c1.x - c2.x;
    const double ddy = c1.y - c2.y;
    const double t =
        (std::fabs(ddx) > 0.000001 || std::fabs(ddy) > 0.000001) ? std::atan2(ddy, ddx) : 0.0;
    Point3D end = c2;
    double ux = 0.0;
    double uy = 0.0;
    switch (SubType) {
    case LINE_DIMENSION_VERTICAL:
        end = Point3D{c1.x, c2.y, 0.0};
        ux = 1.0;
        break;
    case LINE_DIMENSION_HORIZONTAL:
        end = Point3D{c2.x, c1.y, 0.0};
        ux = std::cos(-kQuarterTurn);
        uy = std::sin(-kQuarterTurn);
        break;
    default:
        ux = std::cos(t + kQuarterTurn);
        uy = std::sin(t + kQuarterTurn);
        break;
    }
    double offset = DistancePointSegment(to.x, to.y, c1.x, c1.y, end.x, end.y);
    const double qx = to.x + ux * 2 * offset;
    const double qy = to.y + uy * 2 * offset;
    Point3D foot{};
    // Beyond the segment's ends the perpendicular meets only its extended line: the foot there
    // decides the side.
    if (!IntersectSegmentLine(c1.x, c1.y, end.x, end.y, to.x, to.y, qx, qy, &foot.x, &foot.y))
        foot = FootOnLine(to, c1, end);

    bool negate = false;
    if (SubType == LINE_DIMENSION_VERTICAL) {
        negate = foot.x > to.x;
    } else if (SubType == LINE_DIMENSION_HORIZONTAL) {
        negate = to.y > foot.y;
    } else if (std::fabs(ddx) <= std::fabs(ddy)) {
        negate = (to.x > foot.x) != (c2.y > c1.y);
    } else {
        negate = (foot.y > to.y) != (c2.x > c1.x);
    }
    EditExtra().DimensionOffset = negate ? -offset : offset;
}

void CRedElement::ShiftBy(double dx, double dy) {
    if ((Flags2 & ELEMENT_FLAG2_LOCKED) != 0 || Type == ELEMENT_SELECTION_FRAME)
        return;
    Box[0].x += dx;
    Box[0].y += dy;
    if (!IsTextBoxOrCallout(*this)) {
        Box[1].x += dx;
        Box[1].y += dy;
    }
    const size_t count = std::min(Points.size(), size_t(std::max(0, GetPointCount())));
    for (size_t i = 0; i < count; ++i) {
        Points[i].x += dx;
        Points[i].y += dy;
    }
}

void CRedElement::MoveBy(BOOL editPoints, INT part, INT pressAngle, Point3D from, Point3D& to) {
    if ((Flags2 & ELEMENT_FLAG2_LOCKED) != 0)
        return;
    const bool depth = Page != nullptr && Page->HasDepth();
    Point3D a = from;
    Point3D b = to;
    if (depth) {
        Page->DeviceToFile(a);
        Page->DeviceToFile(b);
    }
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;

    if (!editPoints) {
        switch (part) {
        case FRAME_HIT_ROTATE: {
            const int angle = GetDragAngle(Display().LabelAnchor, to);
            Rotation = static_cast<int16_t>(
                NormaliseRotation(int64_t(Rotation) + angle - int64_t(pressAngle)));
            break;
        }
        case FRAME_HIT_RESIZE:
            if (IsShiftDown())
                to.y = from.y + dx;
            if (IsTextBoxOrCallout(*this)) {
                ResizeFontBy(dy);
            } else {
                Box[1].x = to.x;
                Box[1].y = to.y;
            }
            UpdateMeasureText();
            break;
        case FRAME_HIT_INSIDE:
            ShiftBy(dx, dy);
            break;
        default:
            break;
        }
        return;
    }

    if (Type == ELEMENT_LINE) {
        if (depth) {
            (part == 0 ? Box[0] : Box[1]) = HostSnap(to);
        } else if (part == 0) {
            Box[0] = to;
        } else if (part == 1) {
            Box[1] = to;
        } else {
            PlaceDimensionLabel(to);
        }
        UpdateMeasureText();
        return;
    }

    if (Rotation != 0)
        RotatePoint(360 - Rotation, Display().LabelAnchor, to);
    const int total = std::min(GetPointCount(), int(std::min<size_t>(Points.size(), INT32_MAX)));
    if (part >= 0 && part < total)
        Points[size_t(part)] = to;
    else if (IsMeasurePath(*this))
        EditExtra().AreaTextOffset =
            Point3D{to.x - Display().LabelAnchor.x, to.y - Display().LabelAnchor.y,
                    to.z - Display().LabelAnchor.z};
    UpdateMeasureText();
}

int CRedElement::InsertPolylinePoint(HDC hdc, INT position, Point3D point) {
    if (hdc != nullptr)
        RestoreBackground(hdc);
    const size_t mainCount = std::min<size_t>(PointCount, Points.size());
    try {
        Points.reserve(Points.size() + 2);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (PointCount >= uint32_t(INT32_MAX))
        return -1;

    // Where the point goes in the main path; past its end it is appended to the main path (the
    // cut-out rings behind it move up).
    std::ptrdiff_t at = -1;
    switch (position) {
    case 0: {
        const bool closed = Alternative != 0;
        const size_t last = mainCount > 0 ? mainCount - 1 : 0;
        double best = 1e13;
        std::ptrdiff_t bestSegment = -1;
        auto consider = [&](size_t i, const Point3D& p0, const Point3D& p1) {
            const double d = DistancePointSegment(point.x, point.y, p0.x, p0.y, p1.x, p1.y);
            if (d < best) {
                best = d;
                bestSegment = std::ptrdiff_t(i);
            }
        };
        for (size_t i = 0; i + 1 < mainCount; ++i)
            consider(i, Points[i], Points[i + 1]);
        // A closed path also offers its closing segment, with or without cut-out rings.
        if (closed && mainCount >= 1)
            consider(last, Points[last], Points[0]);
        if (bestSegment < 0)
            break;
        if (!closed && bestSegment == 0)
            at = 0;
        else if (!closed && size_t(bestSegment) == mainCount - 2)
            at = std::ptrdiff_t(mainCount);
        else
            at = bestSegment + 1;
        break;
    }
    case 1:
        at = 0;
        break;
    case 2:
        at = std::ptrdiff_t(mainCount);
        break;
    default:
        break;
    }
    if (at >= 0) {
        Points.insert(Points.begin() + at, point);
        Box[0] = Box[1] = point;
        PointCount = uint32_t(mainCount) + 1;
    }
    UpdateMeasureText();
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 1;
}
