// The one place where figures become pixels: a coverage mask is written into a bitmap in the
// bitmap's own format. GDI figures go through a binary raster operation on pixel values; the
// Direct2D stand-in blends antialiased coverage with an opacity.
#pragma once

#include <cstdint>

#include "platform/gdi/CoverageMask.h"
#include "platform/gdi/PixelSurface.h"

// The colour source of a figure, as pixel values of the target. A pattern (hatch brushes) is 8
// rows of 8 bits, bit 7 for x % 8 == 0: set bits take `fore`, clear bits `back`, or are left
// alone when the background is transparent. A styled pen's paint (`gapsBack`) chooses by
// coverage instead: full coverage takes `fore`, the gaps' kGapCoverage takes `back`.
struct Paint {
    uint32_t fore = 0;
    uint32_t back = 0;
    const uint8_t* pattern = nullptr;
    bool backTransparent = false;
    bool gapsBack = false;
    int originX = 0; // the brush origin: where the pattern's first row and column lie
    int originY = 0;
};

// The row (or column) of the pattern at a device coordinate.
inline unsigned PatternPhase(int64_t v, int origin) {
    return (static_cast<unsigned>(v) - static_cast<unsigned>(origin)) & 7u;
}

// Writes the paint through the raster operation wherever the mask covers, inside the mask's
// box, leaving out what `exclude` covers (the outline drawn after a fill).
void CompositeMask(const PixelSurface& target, const CoverageMask& mask,
                   const CoverageMask* exclude, const Paint& paint, int rop2);

// Blends a colour into the target by coverage × opacity (0 to 1): the antialiased path.
void BlendMask(const PixelSurface& target, const CoverageMask& mask, COLORREF color,
               double opacity);
