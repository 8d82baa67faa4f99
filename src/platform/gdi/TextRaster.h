// Text into pixels: the glyph outlines of one line are filled aliased into the target's coverage
// mask and written in the text colour, as GDI's non-antialiased text, whatever the raster
// operation.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gdi/TextFont.h"

class GdiDc;

struct TextPlacement {
    double x = 0.0; // the reference point, logical units
    double y = 0.0;
    // Where the line's baseline starts, from the reference point along and across the baseline
    // (before the font's turn): across is positive downward.
    double along = 0.0;
    double across = 0.0;
};

struct TextPaint {
    bool glyphs = true;                          // false: only the prefix marks
    bool opaque = false;                         // fill the cell with the background colour first
    const std::vector<size_t>* marked = nullptr; // characters underlined by prefixes
    const RECT* clip = nullptr;                  // logical rectangle, null for none
    const INT* advances = nullptr; // logical advance of each character, null for the font's
};

// The width of a line in whole logical units.
int TextWidth(const FontInstance& font, const char16_t* text, size_t count);

// Paints one line; false when the context's bitmap cannot be had.
bool PaintTextLine(GdiDc& dc, const FontInstance& font, const TextPlacement& at,
                   const char16_t* text, size_t count, const TextPaint& paint);
