// Ellipses whose axes run along the device's: the curve through the pixel centres of a box's
// edges, rasterised here rather than by cairo so that every row and column comes out symmetric
// about the centre (one quadrant is computed and mirrored) and the fill stays inside the outline.
#pragma once

#include "platform/gdi/CoverageMask.h"

// A box of pixel centres, edges included: the curve touches the left, top, right and bottom
// ones. l + r and t + b are whole numbers (the box is whole, or shrunk alike on both sides).
struct EllipseBox {
    double l = 0.0;
    double t = 0.0;
    double r = 0.0;
    double b = 0.0;
};

// The one-pixel outline, lit as a cosmetic pen lights the curve: one pixel a column where the
// curve is flatter than 45 degrees and one a row where it is steeper, the nearest to the curve,
// a tie going outward. A box one pixel wide or high is a line and lit whole.
void EllipseOutline(CoverageMask& mask, const EllipseBox& box);

// The pixels whose centres lie strictly inside the curve.
void EllipseInterior(CoverageMask& mask, const EllipseBox& box);
