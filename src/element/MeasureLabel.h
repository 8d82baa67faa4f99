// The label text of a measured length: what a dimension line measures between its two points,
// and how a measured value reads in its label.
#pragma once

#include "shared/Point3D.h"

#include <cstdint>
#include <string>

// The length a dimension line of the sub-type measures between its two points: the plane
// distance for an aligned one, the x or y distance for a horizontal or vertical one; on a page
// with depth the distance in space for every sub-type.
double DimensionLength(int16_t subType, Point3D first, Point3D second, bool hasDepth);

// A measured value as its label: the value times scale with precision decimals (held to 0 to
// 20), a blank and the unit name (none when null).
std::u16string FormatMeasureLabel(double value, double scale, int precision,
                                  const char16_t* unitName);
