// A bitmap behind an HBITMAP: a DIB section or a device-dependent bitmap, both holding their
// pixels in GDI's own memory layout (a device-dependent bitmap is kept top-down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PixelSurface.h"

class GdiBitmap : public GdiObject {
public:
    static constexpr GdiKind kKind = GdiKind::Bitmap;

    struct Format {
        int width = 0;
        int height = 0; // negative: top-down rows
        int bitCount = 0;
        DWORD compression = BI_RGB;
        DWORD masks[3] = {0, 0, 0};
        std::vector<RGBQUAD> colors;
        bool dibSection = false;
        bool monochrome = false; // a one-bit device-dependent bitmap (text and background colours)
        LONG xPelsPerMeter = 0;
        LONG yPelsPerMeter = 0;
        DWORD clrUsed = 0;
    };

    // Null when the format is not one GDI makes or the pixels cannot be allocated. The pixels
    // start zero.
    static std::unique_ptr<GdiBitmap> Create(const Format& format);

    GdiBitmap() : GdiObject(kKind) {}

    PixelSurface Surface() const;
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int BitCount() const { return m_BitCount; }
    int Stride() const { return m_Stride; }
    bool TopDown() const { return m_TopDown; }
    bool IsDibSection() const { return m_DibSection; }
    bool IsMonochrome() const { return m_Monochrome; }
    uint8_t* Bits() const { return m_Bits.get(); }
    size_t ByteSize() const { return m_ByteSize; }
    const std::vector<RGBQUAD>& Colors() const { return m_Colors; }
    std::vector<RGBQUAD>& Colors() { return m_Colors; }
    DWORD Compression() const { return m_Compression; }
    const DWORD* Masks() const { return m_Masks; }

    BITMAP BitmapRecord() const;
    DIBSECTION DibSectionRecord() const;

    // The device context this bitmap is selected into (0 for none): a bitmap is in one at most.
    uint32_t m_SelectedInto = 0;

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_BitCount = 0;
    int m_Stride = 0;
    bool m_TopDown = true;
    bool m_DibSection = false;
    bool m_Monochrome = false;
    DWORD m_Compression = BI_RGB;
    DWORD m_Masks[3] = {0, 0, 0};
    LONG m_XPelsPerMeter = 0;
    LONG m_YPelsPerMeter = 0;
    DWORD m_ClrUsed = 0;
    std::vector<RGBQUAD> m_Colors;
    std::unique_ptr<uint8_t[]> m_Bits;
    size_t m_ByteSize = 0;
};
