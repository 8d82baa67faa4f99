// Rings stored one after the other with a point count per ring: the checks the poly-polygon
// drawers make before they read any point. The drawers are members of CRedElement
// (DrawPolyPolygon, FillPolyPolygon and FillPolyPolygonGdi in PolyPolygonFill.cpp).
#pragma once

#include <cstdint>

class CRedElement;
class ElementPage;
struct Point3D;

// The number of points the rings hold: -1 when the counts cannot be read (a null array, no
// rings, a negative count), else their sum.
int64_t RingPointTotal(const int* ringCounts, int ringCount);

// Where the glyph fills put an outline point of the element's text: relative to its text
// position, turned with the element, then mapped to the device (or flipped for the host).
void PlaceGlyphPoint(const CRedElement& e, ElementPage* page, Point3D& p);
