// A point of an element's geometry: every path point, box corner, label anchor and offset. z
// carries a value only on pages with depth. Stored verbatim (three little-endian doubles) in the
// binary markup file, so its size is fixed.
#pragma once

#include <cmath>
#include <utility>

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
static_assert(sizeof(Point3D) == 24, "Point3D is stored as three doubles");

// A point that is a number on every axis: what neither infinity nor NaN spoils.
inline bool IsFinite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The two corners of a box as minimum and maximum in x and y, whichever way a mapping or the
// user turned them; z stays with its corner.
inline void NormaliseBox(Point3D box[2]) {
    if (box[1].x < box[0].x)
        std::swap(box[0].x, box[1].x);
    if (box[1].y < box[0].y)
        std::swap(box[0].y, box[1].y);
}
