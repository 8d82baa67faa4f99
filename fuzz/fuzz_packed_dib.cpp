// Packed DIBs from outside (stored pictures, the clipboard): the size check, the palette and a
// draw of whatever the check accepts, through the drawing stand-in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "render/PackedDib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An aligned copy, as a global-memory block would be.
    std::vector<uint64_t> block((size + 7) / 8 + 1, 0);
    std::memcpy(block.data(), data, size);
    PackedDibLayout layout;
    if (!CheckPackedDib(block.data(), size, &layout)) {
        return 0;
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
    if (HPALETTE palette = CreateDibPalette(header, size)) {
        DeleteObject(palette);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {40, 16, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    StretchDIBits(dc, 0, 0, 16, 16, 0, 0, layout.width, layout.height, GetDibBits(header),
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    if (RegisterBitmapResource(nullptr, 60000, reinterpret_cast<const BYTE*>(header), size)) {
        if (HBITMAP loaded = LoadBitmapW(nullptr, MAKEINTRESOURCEW(60000))) {
            DeleteObject(loaded);
        }
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return 0;
}
