// Packed DIBs from outside (stored pictures, the clipboard): the size check, the palette and a
// draw of whatever the check accepts, through the drawing stand-in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/support/GdiTestBitmap.h"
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
    const GdiTestBitmap target(16, 16, 24);
    const HDC dc = target.Dc();
    StretchDIBits(dc, 0, 0, 16, 16, 0, 0, layout.width, layout.height, GetDibBits(header),
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    if (RegisterBitmapResource(nullptr, 60000, reinterpret_cast<const BYTE*>(header), size)) {
        if (HBITMAP loaded = LoadBitmapW(nullptr, MAKEINTRESOURCEW(60000))) {
            DeleteObject(loaded);
        }
    }
    return 0;
}
