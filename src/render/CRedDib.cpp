#include "render/CRedDib.h"

#include <cstring>
#include <memory>
#include <new>

#include "render/PackedDib.h"

namespace {

// 75 dots per inch.
constexpr LONG kPelsPerMeter = 2953;

int32_t Clamp(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

int32_t Cut(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) {
        return 0;
    }
    return static_cast<int32_t>(v);
}

} // namespace

CRedDib::CRedDib(int32_t width, int32_t height, int16_t bitCount) {
    m_BitCount = bitCount;
    const int64_t stride =
        bitCount > 0 && width > 0 ? ((int64_t{width} * bitCount + 31) / 32) * 4 : 0;
    const DWORD colorCount = bitCount > 0 && bitCount <= 8 ? (1u << bitCount) : 0u;

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * height);
    header.biXPelsPerMeter = kPelsPerMeter;
    header.biYPelsPerMeter = kPelsPerMeter;
    header.biClrUsed = colorCount;
    header.biClrImportant = 0;

    const size_t blockSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockSize]);
    if (!block) {
        return;
    }
    std::memset(block.get(), 0, blockSize);
    std::memcpy(block.get(), &header, sizeof(header));
    m_Width = width;
    m_Height = height;
    const int tableEntries = StandardColorTable(bitCount, m_Palette, 256);
    std::memcpy(block.get() + sizeof(BITMAPINFOHEADER), m_Palette,
                static_cast<size_t>(tableEntries) * sizeof(RGBQUAD));

    m_Stride = static_cast<int32_t>(stride > INT32_MAX ? 0 : stride);
    m_hMemDC = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    m_hBitmap = CreateDIBSection(m_hMemDC, reinterpret_cast<const BITMAPINFO*>(block.get()),
                                 DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pBits = static_cast<BYTE*>(bits);
    block.reset();

    if (m_hBitmap != nullptr && m_pBits != nullptr && m_hMemDC != nullptr) {
        m_hOldBitmap = static_cast<HBITMAP>(SelectObject(m_hMemDC, m_hBitmap));
        return;
    }
    if (m_hBitmap != nullptr) {
        DeleteObject(m_hBitmap);
    }
    if (m_hMemDC != nullptr) {
        DeleteDC(m_hMemDC);
    }
    m_hMemDC = nullptr;
    m_hBitmap = nullptr;
    m_pBits = nullptr;
}

CRedDib::~CRedDib() {
    if (m_hOldBitmap != nullptr && m_hMemDC != nullptr) {
        SelectObject(m_hMemDC, m_hOldBitmap);
    }
    if (m_hMemDC != nullptr) {
        DeleteDC(m_hMemDC);
    }
    if (m_hBitmap != nullptr) {
        DeleteObject(m_hBitmap);
    }
}

BOOL CopyDcToDib(CRedDib* dib, HDC hdcSource, const Point3D box[2]) {
    if (dib == nullptr || dib->m_hMemDC == nullptr || box == nullptr) {
        return FALSE;
    }
    const int32_t x0 = Cut(box[0].x);
    const int32_t y0 = Cut(box[0].y);
    const int32_t x1 = Cut(box[1].x);
    const int32_t y1 = Cut(box[1].y);
    return BitBlt(dib->m_hMemDC, 0, 0, Clamp(int64_t{x1} - x0), Clamp(int64_t{y1} - y0), hdcSource,
                  x0, y0, SRCCOPY);
}

BOOL PaintDib(CRedDib* dib, HDC hdcTarget, int32_t offsetX, int32_t offsetY, const Point3D box[2]) {
    if (dib == nullptr || dib->m_hMemDC == nullptr || box == nullptr) {
        return FALSE;
    }
    const int32_t x0 = Cut(box[0].x);
    const int32_t y0 = Cut(box[0].y);
    const int32_t x1 = Cut(box[1].x);
    const int32_t y1 = Cut(box[1].y);
    return BitBlt(hdcTarget, x0, y0, Clamp(int64_t{x1} - x0), Clamp(int64_t{y1} - y0),
                  dib->m_hMemDC, Clamp(int64_t{offsetX} + x0), Clamp(int64_t{offsetY} + y0),
                  SRCCOPY);
}
