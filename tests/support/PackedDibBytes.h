// Packed DIBs made in memory as a host makes them, for the tests and benchmarks of pictures, and
// the movable global block the clipboard takes one in.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/sys/GlobalMemory.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Bytes in a row of w 24-bit pixels, padded to four.
inline size_t Dib24Stride(int w) {
    return size_t(((w * 24 + 31) / 32) * 4);
}

// A packed 24-bit DIB of w by h pixels (a negative h: top-down), every pixel byte `fill`.
inline std::vector<uint8_t> PackedDib24(int w, int h, uint8_t fill = 0) {
    const int rows = h < 0 ? -h : h;
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + Dib24Stride(w) * size_t(rows), fill);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(block.data(), &header, sizeof(header));
    return block;
}

// A packed 24-bit DIB of w by h grey pixels.
inline std::vector<uint8_t> GreyDib(int w, int h) {
    return PackedDib24(w, h, 0x80);
}

// The bytes in a new movable global block.
inline HGLOBAL GlobalCopy(const std::vector<uint8_t>& bytes) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
    GlobalUnlock(g);
    return g;
}
