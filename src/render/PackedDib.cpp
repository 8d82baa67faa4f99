/*
 * Checks packed DIBs, converts them to and from device-dependent bitmaps, and builds palettes and
 * colour tables. CheckPackedDib bounds a block and passes its offsets on in a PackedDibLayout;
 * CreateDibPalette and DibToDdb call it first and work from those offsets. The gap between header
 * and rows comes from GetDibColorCount and MaskBytes, which the checker, GetDibBits and DdbToDib
 * all rely on, so a change to either moves the rows for all of them. Two small guard classes hold
 * the screen context and the block lock during conversions.
 */
#include "render/PackedDib.h"

#include <cstring>
#include <vector>

#include "platform/sys/GlobalMemory.h"

namespace {

// RGBQUAD stores blue, green, red, so {0, 0, 128, 0} is dark red. The 1-bit table takes entries 0
// and 15 from here, so black must stay first and white last.
constexpr RGBQUAD kSixteenColors[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Levels of the 8-bit cube: eight for red and green, four for blue.
constexpr BYTE kLevels8[8] = {0, 40, 80, 110, 150, 190, 220, 255};
constexpr BYTE kLevels4[4] = {0, 110, 190, 255};

constexpr uint32_t kBitFieldBytes = 12;

// Largest colour table a depth may carry: 4 bits give 16, 8 bits give 256. Deeper bitmaps need no
// table but may hold up to 256 entries.
uint32_t ColorLimit(uint16_t bitCount) {
    return bitCount <= 8 ? (1u << bitCount) : 256u;
}

bool KnownBitCount(uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// A header longer than 40 bytes has room for the masks within itself, so only the 40-byte form is
// followed by 12 extra bytes.
uint32_t MaskBytes(const BITMAPINFOHEADER& h) {
    return h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? kBitFieldBytes
                                                                                   : 0;
}

} // namespace

bool CheckPackedDib(const void* block, size_t size, PackedDibLayout* layout) {
    if (block == nullptr || size < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER h;
    // The block may start at any address, so the fields are read from an aligned copy.
    std::memcpy(&h, block, sizeof(h));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) {
        return false;
    }
    // INT32_MIN has no positive counterpart in 32 bits, so its row count would not fit
    // layout->height.
    if (!KnownBitCount(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN) {
        return false;
    }
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(bitfields && (h.biBitCount == 16 || h.biBitCount == 32))) {
        return false;
    }
    // This has to come before the offsets are worked out: GetDibColorCount clamps an excessive
    // count, which would place the rows earlier than the header claims.
    if (h.biClrUsed > ColorLimit(h.biBitCount)) {
        return false;
    }
    // Rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits; (120 + 31) / 32
    // is 4 words, so the stride is 16 bytes for 15 bytes of pixels.
    const uint64_t stride = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    const uint64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    const uint64_t image = stride * rows; // at most 2^31 × 32 / 8 × 2^31: fits in 64 bits
    const uint64_t tableOffset = uint64_t{h.biSize} + MaskBytes(h);
    const uint64_t bitsOffset = tableOffset + uint64_t{GetDibColorCount(&h)} * sizeof(RGBQUAD);
    // The first test keeps size - bitsOffset from wrapping below zero in the second.
    if (bitsOffset > size || image > size - bitsOffset) {
        return false;
    }
    // The layout is written only after every test has passed; on failure the caller's structure is
    // left as it was.
    if (layout != nullptr) {
        layout->headerSize = h.biSize;
        layout->colorCount = GetDibColorCount(&h);
        layout->tableOffset = static_cast<uint32_t>(tableOffset);
        layout->bitsOffset = static_cast<uint32_t>(bitsOffset);
        layout->imageBytes = image;
        layout->width = h.biWidth;
        layout->height = static_cast<int32_t>(rows);
        layout->topDown = h.biHeight < 0;
        layout->bitCount = h.biBitCount;
        layout->stride = static_cast<uint32_t>(stride);
    }
    return true;
}

WORD GetDibColorCount(const BITMAPINFOHEADER* header) {
    if (header == nullptr) {
        return 0;
    }
    // The clamp keeps the result within 256 even for a header nobody has checked, so the cast to
    // WORD loses nothing.
    if (header->biClrUsed != 0) {
        const uint32_t limit = ColorLimit(header->biBitCount);
        return static_cast<WORD>(header->biClrUsed < limit ? header->biClrUsed : limit);
    }
    switch (header->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// At most 256 × 4 = 1024, which fits a WORD.
WORD GetDibPaletteSize(const BITMAPINFOHEADER* header) {
    return static_cast<WORD>(GetDibColorCount(header) * sizeof(RGBQUAD));
}

BYTE* GetDibBits(BITMAPINFOHEADER* header) {
    return const_cast<BYTE*>(GetDibBits(static_cast<const BITMAPINFOHEADER*>(header)));
}

// The position follows from the header alone, with no bounds check. An 8-bit DIB with a 40-byte
// header and biClrUsed 0 has its rows at 40 + 0 + 1024 = 1064.
const BYTE* GetDibBits(const BITMAPINFOHEADER* header) {
    if (header == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const BYTE*>(header) + header->biSize + MaskBytes(*header) +
           GetDibPaletteSize(header);
}

HPALETTE CreateDibPalette(const BITMAPINFOHEADER* header, size_t size) {
    PackedDibLayout layout;
    if (!CheckPackedDib(header, size, &layout)) {
        return nullptr;
    }
    // LOGPALETTE declares a single entry, so room for the rest is reserved by hand. 256 entries
    // suffice because a checked DIB has no more.
    std::vector<uint8_t> block(8 + 4 * 256, 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    if (layout.colorCount != 0) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) +
                                                             layout.tableOffset);
        palette->palNumEntries = static_cast<WORD>(layout.colorCount);
        // RGBQUAD and PALETTEENTRY hold red and blue in opposite order, so the channels are moved
        // by name. The table may be unaligned, hence the copy of each entry.
        for (uint32_t i = 0; i < layout.colorCount; ++i) {
            RGBQUAD q;
            std::memcpy(&q, table + i, sizeof(q));
            palette->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        return CreatePalette(palette);
    }
    if (layout.bitCount != 24) {
        return nullptr;
    }
    palette->palNumEntries = 256;
    // The index splits into three bits of red, three of green and two of blue. Entry 73 has 73 % 8
    // = 1, 73 / 8 % 8 = 1 and 73 / 64 = 1, giving red 32, green 32, blue 64.
    for (int i = 0; i < 256; ++i) {
        palette->palPalEntry[i] =
            PALETTEENTRY{static_cast<BYTE>(32 * (i % 8)), static_cast<BYTE>(32 * ((i / 8) % 8)),
                         static_cast<BYTE>(64 * (i / 64)), 0};
    }
    return CreatePalette(palette);
}

// The capacity is counted in entries. When it is too small nothing is written and 0 comes back,
// never a partial table.
int StandardColorTable(int bitCount, RGBQUAD* table, int capacity) {
    if (table == nullptr) {
        return 0;
    }
    switch (bitCount) {
    case 1:
        if (capacity < 2) {
            return 0;
        }
        table[0] = kSixteenColors[0];
        table[1] = kSixteenColors[15];
        return 2;
    case 4:
        if (capacity < 16) {
            return 0;
        }
        std::memcpy(table, kSixteenColors, sizeof(kSixteenColors));
        return 16;
    case 8: {
        if (capacity < 256) {
            return 0;
        }
        float grey = 8.0f; // the ramp's counter, as the bitmaps have always been made
        for (int i = 0; i < 256; ++i) {
            // Entries 32 to 63, the cube's second red level, give way to the grey ramp: 8, 16, 24
            // and so on, with the last step of 256 held to 255.
            if (((i >> 5) & 7) == 1) {
                const int level = static_cast<int>(grey) > 255 ? 255 : static_cast<int>(grey);
                const BYTE v = static_cast<BYTE>(level);
                table[i] = RGBQUAD{v, v, v, 0};
                grey += 8.0f;
            } else {
                // Bits 0-2 pick green, 3-4 blue and 5-7 red. Entry 100 has green index 4, blue 0
                // and red 3, giving green 150, blue 0, red 110.
                table[i] =
                    RGBQUAD{kLevels4[(i >> 3) & 3], kLevels8[i & 7], kLevels8[(i >> 5) & 7], 0};
            }
        }
        return 256;
    }
    default:
        return 0;
    }
}

namespace {

// Raises a bit count to the nearest DIB depth at or above it (16 bits become 24).
WORD DibDepth(WORD bits) {
    if (bits <= 1) {
        return 1;
    }
    if (bits <= 4) {
        return 4;
    }
    if (bits <= 8) {
        return 8;
    }
    if (bits <= 24) {
        return 24;
    }
    return 32;
}

// The screen context with a palette selected (not as background) and realised; the previous
// palette goes back and the context is released on every path.
class ScreenWithPalette {
public:
    // If no context is obtained, m_Old stays null and the destructor has nothing to undo.
    explicit ScreenWithPalette(HPALETTE palette) : m_Dc(GetDC(nullptr)) {
        if (m_Dc != nullptr && palette != nullptr) {
            m_Old = SelectPalette(m_Dc, palette, FALSE);
            RealizePalette(m_Dc);
        }
    }
    ~ScreenWithPalette() {
        // The old palette must go back while the context is still held, so this precedes
        // ReleaseDC.
        if (m_Old != nullptr) {
            SelectPalette(m_Dc, m_Old, FALSE);
        }
        if (m_Dc != nullptr) {
            ReleaseDC(nullptr, m_Dc);
        }
    }
    // A copy would release the same context twice.
    ScreenWithPalette(const ScreenWithPalette&) = delete;
    ScreenWithPalette& operator=(const ScreenWithPalette&) = delete;
    HDC Dc() const { return m_Dc; }

private:
    HDC m_Dc;
    HPALETTE m_Old = nullptr;
};

// A locked global block, unlocked on every path.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block)
        : m_Block(block), m_Bytes(static_cast<BYTE*>(GlobalLock(block))) {}
    ~LockedBlock() {
        // A failed lock added nothing to the lock count, so it must not be undone.
        if (m_Bytes != nullptr) {
            GlobalUnlock(m_Block);
        }
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    BYTE* Bytes() const { return m_Bytes; }

private:
    HGLOBAL m_Block;
    BYTE* m_Bytes;
};

} // namespace

HGLOBAL DdbToDib(HBITMAP bitmap, HPALETTE palette, DWORD compression, WORD bitCount) {
    BITMAP bm{};
    // GetObjectW returns the number of bytes it stored; fewer than a whole BITMAP means the handle
    // gave no usable description.
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(bm), &bm) < static_cast<int>(sizeof(bm))) {
        return nullptr;
    }
    if (palette == nullptr) {
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    }
    if (bitCount == 0) {
        bitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = DibDepth(bitCount);
    header.biCompression = compression;
    // Header, the three masks that follow a 40-byte BI_BITFIELDS header, and the table: the
    // pixel rows start where GetDibBits finds them.
    const size_t infoBytes =
        static_cast<size_t>(GetDibBits(&header) - reinterpret_cast<const BYTE*>(&header));
    // BITMAPINFO includes one colour entry, so the spare RGBQUAD keeps the buffer at least that
    // large when there is no table, as at 24 bits.
    std::vector<BYTE> info(infoBytes + sizeof(RGBQUAD), 0);
    std::memcpy(info.data(), &header, sizeof(header));

    ScreenWithPalette screen(palette);
    // With no pixel buffer GetDIBits completes the header and writes the colour table.
    GetDIBits(screen.Dc(), bitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr,
              reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    // The completed header is read back for its biSizeImage, which sizes the block below.
    std::memcpy(&header, info.data(), sizeof(header));
    uint64_t image = header.biSizeImage;
    if (image == 0) {
        image = ((static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4 *
                static_cast<uint64_t>(bm.bmHeight);
        // Without a reported size, other compressions get half as much again: 1000 computed bytes
        // reserve 1500.
        if (compression != BI_RGB) {
            image = image * 3 / 2;
        }
        header.biSizeImage = static_cast<DWORD>(image);
        std::memcpy(info.data(), &header, sizeof(header));
    }
    HGLOBAL block = GlobalAlloc(GHND, infoBytes + image);
    if (block == nullptr) {
        return nullptr;
    }
    bool ok = false;
    {
        // The inner scope ends the lock before the block is either freed or returned.
        LockedBlock locked(block);
        if (locked.Bytes() != nullptr) {
            std::memcpy(locked.Bytes(), info.data(), infoBytes);
            ok = GetDIBits(screen.Dc(), bitmap, 0, static_cast<UINT>(bm.bmHeight),
                           locked.Bytes() + infoBytes,
                           reinterpret_cast<BITMAPINFO*>(locked.Bytes()), DIB_RGB_COLORS) != 0;
        }
    }
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

HBITMAP DibToDdb(HGLOBAL dib, HPALETTE palette) {
    if (dib == nullptr) {
        return nullptr;
    }
    // The lock comes first because the check reads the block's bytes, and it outlives the bitmap's
    // creation, which still reads the rows.
    LockedBlock locked(dib);
    PackedDibLayout layout;
    if (locked.Bytes() == nullptr || !CheckPackedDib(locked.Bytes(), GlobalSize(dib), &layout)) {
        return nullptr;
    }
    ScreenWithPalette screen(palette);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(locked.Bytes());
    // CBM_INIT fills the new bitmap from the rows, and the screen context decides its format. The
    // palette is already realised there, so colours are matched through it.
    return CreateDIBitmap(screen.Dc(), header, CBM_INIT, locked.Bytes() + layout.bitsOffset,
                          reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
}
