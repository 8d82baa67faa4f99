// A vertex added to an element's path: into the nearest segment or at one end of the main path.
#include "element/CRedElement.h"
#include "element/Geometry.h"

#include <new>

namespace {

constexpr double kNoSegment = 1e13;
constexpr int kNotFound = -1;

// Where the point goes on the main path of pointCount points, or kNotFound: the first strictly
// nearest segment; on an open path the first segment puts it before point 0 and the last one
// after the last point.
int NearestSegmentSlot(const CRedElement& e, const Point3D& p) {
    const int count = static_cast<int>(e.PointCount);
    const bool closed = e.Alternative != 0;
    const bool rings = e.CutoutCount > 0 && e.Points.size() > size_t(count);
    double best = kNoSegment;
    int bestIndex = kNotFound;
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const Point3D& a = e.Points[size_t(i)];
        const Point3D& b = i + 1 < count ? e.Points[size_t(i + 1)]
                           : rings       ? e.Points[size_t(count)]
                                         : e.Points[0];
        const double d = DistancePointSegment(p.x, p.y, a.x, a.y, b.x, b.y);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    if (bestIndex == kNotFound)
        return kNotFound;
    if (!closed && bestIndex == 0)
        return 0;
    if (!closed && bestIndex == count - 2)
        return count;
    return bestIndex + 1;
}

} // namespace

// The device context is the editor's; the editor restores its view and draws the element again
// itself.
int CRedElement::InsertPolylinePoint(HDC /*hdc*/, int position, Point3D point) {
    if (Points.size() != size_t(GetPointCount()) || PointCount > Points.size())
        return 1;
    try {
        Points.reserve(Points.size() + 2);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int count = static_cast<int>(PointCount);
    int slot = kNotFound;
    switch (position) {
    case 0:
        slot = count > 0 ? NearestSegmentSlot(*this, point) : kNotFound;
        break;
    case 1:
        slot = 0;
        break;
    case 2:
        slot = count;
        break;
    default:
        break;
    }
    if (slot == kNotFound)
        return 1;
    Points.insert(Points.begin() + slot, point);
    ++PointCount;
    Box[0] = point;
    Box[1] = point;
    return 1;
}
