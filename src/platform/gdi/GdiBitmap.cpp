#include "platform/gdi/GdiBitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The largest pixel block made for one bitmap; beyond it creation fails as out of memory.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 30;

} // namespace

std::unique_ptr<GdiBitmap> GdiBitmap::Create(const Format& format) {
    if (format.width <= 0 || format.height == 0 || format.height == INT32_MIN ||
        !IsDibBitCount(format.bitCount)) {
        return nullptr;
    }
    if (format.compression != BI_RGB &&
        !(format.compression == BI_BITFIELDS && (format.bitCount == 16 || format.bitCount == 32))) {
        return nullptr;
    }
    const int64_t height = format.height < 0 ? -int64_t{format.height} : format.height;
    const int64_t stride = DibStride(format.width, format.bitCount);
    if (stride == 0 || stride > kMaxBitmapBytes || height > kMaxBitmapBytes / stride) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(stride * height);
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[bytes]);
    if (!bits) {
        return nullptr;
    }
    std::memset(bits.get(), 0, bytes);

    // Without memory the call fails, as GDI's does, instead of throwing to its caller.
    std::unique_ptr<GdiBitmap> bitmap(new (std::nothrow) GdiBitmap());
    if (!bitmap) {
        return nullptr;
    }
    bitmap->m_Width = format.width;
    bitmap->m_Height = static_cast<int>(height);
    bitmap->m_BitCount = format.bitCount;
    bitmap->m_Stride = static_cast<int>(stride);
    bitmap->m_TopDown = format.dibSection ? format.height < 0 : true;
    bitmap->m_DibSection = format.dibSection;
    bitmap->m_Monochrome = format.monochrome;
    bitmap->m_Compression = format.compression;
    if (format.compression == BI_BITFIELDS) {
        std::memcpy(bitmap->m_Masks, format.masks, sizeof(bitmap->m_Masks));
    }
    bitmap->m_XPelsPerMeter = format.xPelsPerMeter;
    bitmap->m_YPelsPerMeter = format.yPelsPerMeter;
    bitmap->m_ClrUsed = format.clrUsed;
    if (format.bitCount <= 8) {
        const size_t entries = size_t{1} << format.bitCount;
        try {
            bitmap->m_Colors = format.colors;
            bitmap->m_Colors.resize(entries, RGBQUAD{0, 0, 0, 0});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    bitmap->m_Bits = std::move(bits);
    bitmap->m_ByteSize = bytes;
    return bitmap;
}

PixelSurface GdiBitmap::Surface() const {
    PixelSurface s;
    s.bits = m_Bits.get();
    s.width = m_Width;
    s.height = m_Height;
    s.bitCount = m_BitCount;
    s.stride = m_Stride;
    s.topDown = m_TopDown;
    s.colors = m_Colors.empty() ? nullptr : m_Colors.data();
    s.colorCount = static_cast<int>(m_Colors.size());
    s.bitfields = m_Compression == BI_BITFIELDS;
    std::memcpy(s.masks, m_Masks, sizeof(s.masks));
    return s;
}

BITMAP GdiBitmap::BitmapRecord() const {
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = m_Width;
    bm.bmHeight = m_Height;
    bm.bmWidthBytes = m_Stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(m_BitCount);
    bm.bmBits = m_DibSection ? m_Bits.get() : nullptr;
    return bm;
}

DIBSECTION GdiBitmap::DibSectionRecord() const {
    DIBSECTION ds{};
    ds.dsBm = BitmapRecord();
    BITMAPINFOHEADER& h = ds.dsBmih;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = m_Width;
    h.biHeight = m_TopDown ? -m_Height : m_Height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(m_BitCount);
    h.biCompression = m_Compression;
    h.biSizeImage = static_cast<DWORD>(m_ByteSize);
    h.biXPelsPerMeter = m_XPelsPerMeter;
    h.biYPelsPerMeter = m_YPelsPerMeter;
    h.biClrUsed = m_ClrUsed;
    if (m_Compression == BI_BITFIELDS) {
        std::memcpy(ds.dsBitfields, m_Masks, sizeof(ds.dsBitfields));
    }
    return ds;
}
