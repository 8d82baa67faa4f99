// The one place where figures become pixels: a coverage mask is written into a bitmap in the
// bitmap's own format. GDI figures go through a binary raster operation on pixel values; the
// Direct2D stand-in blends antialiased coverage with an opacity.
#pragma once

#include <cstdint>

#include "platform/gdi/CoverageMask.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/RasterOps.h"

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

// One pixel value written through a raster operation over runs of pixels: a solid paint where a
// figure covers, from a mask or straight from the runs of a rasteriser.
class SolidFill {
public:
    SolidFill(const PixelSurface& target, uint32_t pixel, int rop2);
    // Runs [runs[2i], runs[2i + 1]) of row y, `count` ints in all, inside the target.
    void Runs(int y, const int* runs, size_t count) const;
    void Run(int y, int x0, int x1) const;

private:
    enum class Mode { Copy24, Rop24, Pixel32, Any };
    void Copy24(uint8_t* p, uint8_t* end) const;

    const PixelSurface& m_Target;
    RopMasks m_Rop;
    uint32_t m_Keep = 0;
    Mode m_Mode = Mode::Any;
    uint8_t m_And[3] = {};
    uint8_t m_Sixteen[48] = {}; // sixteen 24-bit pixels of the value a copy writes
};

// Writes the paint through the raster operation wherever the mask covers, inside the mask's
// box, leaving out what `exclude` covers (the outline drawn after a fill).
void CompositeMask(const PixelSurface& target, const CoverageMask& mask,
                   const CoverageMask* exclude, const Paint& paint, int rop2);

// Blends a colour into the target by coverage × opacity (0 to 1): the antialiased path.
void BlendMask(const PixelSurface& target, const CoverageMask& mask, COLORREF color,
               double opacity);
