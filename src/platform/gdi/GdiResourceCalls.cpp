// Bitmap resources: modules register their bitmaps as packed DIBs; LoadBitmapW makes a
// screen-compatible bitmap of one.
#include <cstring>
#include <vector>

#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "platform/gdi/GdiHandleTable.h"

namespace {

struct BitmapResource {
    HINSTANCE module;
    WORD id;
    std::vector<uint8_t> dib;
};

// The resource section of the process's modules.
std::vector<BitmapResource>& Resources() {
    static std::vector<BitmapResource> resources;
    return resources;
}

// The pixel rows of a packed DIB that fits its block, or null.
const uint8_t* CheckedRows(const uint8_t* block, size_t size, DibFormat& format) {
    if (size < sizeof(BITMAPINFOHEADER)) {
        return nullptr;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof(h));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) {
        return nullptr;
    }
    uint64_t tableBytes = 0;
    if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) {
        tableBytes += 12;
    }
    // Up to 8 bits the table has biClrUsed entries (all 2^bits when 0); deeper bitmaps may carry
    // an optional table of biClrUsed entries before their rows.
    const uint64_t max = h.biBitCount <= 8 ? uint64_t{1} << h.biBitCount : 256;
    if (h.biClrUsed > max) {
        return nullptr;
    }
    tableBytes += 4 * (h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount <= 8 ? max : 0));
    if (h.biSize + tableBytes > size) {
        return nullptr;
    }
    // The header and table are read from an aligned copy.
    std::vector<uint8_t> info(block, block + h.biSize + tableBytes);
    info.resize(info.size() + sizeof(RGBQUAD));
    if (!ReadDibFormat(reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, nullptr,
                       format)) {
        return nullptr;
    }
    const uint64_t rowsAt = h.biSize + tableBytes;
    if (static_cast<uint64_t>(format.imageBytes) > size - rowsAt) {
        return nullptr;
    }
    return block + rowsAt;
}

} // namespace

BOOL RegisterBitmapResource(HINSTANCE hModule, WORD id, const BYTE* packedDib, size_t size) {
    DibFormat format;
    if (packedDib == nullptr || CheckedRows(packedDib, size, format) == nullptr) {
        return FALSE;
    }
    std::vector<BitmapResource>& resources = Resources();
    for (BitmapResource& r : resources) {
        if (r.module == hModule && r.id == id) {
            r.dib.assign(packedDib, packedDib + size);
            return TRUE;
        }
    }
    resources.push_back(
        BitmapResource{hModule, id, std::vector<uint8_t>(packedDib, packedDib + size)});
    return TRUE;
}

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
    if (!IS_INTRESOURCE(lpBitmapName)) {
        return nullptr; // resources are known by number only
    }
    const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpBitmapName));
    const BitmapResource* found = nullptr;
    for (const BitmapResource& r : Resources()) {
        if (r.id == id && (r.module == hInstance || r.module == nullptr)) {
            if (found == nullptr || r.module == hInstance) {
                found = &r;
            }
        }
    }
    if (found == nullptr) {
        return nullptr;
    }
    DibFormat format;
    const uint8_t* rows = CheckedRows(found->dib.data(), found->dib.size(), format);
    if (rows == nullptr) {
        return nullptr;
    }
    std::vector<uint8_t> info(found->dib.data(), rows);
    info.resize(info.size() + sizeof(RGBQUAD));
    const GdiScreenDc screen; // released also when the bitmap cannot be had
    return CreateDIBitmap(screen.Get(), reinterpret_cast<const BITMAPINFOHEADER*>(info.data()),
                          CBM_INIT, rows, reinterpret_cast<const BITMAPINFO*>(info.data()),
                          DIB_RGB_COLORS);
}
