// A memory context holding a DIB section, for the drawing tests, benchmarks and fuzz targets
// (all inline: those link no test support library).
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

class GdiTestBitmap {
public:
    GdiTestBitmap(int width, int height, int bitCount, bool topDown = false,
                  std::vector<RGBQUAD> table = {})
        : m_Width(width), m_Height(height) {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = topDown ? -height : height;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(bitCount);
        h->biCompression = BI_RGB;
        if (bitCount <= 8) {
            if (table.empty()) {
                // Black, white, then primaries: enough for the tests' colours.
                table = {{0, 0, 0, 0},   {255, 255, 255, 0}, {0, 0, 255, 0},
                         {0, 255, 0, 0}, {255, 0, 0, 0},     {128, 128, 128, 0}};
            }
            table.resize(size_t{1} << bitCount, RGBQUAD{0, 0, 0, 0});
            h->biClrUsed = static_cast<DWORD>(table.size());
            std::copy(table.begin(), table.end(),
                      reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER)));
        }
        m_Dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_Bitmap = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()),
                                    DIB_RGB_COLORS, &bits, nullptr, 0);
        m_Bits = static_cast<BYTE*>(bits);
        m_Old = SelectObject(m_Dc, m_Bitmap);
    }
    ~GdiTestBitmap() {
        SelectObject(m_Dc, m_Old);
        DeleteDC(m_Dc);
        DeleteObject(m_Bitmap);
    }
    GdiTestBitmap(const GdiTestBitmap&) = delete;
    GdiTestBitmap& operator=(const GdiTestBitmap&) = delete;

    HDC Dc() const { return m_Dc; }
    HBITMAP Bitmap() const { return m_Bitmap; }
    BYTE* Bits() const { return m_Bits; }
    COLORREF At(int x, int y) const { return GetPixel(m_Dc, x, y); }
    void Fill(COLORREF color) const {
        HBRUSH brush = CreateSolidBrush(color);
        const RECT all{0, 0, m_Width, m_Height};
        FillRect(m_Dc, &all, brush);
        DeleteObject(brush);
    }
    // The picture as rows of characters: '#' where the pixel is `ink`, '.' elsewhere.
    std::string Picture(COLORREF ink) const {
        std::string out;
        for (int y = 0; y < m_Height; ++y) {
            for (int x = 0; x < m_Width; ++x) {
                out += At(x, y) == ink ? '#' : '.';
            }
            out += '\n';
        }
        return out;
    }

private:
    int m_Width;
    int m_Height;
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
    BYTE* m_Bits = nullptr;
};
