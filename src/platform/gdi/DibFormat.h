// Reading the BITMAPINFO that callers pass with DIB pixels: size, depth, compression, masks and
// colour table, checked before any pixel is touched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/PixelSurface.h"

struct GdiPalette;

struct DibFormat {
    int width = 0;
    int height = 0; // signed: negative for top-down rows
    int bitCount = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> colors;
    int64_t stride = 0;
    int64_t imageBytes = 0; // stride × rows
    int Rows() const { return height < 0 ? -height : height; }
};

// The largest header size accepted (the fifth header version).
constexpr DWORD kMaxDibHeaderSize = 124;

// False for a header GDI would refuse: a size below 40 bytes, a depth other than 1, 4, 8, 16,
// 24 or 32, compression other than BI_RGB or BI_BITFIELDS at 16 and 32 bits, a zero or
// unrepresentable size. The colour table has the header's count of entries, at most 2^depth;
// DIB_PAL_COLORS entries are indexes into `palette`.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, const GdiPalette* palette, DibFormat& out);

// A view of DIB pixels in the format (the caller vouches for the size of the block).
PixelSurface DibSurface(const DibFormat& format, const void* bits);
