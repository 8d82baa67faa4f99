// How Direct2D figures become pixels: a path is rasterised antialiased by cairo into the coverage
// mask of the bound context's bitmap, and the drawing stand-in's compositor blends the brush
// colour into the bitmap by coverage x opacity, in the bitmap's own format.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dPath.h"

struct PixelSurface;
class BitmapTarget;
class D2dStrokeStyle;

// The pixels of one bound context for the time of one figure.
struct D2dCanvas {
    BitmapTarget* raster = nullptr;
    const PixelSurface* pixels = nullptr;
    RECT area{};    // the bound rectangle cut to the bitmap, device pixels
    POINT origin{}; // the bound rectangle's top-left: the target's (0, 0)
    D2D1_MATRIX_3X2_F transform{1, 0, 0, 1, 0, 0};
};

// False when the context is gone or has no pixels (a screen or recorder context).
bool OpenCanvas(HDC hdc, const RECT& bound, D2dCanvas& canvas);

struct D2dStroke {
    double width = 1.0;
    const D2dStrokeStyle* style = nullptr; // null: flat caps, miter joins, limit 10, solid
};

// Fills the filled figures of the path (stroke null) or strokes all of them, in the colour at
// the opacity.
void PaintPath(D2dCanvas& canvas, const D2dPath& path, const D2dStroke* stroke, COLORREF color,
               double opacity);
// Sets the whole area to the colour, whatever the transform.
void ClearArea(D2dCanvas& canvas, COLORREF color);
