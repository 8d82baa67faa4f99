// Rings stored one after the other with a point count per ring: the checks the poly-polygon
// drawers make before they read any point. The drawers are members of CRedElement
// (DrawPolyPolygon, FillPolyPolygon and FillPolyPolygonGdi in PolyPolygonFill.cpp).
#pragma once

#include <cstdint>

// The number of points the rings hold: -1 when the counts cannot be read (a null array, no
// rings, a negative count), else their sum.
int64_t RingPointTotal(const int* ringCounts, int ringCount);
