// An off-screen bitmap: a DIB section of a given size and depth, selected for its whole life
// into a memory device context of its own, so that it can be drawn into with GDI and its pixels
// read directly. Pixel (x, y) from the top-left corner starts at
// m_pBits + (m_Height - 1 - y) * m_Stride + x * bytes per pixel (the rows are bottom-up).
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "shared/Point3D.h"

class CRedDib {
public:
    // Bit counts 1, 4, 8, 24 and 32 are used. When the section cannot be made the object still
    // exists, without context, section or pixels.
    CRedDib(int32_t width, int32_t height, int16_t bitCount);
    virtual ~CRedDib();
    CRedDib(const CRedDib&) = delete;
    CRedDib& operator=(const CRedDib&) = delete;

    int32_t m_BitCount = 0;
    RGBQUAD m_Palette[256] = {};
    HDC m_hMemDC = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Stride = 0;
    BYTE* m_pBits = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HBITMAP m_hOldBitmap = nullptr;
};

// Copies the (x1 - x0) × (y1 - y0) pixels at (x0, y0) of the source context to (0, 0) of the
// bitmap; box corners are cut toward zero. Returns the BitBlt result (FALSE for a bitmap that
// was not made).
BOOL CopyDcToDib(CRedDib* dib, HDC hdcSource, const Point3D box[2]);
// The reverse copy: the pixels at (offsetX + x0, offsetY + y0) of the bitmap go to (x0, y0) of
// the target context.
BOOL PaintDib(CRedDib* dib, HDC hdcTarget, int32_t offsetX, int32_t offsetY, const Point3D box[2]);
