// The filled figures of markers and check marks, computed from the element's box: diamond,
// triangle, star, plus, check and cross. They scale with the box width; only the diamond and
// the triangle follow its height. The circle marker is drawn as a circle and has no list here.
#pragma once

#include "shared/Point3D.h"

#include <cstdint>

constexpr int kMaxMarkFigurePoints = 13;

// Writes the figure of a marker (Alternative `figure`) or of a check mark (SubType `figure`)
// into out and returns its point count; 0 for a figure that has none. z is 0.
int BuildMarkFigure(int16_t type, int16_t figure, const Point3D box[2],
                    Point3D (&out)[kMaxMarkFigurePoints]);
