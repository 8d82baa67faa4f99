// Making bitmaps and moving pixels between bitmaps and caller-held DIB rows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/GdiStock.h"

namespace {

// The sixteen colours of the 4-bit table.
constexpr RGBQUAD kVga16[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

const GdiPalette* DcPalette(const GdiDc* dc) {
    return dc == nullptr ? nullptr : GdiHandleTable::Get().FindAs<GdiPalette>(dc->State().palette);
}

// The colour table GetDIBits gives for a depth the bitmap does not have: black and white, the
// sixteen VGA colours, or for 8 bits the context's own palette when one is selected, else the
// VGA colours followed by a 6 × 6 × 6 cube and greys.
std::vector<RGBQUAD> StandardTable(int bitCount, const GdiDc* dc) {
    std::vector<RGBQUAD> table;
    if (bitCount == 1) {
        table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (bitCount == 4) {
        table.assign(std::begin(kVga16), std::end(kVga16));
    } else if (bitCount == 8) {
        const GdiPalette* palette = DcPalette(dc);
        if (palette != nullptr && !palette->m_Entries.empty() &&
            dc->State().palette != StockObjectValue(DEFAULT_PALETTE)) {
            for (const PALETTEENTRY& e : palette->m_Entries) {
                if (table.size() == 256) {
                    break;
                }
                table.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
            }
        } else {
            table.assign(std::begin(kVga16), std::end(kVga16));
            for (int r = 0; r < 6; ++r) {
                for (int g = 0; g < 6; ++g) {
                    for (int b = 0; b < 6; ++b) {
                        table.push_back(RGBQUAD{static_cast<BYTE>(b * 51),
                                                static_cast<BYTE>(g * 51),
                                                static_cast<BYTE>(r * 51), 0});
                    }
                }
            }
            for (int i = 0; table.size() < 256; ++i) {
                const BYTE v = static_cast<BYTE>(8 + i * 8);
                table.push_back(RGBQUAD{v, v, v, 0});
            }
        }
        table.resize(256, RGBQUAD{0, 0, 0, 0});
    }
    return table;
}

// Copies rows between two surfaces of the same width, converting colours; rows are given from
// the top of each surface.
void CopyRows(const PixelSurface& src, int srcTop, const PixelSurface& dst, int dstTop, int rows) {
    const int width = std::min(src.width, dst.width);
    const bool same = src.bitCount == dst.bitCount && src.bitCount > 8 &&
                      src.bitfields == dst.bitfields &&
                      std::memcmp(src.masks, dst.masks, sizeof(src.masks)) == 0;
    for (int k = 0; k < rows; ++k) {
        const int sy = srcTop + k;
        const int dy = dstTop + k;
        if (sy < 0 || sy >= src.height || dy < 0 || dy >= dst.height) {
            continue;
        }
        if (same) {
            std::memcpy(dst.Row(dy), src.Row(sy), static_cast<size_t>(width) * (src.bitCount / 8));
            continue;
        }
        uint32_t lastIn = 0;
        uint32_t lastOut = 0;
        bool have = false;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = ReadPixel(src, x, sy);
            if (!have || v != lastIn) {
                lastIn = v;
                lastOut = ColorToPixel(dst, PixelToColor(src, v));
                have = true;
            }
            WritePixel(dst, x, dy, lastOut);
        }
    }
}

HBITMAP AddBitmap(std::unique_ptr<GdiBitmap> bitmap) {
    return GdiHandle<HBITMAP>(GdiHandleTable::Get().Add(std::move(bitmap)));
}

// The format of a bitmap compatible with a context: the selected bitmap's for a memory context
// (a new one holds a 1 × 1 monochrome bitmap), the screen's 32 bits otherwise.
GdiBitmap::Format CompatibleFormat(const GdiDc& dc, int cx, int cy) {
    GdiBitmap::Format format;
    format.width = cx;
    format.height = cy;
    const GdiBitmap* selected = dc.Type() == DcType::Memory ? dc.SelectedBitmap() : nullptr;
    if (selected != nullptr) {
        format.bitCount = selected->BitCount();
        format.compression = selected->Compression();
        std::memcpy(format.masks, selected->Masks(), sizeof(format.masks));
        format.colors = selected->Colors();
        format.monochrome = selected->BitCount() == 1;
    } else {
        format.bitCount = GdiDc::kScreenBitCount;
    }
    return format;
}

// Writes `lines` DIB scan lines from `start` into a bitmap. Returns the lines written.
int WriteDibLines(GdiBitmap& bitmap, UINT start, UINT lines, const void* bits,
                  const DibFormat& dib) {
    const int rows = dib.Rows();
    if (start >= static_cast<UINT>(rows)) {
        return 0;
    }
    const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(rows) - start));
    PixelSurface src = DibSurface(dib, bits);
    // The caller's block holds only the lines given: view it as that many rows.
    src.height = count;
    const PixelSurface dst = bitmap.Surface();
    for (int k = 0; k < count; ++k) {
        const int scan = static_cast<int>(start) + k; // counted from the bottom when bottom-up
        const int dibTop = dib.height < 0 ? scan : rows - 1 - scan;
        const int srcTop = dib.height < 0 ? k : count - 1 - k;
        CopyRows(src, srcTop, dst, dibTop, 1);
    }
    return count;
}

} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD /*offset*/) {
    if (ppvBits != nullptr) {
        *ppvBits = nullptr;
    }
    const GdiDc* dc = hdc != nullptr ? FindGdiDc(hdc) : nullptr;
    if ((hdc != nullptr && dc == nullptr) || hSection != nullptr) {
        return nullptr;
    }
    DibFormat dib;
    if (!ReadDibFormat(pbmi, usage, DcPalette(dc), dib)) {
        return nullptr;
    }
    GdiBitmap::Format format;
    format.width = dib.width;
    format.height = dib.height;
    format.bitCount = dib.bitCount;
    format.compression = dib.compression;
    std::memcpy(format.masks, dib.masks, sizeof(format.masks));
    format.colors = dib.colors;
    format.dibSection = true;
    format.xPelsPerMeter = pbmi->bmiHeader.biXPelsPerMeter;
    format.yPelsPerMeter = pbmi->bmiHeader.biYPelsPerMeter;
    format.clrUsed = pbmi->bmiHeader.biClrUsed;
    std::unique_ptr<GdiBitmap> bitmap = GdiBitmap::Create(format);
    if (!bitmap) {
        return nullptr;
    }
    uint8_t* bits = bitmap->Bits();
    HBITMAP handle = AddBitmap(std::move(bitmap));
    if (handle != nullptr && ppvBits != nullptr) {
        *ppvBits = bits;
    }
    return handle;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || cx < 0 || cy < 0) {
        return nullptr;
    }
    if (cx == 0 || cy == 0) {
        return CreateBitmap(1, 1, 1, 1, nullptr);
    }
    return AddBitmap(GdiBitmap::Create(CompatibleFormat(*dc, cx, cy)));
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 || nBitCount == 0 || nBitCount > 32) {
        return nullptr;
    }
    GdiBitmap::Format format;
    format.width = nWidth;
    format.height = nHeight;
    static constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
    format.bitCount = *std::find_if(std::begin(kDepths), std::end(kDepths), [nBitCount](int d) {
        return d >= static_cast<int>(nBitCount);
    });
    format.monochrome = format.bitCount == 1;
    if (format.bitCount == 1) {
        format.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (format.bitCount <= 8) {
        format.colors = StandardTable(format.bitCount, nullptr);
    }
    std::unique_ptr<GdiBitmap> bitmap = GdiBitmap::Create(format);
    if (!bitmap) {
        return nullptr;
    }
    if (lpBits != nullptr) {
        // The caller's rows are padded to 2 bytes.
        const size_t srcStride = ((static_cast<size_t>(nWidth) * format.bitCount + 15) / 16) * 2;
        const size_t rowBytes = std::min<size_t>(srcStride, static_cast<size_t>(bitmap->Stride()));
        const auto* src = static_cast<const uint8_t*>(lpBits);
        const PixelSurface s = bitmap->Surface();
        for (int y = 0; y < nHeight; ++y) {
            std::memcpy(s.Row(y), src + static_cast<size_t>(y) * srcStride, rowBytes);
        }
    }
    return AddBitmap(std::move(bitmap));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || pbmih == nullptr || pbmih->biWidth <= 0 || pbmih->biHeight == 0 ||
        pbmih->biHeight == INT32_MIN) {
        return nullptr;
    }
    const int height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    std::unique_ptr<GdiBitmap> bitmap =
        GdiBitmap::Create(CompatibleFormat(*dc, pbmih->biWidth, height));
    if (!bitmap) {
        return nullptr;
    }
    if ((flInit & CBM_INIT) != 0 && pjBits != nullptr) {
        DibFormat dib;
        if (!ReadDibFormat(pbmi, iUsage, DcPalette(dc), dib)) {
            return nullptr;
        }
        WriteDibLines(*bitmap, 0, static_cast<UINT>(dib.Rows()), pjBits, dib);
    }
    return AddBitmap(std::move(bitmap));
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
              const BITMAPINFO* lpbmi, UINT ColorUse) {
    const GdiDc* dc = hdc != nullptr ? FindGdiDc(hdc) : nullptr;
    GdiBitmap* bitmap = GdiHandleTable::Get().FindAs<GdiBitmap>(GdiValue(hbm));
    if ((hdc != nullptr && dc == nullptr) || bitmap == nullptr || lpBits == nullptr) {
        return 0;
    }
    DibFormat dib;
    if (!ReadDibFormat(lpbmi, ColorUse, DcPalette(dc), dib)) {
        return 0;
    }
    return WriteDibLines(*bitmap, start, cLines, lpBits, dib);
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
              UINT usage) {
    const GdiDc* dc = FindGdiDc(hdc);
    const GdiBitmap* bitmap = GdiHandleTable::Get().FindAs<GdiBitmap>(GdiValue(hbm));
    if (dc == nullptr || bitmap == nullptr || lpbmi == nullptr ||
        lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
        return 0;
    }
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (h.biBitCount == 0) {
        // Describe the bitmap itself.
        if (lpvBits != nullptr) {
            return 0;
        }
        h.biWidth = bitmap->Width();
        h.biHeight =
            bitmap->IsDibSection() && bitmap->TopDown() ? -bitmap->Height() : bitmap->Height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bitmap->BitCount());
        h.biCompression = bitmap->Compression();
        h.biSizeImage = static_cast<DWORD>(bitmap->ByteSize());
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    if (!IsDibBitCount(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN) {
        return 0;
    }
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(bitfields && (h.biBitCount == 16 || h.biBitCount == 32))) {
        return 0;
    }
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const int64_t stride = DibStride(h.biWidth, h.biBitCount);
    if (stride == 0 || stride > INT32_MAX || rows > INT32_MAX / stride) {
        return 0;
    }
    h.biSizeImage = static_cast<DWORD>(stride * rows);
    h.biPlanes = 1;

    DibFormat out;
    out.width = h.biWidth;
    out.height = h.biHeight;
    out.bitCount = h.biBitCount;
    out.compression = h.biCompression;
    out.stride = stride;
    uint8_t* table = reinterpret_cast<uint8_t*>(lpbmi) + h.biSize;
    if (bitfields) {
        if (bitmap->Compression() == BI_BITFIELDS && bitmap->BitCount() == h.biBitCount) {
            std::memcpy(out.masks, bitmap->Masks(), sizeof(out.masks));
        } else if (h.biBitCount == 16) {
            const DWORD m[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(out.masks, m, sizeof(m));
        } else {
            const DWORD m[3] = {0xFF0000, 0x00FF00, 0x0000FF};
            std::memcpy(out.masks, m, sizeof(m));
        }
        if (h.biSize == sizeof(BITMAPINFOHEADER)) {
            std::memcpy(table, out.masks, sizeof(out.masks));
        }
    }
    if (h.biBitCount <= 8) {
        out.colors =
            bitmap->BitCount() == h.biBitCount ? bitmap->Colors() : StandardTable(h.biBitCount, dc);
        const size_t count =
            h.biClrUsed != 0 && h.biClrUsed < out.colors.size() ? h.biClrUsed : out.colors.size();
        out.colors.resize(count);
        std::memcpy(table, out.colors.data(), count * sizeof(RGBQUAD));
    }
    if (lpvBits == nullptr) {
        return 1;
    }
    if (start >= static_cast<UINT>(bitmap->Height())) {
        return 0;
    }
    const int count = static_cast<int>(std::min<UINT>(
        {cLines, static_cast<UINT>(bitmap->Height()) - start, static_cast<UINT>(rows)}));
    PixelSurface dst = DibSurface(out, lpvBits);
    dst.height = count;
    const PixelSurface src = bitmap->Surface();
    for (int k = 0; k < count; ++k) {
        const int scan = static_cast<int>(start) + k;
        const int srcTop = h.biHeight < 0 ? scan : bitmap->Height() - 1 - scan;
        const int dstTop = h.biHeight < 0 ? k : count - 1 - k;
        CopyRows(src, srcTop, dst, dstTop, 1);
    }
    return count;
}
