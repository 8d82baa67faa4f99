// Packed DIBs: colour counts, the one size check every reader uses, and hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sys/GlobalMemory.h"
#include "render/PackedDib.h"

namespace {

BITMAPINFOHEADER Header(LONG width, LONG height, WORD bitCount, DWORD clrUsed = 0,
                        DWORD compression = BI_RGB) {
    return BITMAPINFOHEADER{40, width, height, 1, bitCount, compression, 0, 0, 0, clrUsed, 0};
}

// A block holding the header followed by `extra` zero bytes.
std::vector<BYTE> Block(const BITMAPINFOHEADER& h, size_t extra) {
    std::vector<BYTE> block(sizeof(h) + extra, 0);
    std::memcpy(block.data(), &h, sizeof(h));
    return block;
}

TEST(PackedDibTest, ColourCountsAndPaletteSizes) {
    struct Case {
        WORD bitCount;
        DWORD clrUsed;
        WORD count;
    };
    const Case cases[] = {{1, 0, 2},
                          {4, 0, 16},
                          {8, 0, 256},
                          {8, 12, 12},
                          {16, 0, 0},
                          {24, 0, 0},
                          {32, 0, 0},
                          {24, 16, 16},
                          {4, 3, 3},
                          // Beyond the depth the count is held to it, never to the low 16 bits.
                          {8, 0x10005, 256},
                          {4, 17, 16},
                          {24, 0x10000, 256}};
    for (const Case& c : cases) {
        const BITMAPINFOHEADER h = Header(4, 4, c.bitCount, c.clrUsed);
        EXPECT_EQ(GetDibColorCount(&h), c.count) << c.bitCount << "/" << c.clrUsed;
        EXPECT_EQ(GetDibPaletteSize(&h), c.count * 4);
    }
}

TEST(PackedDibTest, BitsFollowHeaderMasksAndTable) {
    const BITMAPINFOHEADER h8 = Header(4, 4, 8, 12);
    EXPECT_EQ(GetDibBits(&h8) - reinterpret_cast<const BYTE*>(&h8), 40 + 48);
    // A 40-byte BI_BITFIELDS header is followed by its three masks.
    std::vector<BYTE> block = Block(Header(2, 2, 32, 0, BI_BITFIELDS), 12 + 16);
    PackedDibLayout layout;
    ASSERT_TRUE(CheckPackedDib(block.data(), block.size(), &layout));
    EXPECT_EQ(layout.bitsOffset, 52u);
    EXPECT_EQ(GetDibBits(reinterpret_cast<BITMAPINFOHEADER*>(block.data())) - block.data(), 52);
}

TEST(PackedDibTest, CheckAcceptsExactBlocksAndFindsTheParts) {
    struct Case {
        LONG width, height;
        WORD bitCount;
        DWORD clrUsed;
        size_t extra; // table + rows
        uint32_t stride;
    };
    const Case cases[] = {
        {1, 1, 24, 0, 4, 4},    {3, 2, 24, 0, 24, 12},   {5, -3, 32, 0, 60, 20},
        {9, 2, 1, 0, 8 + 8, 4}, {3, 1, 4, 0, 64 + 4, 4}, {4, 2, 8, 12, 48 + 8, 4},
        {2, 2, 16, 0, 8, 4},    {1, 1, 24, 2, 8 + 4, 4},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> block =
            Block(Header(c.width, c.height, c.bitCount, c.clrUsed), c.extra);
        PackedDibLayout layout;
        ASSERT_TRUE(CheckPackedDib(block.data(), block.size(), &layout))
            << c.width << "x" << c.height;
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.bitsOffset + layout.imageBytes, block.size());
        EXPECT_EQ(layout.topDown, c.height < 0);
        // One byte short is refused.
        EXPECT_FALSE(CheckPackedDib(block.data(), block.size() - 1, nullptr));
    }
}

TEST(PackedDibTest, CheckRefusesHostileHeaders) {
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        size_t extra;
    };
    BITMAPINFOHEADER small = Header(2, 2, 24);
    small.biSize = 39;
    BITMAPINFOHEADER huge = Header(2, 2, 24);
    huge.biSize = 0x80000000u;
    const Case cases[] = {
        {"header below 40 bytes", small, 64},
        {"header larger than the block", huge, 64},
        {"colour count beyond 8 bits", Header(2, 2, 8, 0x10001), 4096},
        {"colour count beyond 4 bits", Header(2, 2, 4, 17), 4096},
        {"colour count of a deep bitmap beyond 256", Header(2, 2, 24, 257), 4096},
        {"colour count that wraps to 16 bits", Header(2, 2, 8, 0x10000), 4096},
        {"rows beyond the block", Header(1000, 1000, 24), 4096},
        {"width and height at their limits", Header(0x7FFFFFFF, 0x7FFFFFFF, 32), 4096},
        {"zero width", Header(0, 2, 24), 64},
        {"negative width", Header(-2, 2, 24), 64},
        {"zero height", Header(2, 0, 24), 64},
        {"most negative height", Header(2, INT32_MIN, 24), 64},
        {"two bits per pixel", Header(2, 2, 2), 64},
        {"no bit count", Header(2, 2, 0), 64},
        {"run-length compression", Header(2, 2, 8, 0, BI_RLE8), 4096},
        {"bit fields at 24 bits", Header(2, 2, 24, 0, BI_BITFIELDS), 64},
        {"masks beyond the block", Header(1, 1, 32, 0, BI_BITFIELDS), 8},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> block = Block(c.header, c.extra);
        EXPECT_FALSE(CheckPackedDib(block.data(), block.size(), nullptr)) << c.what;
        EXPECT_EQ(
            CreateDibPalette(reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), block.size()),
            nullptr)
            << c.what;
    }
    EXPECT_FALSE(CheckPackedDib(nullptr, 100, nullptr));
    const std::vector<BYTE> shortBlock(20, 0);
    EXPECT_FALSE(CheckPackedDib(shortBlock.data(), shortBlock.size(), nullptr));
}

