// A point of an element's geometry: every path point, box corner, label anchor and offset. z
// carries a value only on pages with depth. Stored verbatim (three little-endian doubles) in the
// binary markup file, so its size is fixed.
#pragma once

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
static_assert(sizeof(Point3D) == 24, "Point3D is stored as three doubles");
