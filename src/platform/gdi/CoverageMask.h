// The coverage of one figure: an 8-bit mask the size of the target bitmap, written by cairo
// (aliased for GDI, antialiased for Direct2D) or by the one-pixel line stepper, and read by the
// compositor. Only the box of the current figure is cleared and read, so a small figure on a
// large bitmap costs what the figure covers. The rows are stored turned round so that the box's
// first rows are near the store's first: figure after figure the same few rows of memory are
// written and read while they are still in the cache, wherever the figures lie on the bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <cairo.h>

class ClipRegion;

struct MaskBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; // exclusive
    int y1 = 0; // exclusive
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Coverage the compositor paints with the background colour: the gaps of a styled pen drawn in
// OPAQUE mode. Full coverage (0xFF) takes the pen colour.
constexpr uint8_t kGapCoverage = 0x80;

// The on and off lengths of a dashed one-pixel line, in pixels; empty for a solid line. The
// gaps get `gap` coverage (0 leaves them alone: TRANSPARENT mode).
struct DashPattern {
    const int* lengths = nullptr;
    int count = 0;
    int total = 0;
    uint8_t gap = 0;
    bool On(int64_t position) const;
};

class CoverageMask {
public:
    CoverageMask() = default;
    ~CoverageMask();
    CoverageMask(const CoverageMask&) = delete;
    CoverageMask& operator=(const CoverageMask&) = delete;

    // Sizes the mask for a target of this size; false when it cannot be allocated.
    bool Fit(int width, int height);
    // Starts a figure that stays inside the box (clipped to the mask); clears the previous one.
    void Begin(MaskBox box);
    const MaskBox& Box() const { return m_Box; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    const uint8_t* Row(int y) const { return m_Data.data() + Stored(y) * m_Stride; }
    uint8_t* Row(int y) { return m_Data.data() + Stored(y) * m_Stride; }

    // A cairo context on the mask, clipped to the figure's box, with an empty path, identity
    // matrix and opaque source; null when cairo cannot be had.
    cairo_t* Cairo(bool antialias);

    // One-pixel line from (x0, y0) towards (x1, y1) with its last pixel left out, lit by grid
    // intersection quantization (one pixel per column or row; a tie lights the left or the upper
    // pixel, whichever way the line runs); a dash pattern continues from and advances `phase`.
    void ThinLine(int x0, int y0, int x1, int y1, const DashPattern* dash, int64_t& phase);
    void SetPixel(int x, int y) {
        if (x >= m_Box.x0 && x < m_Box.x1 && y >= m_Box.y0 && y < m_Box.y1) {
            Row(y)[x] = 0xFF;
        }
    }

    // Clears what lies outside the region, inside the figure's box.
    void ClipTo(const ClipRegion& region);

private:
    void Release();
    // Where row y (0 to the height) is kept: turned round by m_Turn.
    size_t Stored(int y) const {
        const int r = y - m_Turn;
        return static_cast<size_t>(r < 0 ? r + m_Height : r);
    }

    std::vector<uint8_t> m_Data;
    int m_Width = 0;
    int m_Height = 0;
    int m_Stride = 0;
    MaskBox m_Box;
    cairo_surface_t* m_Surface = nullptr;
    cairo_t* m_Cairo = nullptr;
    int m_Turn = 0;   // the row kept first: at or a little above the box's first row
    int m_Offset = 0; // the turn the surface's device offset is set for
};
