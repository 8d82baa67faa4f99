// A view of pixel rows in GDI's own memory layout: rows padded to 4 bytes, bottom-up unless the
// bitmap says top-down, 1, 4, 8, 16, 24 or 32 bits per pixel. Pixel values are what the rows
// hold: colour-table indexes up to 8 bits, 5-5-5 or masked 16-bit values, and 0xRRGGBB for 24
// and 32 bits. Raster operations work on these values, so they are exact on every depth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

struct PixelSurface {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0; // rows, always positive
    int bitCount = 0;
    int stride = 0; // bytes per row
    bool topDown = false;
    const RGBQUAD* colors = nullptr; // colour table for 1 to 8 bits
    int colorCount = 0;
    DWORD masks[3] = {0, 0, 0}; // red, green and blue masks of BI_BITFIELDS at 16 and 32 bits
    bool bitfields = false;

    bool Valid() const { return bits != nullptr && width > 0 && height > 0; }
    // Row y counted from the top.
    uint8_t* Row(int y) const {
        const int stored = topDown ? y : height - 1 - y;
        return bits + static_cast<ptrdiff_t>(stored) * stride;
    }
};

// Bytes per row of a bitmap: rows padded to a multiple of 4 bytes; 0 when it would not fit.
int64_t DibStride(int64_t width, int bitCount);
bool IsDibBitCount(int bitCount);

uint32_t ReadPixel(const PixelSurface& s, int x, int y);
void WritePixel(const PixelSurface& s, int x, int y, uint32_t value);

// The pixel value a colour takes on this surface (the nearest table entry up to 8 bits), and the
// colour a pixel value shows.
uint32_t ColorToPixel(const PixelSurface& s, COLORREF color);
COLORREF PixelToColor(const PixelSurface& s, uint32_t value);
// The bits of a pixel value that raster operations change (the fourth byte of a 32-bit pixel is
// kept as it is).
uint32_t PixelValueMask(const PixelSurface& s);
// Index of the table entry nearest to a colour.
int NearestColorIndex(const RGBQUAD* colors, int count, COLORREF color);