TEST(PackedDibTest, PaletteOfATableAndOfA24BitDib) {
    std::vector<BYTE> eight = Block(Header(1, 1, 8, 3), 12 + 4);
    const RGBQUAD table[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    std::memcpy(eight.data() + 40, table, sizeof(table));
    HPALETTE palette =
        CreateDibPalette(reinterpret_cast<BITMAPINFOHEADER*>(eight.data()), eight.size());
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[4]{};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 4, entries), 3u);
    EXPECT_EQ(entries[1].peRed, 6);
    EXPECT_EQ(entries[1].peBlue, 4);
    DeleteObject(palette);

    std::vector<BYTE> deep = Block(Header(1, 1, 24), 4);
    palette = CreateDibPalette(reinterpret_cast<BITMAPINFOHEADER*>(deep.data()), deep.size());
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
    PALETTEENTRY e{};
    GetPaletteEntries(palette, 9, 1, &e);
    EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), RGB(32, 32, 0));
    GetPaletteEntries(palette, 255, 1, &e);
    EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), RGB(224, 224, 192));
    DeleteObject(palette);

    std::vector<BYTE> sixteen = Block(Header(1, 1, 16), 4);
    EXPECT_EQ(CreateDibPalette(reinterpret_cast<BITMAPINFOHEADER*>(sixteen.data()), sixteen.size()),
              nullptr);
    EXPECT_EQ(CreateDibPalette(nullptr, 100), nullptr);
}

} // namespace

namespace {

// A 16-bit device bitmap of 3 by 2 pixels: red at the top-left, blue at the bottom-right.
HBITMAP SixteenBitBitmap() {
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 16, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 2, 1, RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

TEST(PackedDibTest, DeviceBitmapBecomesAPackedDibAtADibDepth) {
    EXPECT_EQ(DdbToDib(nullptr, nullptr, BI_RGB, 24), nullptr);
    HBITMAP bitmap = SixteenBitBitmap();
    struct Case {
        WORD asked;
        WORD bitCount;
        WORD colors;
    };
    for (const Case& c : {Case{0, 24, 0}, Case{3, 4, 16}, Case{24, 24, 0}, Case{8, 8, 256},
                          Case{1, 1, 2}, Case{32, 32, 0}}) {
        HGLOBAL dib = DdbToDib(bitmap, nullptr, BI_RGB, c.asked);
        ASSERT_NE(dib, nullptr) << c.asked;
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        PackedDibLayout layout;
        ASSERT_TRUE(CheckPackedDib(h, GlobalSize(dib), &layout)) << c.asked;
        EXPECT_EQ(h->biBitCount, c.bitCount) << c.asked;
        EXPECT_EQ(GetDibColorCount(h), c.colors) << c.asked;
        EXPECT_EQ(h->biWidth, 3);
        EXPECT_EQ(h->biHeight, 2);
        GlobalUnlock(dib);
        // And back: the colours survive wherever the depth can hold them.
        HBITMAP back = DibToDdb(dib, nullptr);
        ASSERT_NE(back, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, back);
        if (c.bitCount >= 4) {
            EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << c.asked;
            EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 255)) << c.asked;
        }
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(back);
        EXPECT_EQ(GlobalFree(dib), nullptr);
    }
    DeleteObject(bitmap);
}

TEST(PackedDibTest, DibToDdbRefusesBlocksThatDoNotHoldTheirPixels) {
    EXPECT_EQ(DibToDdb(nullptr, nullptr), nullptr);
    const BITMAPINFOHEADER headers[] = {Header(100, 100, 24), Header(2, 2, 8, 0x10001),
                                        Header(2, 2, 7)};
    for (const BITMAPINFOHEADER& h : headers) {
        HGLOBAL block = GlobalAlloc(GHND, 64);
        std::memcpy(GlobalLock(block), &h, sizeof(h));
        GlobalUnlock(block);
        EXPECT_EQ(DibToDdb(block, nullptr), nullptr);
        GlobalFree(block);
    }
}

} // namespace
