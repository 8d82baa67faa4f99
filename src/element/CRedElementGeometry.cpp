// Extents, label anchor, turned extents and rotation of an element.
#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "element/Geometry.h"

#include <cmath>

namespace {

// The closed rectangle of a box: (min x, min y), (max x, min y), (max x, max y), (min x, max y),
// (min x, min y); z as given for the lower and the upper edge.
void ExtentsRectangle(const Point3D extents[2], double zLow, double zHigh, Point3D out[5]) {
    out[0] = Point3D{extents[0].x, extents[0].y, zLow};
    out[1] = Point3D{extents[1].x, extents[0].y, zLow};
    out[2] = Point3D{extents[1].x, extents[1].y, zHigh};
    out[3] = Point3D{extents[0].x, extents[1].y, zHigh};
    out[4] = out[0];
}

// Box of the x and y of the points (first point as the start), z from the given extents.
void BoxOf(const Point3D* points, int count, const Point3D extents[2], Point3D box[2]) {
    // Reads points[0] without a test, so count must be at least 1.
    box[0] = Point3D{points[0].x, points[0].y, extents[0].z};
    box[1] = Point3D{points[0].x, points[0].y, extents[1].z};
    for (int i = 1; i < count; ++i) {
        if (points[i].x < box[0].x)
            box[0].x = points[i].x;
        if (points[i].x > box[1].x)
            box[1].x = points[i].x;
        if (points[i].y < box[0].y)
            box[0].y = points[i].y;
        if (points[i].y > box[1].y)
            box[1].y = points[i].y;
    }
}

Point3D AreaLabelAnchor(const Point3D* ring, int count) {
    // A convex ring contains its centroid, so no search is needed. A concave ring of 10 points
    // goes straight to FindPolygonLabelPoint, while one of 9 tries its centroid first.
    if (IsPolygonConvex(ring, count) || count <= 3)
        return PolygonCentroid(ring, count);
    if (count > 9)
        return FindPolygonLabelPoint(ring, count);
    // 4 to 9 points: the centroid serves when it lies inside the ring.
    const Point3D centroid = PolygonCentroid(ring, count);
    if (PointInPolygon(ring, count, centroid.x, centroid.y))
        return centroid;
    return FindPolygonLabelPoint(ring, count);
}

} // namespace

// Unites the stored extents with box in x and y and leaves z alone. box[0] must be the lower
// corner and box[1] the upper one, since each is compared with its own side only.
void CRedElement::GrowExtents(const Point3D box[2]) {
    if (box[0].x < Extents[0].x)
        Extents[0].x = box[0].x;
    if (box[0].y < Extents[0].y)
        Extents[0].y = box[0].y;
    if (box[1].x > Extents[1].x)
        Extents[1].x = box[1].x;
    if (box[1].y > Extents[1].y)
        Extents[1].y = box[1].y;
}

void CRedElement::UpdateExtents(int count, const Point3D* points, double width) {
    // Without points there is no box to take; the extents of the last draw stay.
    if (count <= 0 || points == nullptr)
        return;
    // The first point seeds both corners, so nothing of the old x and y remains and a single point
    // gives a box of zero size. z is not touched.
    Extents[0].x = Extents[1].x = points[0].x;
    Extents[0].y = Extents[1].y = points[0].y;
    for (int i = 1; i < count; ++i) {
        if (points[i].x < Extents[0].x)
            Extents[0].x = points[i].x;
        if (points[i].x > Extents[1].x)
            Extents[1].x = points[i].x;
        if (points[i].y < Extents[0].y)
            Extents[0].y = points[i].y;
        if (points[i].y > Extents[1].y)
            Extents[1].y = points[i].y;
    }
    if (Type == ELEMENT_POLYLINE && SubType == POLYLINE_AREA) {
        Display().LabelAnchor = AreaLabelAnchor(points, count);
    } else {
        Display().LabelAnchor.x = (Extents[0].x + Extents[1].x) / 2;
        Display().LabelAnchor.y = (Extents[0].y + Extents[1].y) / 2;
    }
    // On a page with depth the converted box goes to StoredExtents with z starting from 0, and
    // Extents keeps the bare box of the points: the return skips both widenings below.
    if (Page != nullptr && Page->HasDepth()) {
        EditWork().StoredExtents[0] = Point3D{Extents[0].x, Extents[0].y, 0.0};
        EditWork().StoredExtents[1] = Point3D{Extents[1].x, Extents[1].y, 0.0};
        Page->DeviceToFile(EditWork().StoredExtents[0]);
        Page->DeviceToFile(EditWork().StoredExtents[1]);
        return;
    }
    // Half the width goes on each side: a box from 10 to 20 with width 6 becomes 7 to 23.
    if (Alternative != 2 && width != 0.0) {
        Extents[0].x -= width / 2;
        Extents[0].y -= width / 2;
        Extents[1].x += width / 2;
        Extents[1].y += width / 2;
    }
    if (Page != nullptr) {
        const double d = Page->LengthToFile(2.0);
        Extents[0].x -= d;
        Extents[0].y -= d;
        Extents[1].x += d;
        Extents[1].y += d;
    }
}

