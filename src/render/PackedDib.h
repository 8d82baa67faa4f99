// Packed device-independent bitmaps (one block: BITMAPINFOHEADER, colour table, pixel rows) and
// the standard colour tables of the engine's bitmaps.
//
// A packed DIB comes from stored markup, the clipboard or a host, so its header is not trusted:
// CheckPackedDib decides whether a block holds one and where its parts lie, and every reader of
// packed DIBs goes through it before it touches the table or the rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/Gdi.h"

// Where the parts of a checked packed DIB lie in its block.
struct PackedDibLayout {
    uint32_t headerSize = 0;  // biSize
    uint32_t colorCount = 0;  // entries of the colour table
    uint32_t tableOffset = 0; // the colour table (after the bit-field masks, when present)
    uint32_t bitsOffset = 0;  // the first pixel row
    uint64_t imageBytes = 0;  // rows × stride
    int32_t width = 0;
    int32_t height = 0; // rows (positive)
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t stride = 0;
};

// True when the block holds an uncompressed (BI_RGB or BI_BITFIELDS) packed DIB whose header is
// at least 40 bytes, whose colour count stays within its depth, and whose header, masks, table
// and rows all lie inside the `size` bytes of the block. Fills `layout` when given.
bool CheckPackedDib(const void* block, size_t size, PackedDibLayout* layout);

// Entries of the colour table: biClrUsed when it is not 0, else 2, 16 or 256 for 1, 4 or 8
// bits and 0 for deeper bitmaps. A biClrUsed beyond the depth (2^bits up to 8 bits, 256 above)
// is held to that limit; CheckPackedDib refuses such a header.
WORD GetDibColorCount(const BITMAPINFOHEADER* header);
// Bytes of the colour table: GetDibColorCount × 4.
WORD GetDibPaletteSize(const BITMAPINFOHEADER* header);
// The pixel rows: after the header, the bit-field masks of a 40-byte BI_BITFIELDS header, and
// the colour table. Only for a block CheckPackedDib accepted.
BYTE* GetDibBits(BITMAPINFOHEADER* header);
const BYTE* GetDibBits(const BITMAPINFOHEADER* header);

// A GDI palette for a packed DIB of `size` bytes: its colour table, or for a 24-bit DIB
// without one a 256-entry 8 × 8 × 4 colour cube; null for any other DIB or a block that fails
// CheckPackedDib.
HPALETTE CreateDibPalette(const BITMAPINFOHEADER* header, size_t size);

// A new packed DIB in global memory (GHND; the caller frees it with GlobalFree) holding a
// device-dependent bitmap's pixels at a DIB depth of at least `bitCount` (0: the bitmap's own;
// 16 bits become 24), with `compression` in its header and a table taken through `palette`
// (null: the default palette). Null for a null bitmap or when memory or the transfer fails.
HGLOBAL DdbToDib(HBITMAP bitmap, HPALETTE palette, DWORD compression, WORD bitCount);
// A device-dependent bitmap made from a packed DIB in global memory, through `palette` when
// given; null for a null or unreadable block, or one that fails CheckPackedDib.
HBITMAP DibToDdb(HGLOBAL dib, HPALETTE palette);

// Standard colour tables of the engine's bitmaps: 1 bit black and white, 4 bits the sixteen
// colours, 8 bits the colour cube with its grey ramp. Writes 2, 16 or 256 entries and returns the
// count, 0 for other depths.
int StandardColorTable(int bitCount, RGBQUAD* table, int capacity);
