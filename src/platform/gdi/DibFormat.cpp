#include "platform/gdi/DibFormat.h"

#include <cstring>

#include "platform/gdi/GdiObject.h"

bool ReadDibFormat(const BITMAPINFO* info, UINT usage, const GdiPalette* palette, DibFormat& out) {
    if (info == nullptr) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > kMaxDibHeaderSize) {
        return false;
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        !IsDibBitCount(h.biBitCount)) {
        return false;
    }
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(bitfields && (h.biBitCount == 16 || h.biBitCount == 32))) {
        return false;
    }
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) {
        return false;
    }
    out = DibFormat{};
    out.width = h.biWidth;
    out.height = h.biHeight;
    out.bitCount = h.biBitCount;
    out.compression = h.biCompression;
    out.stride = DibStride(h.biWidth, h.biBitCount);
    const int64_t rows = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    if (out.stride == 0 || out.stride > INT32_MAX || rows > (int64_t{1} << 40) / out.stride) {
        return false;
    }
    out.imageBytes = out.stride * rows;
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (bitfields) {
        // The three masks follow a 40-byte header; later header versions carry them inside.
        const uint8_t* masks =
            h.biSize == sizeof(BITMAPINFOHEADER)
                ? table
                : reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
        std::memcpy(out.masks, masks, sizeof(out.masks));
        if (h.biSize == sizeof(BITMAPINFOHEADER)) {
            table += sizeof(out.masks);
        }
    }
    if (h.biBitCount <= 8) {
        const DWORD max = 1u << h.biBitCount;
        const DWORD count = (h.biClrUsed == 0 || h.biClrUsed > max) ? max : h.biClrUsed;
        out.colors.resize(count);
        if (usage == DIB_RGB_COLORS) {
            std::memcpy(out.colors.data(), table, count * sizeof(RGBQUAD));
        } else {
            for (DWORD i = 0; i < count; ++i) {
                uint16_t index;
                std::memcpy(&index, table + 2 * i, sizeof(index));
                if (palette != nullptr && index < palette->m_Entries.size()) {
                    const PALETTEENTRY& e = palette->m_Entries[index];
                    out.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                }
            }
        }
    }
    return true;
}

PixelSurface DibSurface(const DibFormat& format, const void* bits) {
    PixelSurface s;
    s.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    s.width = format.width;
    s.height = format.Rows();
    s.bitCount = format.bitCount;
    s.stride = static_cast<int>(format.stride);
    s.topDown = format.height < 0;
    s.colors = format.colors.empty() ? nullptr : format.colors.data();
    s.colorCount = static_cast<int>(format.colors.size());
    s.bitfields = format.compression == BI_BITFIELDS;
    std::memcpy(s.masks, format.masks, sizeof(s.masks));
    return s;
}