void CRedElement::BoxToDevice(Point3D box[2]) const {
    if (Page == nullptr)
        return;
    // Each corner is converted on its own and the two are not sorted again afterwards.
    Page->FileToDevice(box[0]);
    Page->FileToDevice(box[1]);
}

void CRedElement::BoxToFile(Point3D box[2]) const {
    if (Page == nullptr)
        return;
    Page->DeviceToFile(box[0]);
    Page->DeviceToFile(box[1]);
}

int CRedElement::IsPointInPolygon(int count, const Point3D* ring, Point3D point) const {
    return PointInPolygon(ring, count, point.x, point.y);
}

void CRedElement::GetRotatedExtents(Point3D box[2]) const {
    Point3D rect[5];
    // All corners are turned before the box is taken, because two opposite corners alone would not
    // bound a turned rectangle. A 4 by 2 box turned by 90 degrees comes out 2 by 4.
    ExtentsRectangle(Extents, 0.0, 0.0, rect);
    if (Rotation != 0)
        for (Point3D& p : rect)
            RotatePoint(Rotation, Display().LabelAnchor, p);
    BoxOf(rect, 5, Extents, box);
}

void CRedElement::GetExtentsOutline(Point3D outline[5]) const {
    ExtentsRectangle(Extents, Extents[0].z, Extents[1].z, outline);
    if (Rotation != 0)
        for (int i = 0; i < 5; ++i)
            RotatePoint(Rotation, Display().LabelAnchor, outline[i]);
}

void CRedElement::GetDeviceExtents(Point3D box[2]) const {
    Point3D rect[5];
    ExtentsRectangle(Extents, 0.0, 0.0, rect);
    // With depth the extents are used without rotation or conversion and only grown by Width in
    // device units.
    if (Page != nullptr && Page->HasDepth()) {
        BoxOf(rect, 5, Extents, box);
        double w = Page->LengthToDevice(Width);
        // The negated test also sends a NaN width to the fallback of 1.
        if (!(w > 0.0))
            w = 1.0;
        box[0].x -= w;
        box[0].y -= w;
        box[1].x += w;
        box[1].y += w;
        return;
    }
    // Rotation comes before conversion because the anchor is in the units of Extents. BoxOf then
    // orders the corners anew, even if the conversion flips an axis.
    for (Point3D& p : rect) {
        if (Rotation != 0)
            RotatePoint(Rotation, Display().LabelAnchor, p);
        if (Page != nullptr)
            Page->FileToDevice(p);
    }
    BoxOf(rect, 5, Extents, box);
}

void CRedElement::RotatePoint(int angle, Point3D center, Point3D& point) {
    if (angle == 0)
        return;
    RotatePointRad(angle * kDegToRad, center, point);
}

void CRedElement::RotatePointRad(double angle, Point3D center, Point3D& point) {
    if (angle == 0.0)
        return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both offsets are read before point is written, since the new y needs the old x. Turning (3,
    // 1) by 90 degrees about (1, 1) gives dx 2, dy 0 and the result (1, 3).
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    point.x = dx * c - dy * s + center.x;
    point.y = dx * s + dy * c + center.y;
}

// Whole degrees from 0 to 359: 0 points toward smaller y, 90 toward larger x, 180 toward larger y.
// Within a quadrant the 90 degrees are split in proportion to the legs, not by arctangent: (0, 0)
// to (3, -1) gives 90 * 3 / 4 = 67.5, cut to 67. Equal points give 0.
int16_t CRedElement::GetDragAngle(Point3D from, Point3D to) {
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
        !std::isfinite(to.y))
        return 0;
    const double dx = std::fabs(to.x - from.x);
    const double dy = std::fabs(to.y - from.y);
    auto share = [&](double leg) {
        // Huge legs can overflow here; a share that is not finite counts as 0.
        const double part = 90 * leg / (dx + dy);
        return std::isfinite(part) ? static_cast<int>(std::trunc(std::fmin(part, 90.0))) : 0;
    };
    int angle;
    if (to.x == from.x)
        angle = to.y > from.y ? 180 : 0;
    else if (to.y == from.y)
        angle = to.x > from.x ? 90 : 270;
    else if (to.x > from.x)
        angle = to.y < from.y ? share(dx) : 90 + share(dy);
    else
        angle = to.y > from.y ? 180 + share(dx) : 270 + share(dy);
    while (angle < 0)
        angle += 360;
    // 270 plus a full share of 90 gives 360, which must become 0.
    while (angle > 359)
        angle -= 360;
    return static_cast<int16_t>(angle);
}
