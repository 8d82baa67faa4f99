// The one place where figures become pixels: a coverage mask is written into a bitmap in the
// bitmap's own format. GDI figures go through a binary raster operation on pixel values; the
// Direct2D stand-in blends antialiased coverage with an opacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    // Calls use(write) once, write(y, x0, x1) writing one run: the target's format and the
    // operation are settled once for all the runs `use` writes.
    template <class Use> void WithWriter(Use use) const;

private:
    enum class Mode { Copy24, Rop24, Pixel32, Any };

    const PixelSurface& m_Target;
    RopMasks m_Rop;
    uint32_t m_Keep = 0;
    Mode m_Mode = Mode::Any;
    uint8_t m_And[3] = {};
    uint8_t m_Sixteen[48] = {}; // sixteen 24-bit pixels of the value a copy writes
};

// Sixteen 24-bit pixels of one value, the pattern Fill24 copies.
inline void Repeat24(uint32_t value, uint8_t (&sixteen)[48]) {
    for (int i = 0; i < 48; ++i) {
        sixteen[i] = static_cast<uint8_t>(value >> (8 * (i % 3)));
    }
}

// The 24-bit pixels [p, end) set to the pixel of `sixteen`: sixteen pixels (three whole vector
// stores) at a time, then four. Every pixel takes the same bytes, so the last block may end at
// the run's end over pixels already written.
__attribute__((always_inline)) inline void Fill24(uint8_t* p, uint8_t* const end,
                                                  const uint8_t (&sixteen)[48]) {
    const ptrdiff_t bytes = end - p;
    if (bytes >= 48) {
        for (; end - p > 48; p += 48) {
            std::memcpy(p, sixteen, 48);
        }
        std::memcpy(end - 48, sixteen, 48);
    } else if (bytes >= 12) {
        for (; end - p > 12; p += 12) {
            std::memcpy(p, sixteen, 12);
        }
        std::memcpy(end - 12, sixteen, 12);
    } else {
        for (; p < end; p += 3) {
            std::memcpy(p, sixteen, 3);
        }
    }
}

template <class Use> void SolidFill::WithWriter(Use use) const {
    const PixelSurface& t = m_Target;
    switch (m_Mode) {
    case Mode::Copy24:
        use([this, &t](int y, int x0, int x1) {
            uint8_t* const row = t.Row(y);
            Fill24(row + 3 * static_cast<ptrdiff_t>(x0), row + 3 * static_cast<ptrdiff_t>(x1),
                   m_Sixteen);
        });
        break;
    case Mode::Rop24:
        use([this, &t](int y, int x0, int x1) {
            uint8_t* p = t.Row(y) + 3 * static_cast<ptrdiff_t>(x0);
            for (int x = x0; x < x1; ++x, p += 3) {
                p[0] = static_cast<uint8_t>((p[0] & m_And[0]) ^ m_Sixteen[0]);
                p[1] = static_cast<uint8_t>((p[1] & m_And[1]) ^ m_Sixteen[1]);
                p[2] = static_cast<uint8_t>((p[2] & m_And[2]) ^ m_Sixteen[2]);
            }
        });
        break;
    case Mode::Pixel32:
        use([this, &t](int y, int x0, int x1) {
            uint8_t* p = t.Row(y) + 4 * static_cast<ptrdiff_t>(x0);
            for (int x = x0; x < x1; ++x, p += 4) {
                uint32_t v;
                std::memcpy(&v, p, 4);
                v = (v & m_Keep) | (m_Rop.Apply(v) & ~m_Keep);
                std::memcpy(p, &v, 4);
            }
        });
        break;
    case Mode::Any:
        use([this, &t](int y, int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t v = ReadPixel(t, x, y);
                WritePixel(t, x, y, (v & m_Keep) | (m_Rop.Apply(v) & ~m_Keep));
            }
        });
        break;
    }
}

inline void SolidFill::Runs(int y, const int* runs, size_t count) const {
    WithWriter([&](auto write) {
        for (size_t i = 0; i + 1 < count; i += 2) {
            write(y, runs[i], runs[i + 1]);
        }
    });
}

// Writes the paint through the raster operation wherever the mask covers, inside the mask's
// box, leaving out what `exclude` covers (the outline drawn after a fill).
void CompositeMask(const PixelSurface& target, const CoverageMask& mask,
                   const CoverageMask* exclude, const Paint& paint, int rop2);

// Blends a colour into the target by coverage × opacity (0 to 1): the antialiased path.
void BlendMask(const PixelSurface& target, const CoverageMask& mask, COLORREF color,
               double opacity);
