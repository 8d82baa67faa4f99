// Block transfers and DIB transfers: ternary raster operations, formats, stretching, mirroring,
// overlapping copies, monochrome conversions, GetDIBits, SetDIBits and StretchDIBits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/GdiTestBitmap.h"

namespace {

// Each operation fills a 2 by 2 box at (1, 1) of a 4 by 4 bitmap, so (1, 1) and (2, 2) must change
// while (3, 3) and (0, 1) show that nothing spills over. In red, src 0xF0 and dst 0xCC give 0xC0
// for SRCAND, 0xFC for SRCPAINT and 0x3C for SRCINVERT.
TEST(GdiBlitTest, TernaryOperationsCombineSourcePatternAndDestination) {
    const COLORREF src = RGB(0xF0, 0x0F, 0x55);
    const COLORREF dst = RGB(0xCC, 0x33, 0xAA);
    const COLORREF pat = RGB(0x81, 0x42, 0x24);
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    const Case cases[] = {
        {SRCCOPY, src},         {SRCAND, src & dst},    {SRCPAINT, src | dst},
        {SRCINVERT, src ^ dst}, {PATCOPY, pat},         {DSTINVERT, ~dst & 0xFFFFFF},
        {BLACKNESS, 0},         {WHITENESS, 0xFFFFFF},  {NOTSRCCOPY, ~src & 0xFFFFFF},
        {MERGECOPY, src & pat}, {PATINVERT, pat ^ dst},
    };
    for (int bits : {24, 32}) {
        for (const Case& c : cases) {
            GdiTestBitmap from(4, 4, 32);
            GdiTestBitmap to(4, 4, bits);
            from.Fill(src);
            to.Fill(dst);
            HBRUSH brush = CreateSolidBrush(pat);
            // The pattern comes from the brush selected into the destination. The old brush goes
            // back before the delete, which would otherwise be put off until the context lets go.
            HGDIOBJ old = SelectObject(to.Dc(), brush);
            ASSERT_TRUE(BitBlt(to.Dc(), 1, 1, 2, 2, from.Dc(), 0, 0, c.rop)) << std::hex << c.rop;
            EXPECT_EQ(to.At(1, 1), c.expected) << std::hex << c.rop << " at " << std::dec << bits;
            EXPECT_EQ(to.At(2, 2), c.expected);
            EXPECT_EQ(to.At(3, 3), dst);
            EXPECT_EQ(to.At(0, 1), dst);
            SelectObject(to.Dc(), old);
            DeleteObject(brush);
        }
    }
    // Operations without a source need none; the others fail without one.
    GdiTestBitmap to(2, 2, 24);
    EXPECT_TRUE(BitBlt(to.Dc(), 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(to.At(0, 0), RGB(255, 255, 255));
    EXPECT_FALSE(BitBlt(to.Dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
}

TEST(GdiBlitTest, CopiesBetweenDepthsKeepColoursAndClipToBothBitmaps) {
    GdiTestBitmap from(6, 5, 24);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The factors keep each channel within a byte, at most 200, and give each pixel its
            // own colour, so a shifted copy shows.
            SetPixel(from.Dc(), x, y, RGB(x * 40, y * 50, 7));
        }
    }
    for (int bits : {32, 24, 16}) {
        GdiTestBitmap to(4, 4, bits);
        // 8 survives 5-5-5 unchanged (8 >> 3 is 1, which expands to 8 again), so the untouched row
        // compares equal at 16 bits too.
        to.Fill(RGB(8, 8, 8));
        // The box starts one column left of the bitmap, so column 0 takes source column 2 + 1 = 3;
        // width and height run past both bitmaps and are cut.
        ASSERT_TRUE(BitBlt(to.Dc(), -1, 1, 10, 10, from.Dc(), 2, 1, SRCCOPY));
        // Source (3, 1) is RGB(120, 50, 7). At 16 bits 120 >> 3 is 15, which expands to 15 * 8 +
        // (15 >> 2) = 123; 50 becomes 6 and then 49, and 7 becomes 0.
        const COLORREF expected =
            bits == 16 ? RGB(123, 49, 0) : RGB(120, 50, 7); // 5-5-5 keeps 5 bits
        EXPECT_EQ(to.At(0, 1), expected) << bits;           // source (3, 1)
        EXPECT_EQ(to.At(0, 0), RGB(8, 8, 8));
    }
    // Into a table bitmap the nearest entry is taken.
    GdiTestBitmap eight(2, 2, 8);
    SetPixel(from.Dc(), 0, 0, RGB(250, 5, 5));
    BitBlt(eight.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(eight.At(0, 0), RGB(255, 0, 0));
}

TEST(GdiBlitTest, OverlappingCopyInOneBitmapReadsTheOriginal) {
    GdiTestBitmap b(6, 1, 24);
    for (int x = 0; x < 6; ++x) {
        SetPixel(b.Dc(), x, 0, RGB(x, 0, 0));
    }
    // Source columns 0 to 4 go to 1 to 5. Copying from left to right in place would smear pixel 0
    // over the row; each pixel must get its left neighbour's earlier value.
    BitBlt(b.Dc(), 1, 0, 5, 1, b.Dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 6; ++x) {
        EXPECT_EQ(b.At(x, 0), RGB(x - 1, 0, 0));
    }
    SetPixel(b.Dc(), 0, 0, RGB(9, 9, 9));
    BitBlt(b.Dc(), 1, 0, 5, 1, b.Dc(), 0, 0, SRCINVERT); // through the general path
    // The first copy left 0 in pixel 1, so the XOR yields the 9 of pixel 0.
    EXPECT_EQ(b.At(1, 0), RGB(9 ^ 0, 9, 9));
}

TEST(GdiBlitTest, StretchEnlargesShrinksAndMirrors) {
    GdiTestBitmap from(2, 2, 32);
    SetPixel(from.Dc(), 0, 0, RGB(255, 0, 0));
    SetPixel(from.Dc(), 1, 0, RGB(0, 255, 0));
    SetPixel(from.Dc(), 0, 1, RGB(0, 0, 255));
    SetPixel(from.Dc(), 1, 1, RGB(255, 255, 255));
    GdiTestBitmap to(4, 4, 24);
    ASSERT_TRUE(StretchBlt(to.Dc(), 0, 0, 4, 4, from.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(to.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(to.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(to.At(2, 1), RGB(0, 255, 0));
    EXPECT_EQ(to.At(3, 3), RGB(255, 255, 255));
    // A negative destination width mirrors left to right.
    StretchBlt(to.Dc(), 4, 0, -4, 4, from.Dc(), 0, 0, 2, 2, SRCCOPY);
    // x 4 with width -4 covers columns 0 to 3, with source column 1 now on the left.
    EXPECT_EQ(to.At(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(to.At(3, 0), RGB(255, 0, 0));
    // Shrinking 4 to 2 takes every second pixel.
    GdiTestBitmap small(2, 2, 24);
    StretchBlt(small.Dc(), 0, 0, 2, 2, to.Dc(), 0, 0, 4, 4, SRCCOPY);
    // After the mirrored copy the lower right 2 by 2 block of to is blue throughout, from source
    // (0, 1).
    EXPECT_EQ(small.At(1, 1), RGB(0, 0, 255));
}

TEST(GdiBlitTest, HalftoneShrinkingAveragesAndOtherModesPick) {
    GdiTestBitmap from(4, 2, 24);
    from.Fill(RGB(0, 0, 0));
    SetPixel(from.Dc(), 1, 0, RGB(255, 255, 255));
    SetPixel(from.Dc(), 1, 1, RGB(255, 255, 255));
    GdiTestBitmap to(2, 1, 24);
    EXPECT_EQ(SetStretchBltMode(to.Dc(), HALFTONE), BLACKONWHITE);
    StretchBlt(to.Dc(), 0, 0, 2, 1, from.Dc(), 0, 0, 4, 2, SRCCOPY);
    // Column 1 is white in both rows. Target pixel 0 covers source columns 0 and 1 over two rows:
    // 2 * 255 / 4 = 127.5, rounded up to 128.
    EXPECT_EQ(to.At(0, 0), RGB(128, 128, 128)); // two white of four
    EXPECT_EQ(to.At(1, 0), RGB(0, 0, 0));
    SetStretchBltMode(to.Dc(), COLORONCOLOR);
    StretchBlt(to.Dc(), 0, 0, 2, 1, from.Dc(), 0, 0, 4, 2, SRCCOPY);
    const COLORREF picked = to.At(0, 0);
    EXPECT_TRUE(picked == RGB(0, 0, 0) || picked == RGB(255, 255, 255));
}

TEST(GdiBlitTest, MonochromeBitmapsUseTextAndBackgroundColours) {
    HDC screen = GetDC(nullptr);
    HDC monoDc = CreateCompatibleDC(screen);
    // The high bit is the leftmost pixel: 0x80 sets (0, 0) and 0x40 sets (1, 1).
    const BYTE rows[] = {0x80, 0, 0x40, 0}; // 2 by 2: rows padded to 2 bytes
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
    HGDIOBJ old = SelectObject(monoDc, mono);
    GdiTestBitmap to(2, 2, 24);
    SetTextColor(to.Dc(), RGB(255, 0, 0)); // for the 0 bits
    SetBkColor(to.Dc(), RGB(0, 0, 255));   // for the 1 bits
    BitBlt(to.Dc(), 0, 0, 2, 2, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(to.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(to.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(to.At(1, 1), RGB(0, 0, 255));
    // Colour to monochrome: the source's background colour gives 1 bits.
    SetPixel(to.Dc(), 0, 1, RGB(9, 9, 9));
    SetBkColor(to.Dc(), RGB(9, 9, 9));
    SetBkColor(monoDc, RGB(9, 9, 9));
    BitBlt(monoDc, 0, 0, 2, 2, to.Dc(), 0, 0, SRCCOPY);
    // The 1 bit reads as white and not as the background colour set on monoDc, so GetPixel reports
    // the bit, not the context's colours.
    EXPECT_EQ(GetPixel(monoDc, 0, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDc, 1, 0), RGB(0, 0, 0));
    SelectObject(monoDc, old);
    DeleteObject(mono);
    DeleteDC(monoDc);
    ReleaseDC(nullptr, screen);
}

TEST(GdiBlitTest, ScreenContextDrawsNowhereAndReadsBlack) {
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(Rectangle(screen, 0, 0, 10, 10));
    GdiTestBitmap to(2, 2, 24);
    // White beforehand, so black can only come from the copy.
    to.Fill(RGB(255, 255, 255));
    EXPECT_TRUE(BitBlt(to.Dc(), 0, 0, 2, 2, screen, 0, 0, SRCCOPY));
    EXPECT_EQ(to.At(1, 1), RGB(0, 0, 0));
    ReleaseDC(nullptr, screen);
}

// Builds a BITMAPINFO in bytes, with room for 256 table entries behind the header even when table
// is empty. table may hold at most 256 entries, or the copy would run past the buffer.
std::vector<BYTE> Info(LONG width, LONG height, WORD bits, std::vector<RGBQUAD> table = {}) {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    BITMAPINFOHEADER h{
        40, width, height, 1, bits, BI_RGB, 0, 0, 0, static_cast<DWORD>(table.size()), 0};
    std::memcpy(info.data(), &h, sizeof(h));
    if (!table.empty()) {
        std::memcpy(info.data() + 40, table.data(), table.size() * 4);
    }
    return info;
}

TEST(GdiBlitTest, StretchDIBitsMeasuresABottomUpSourceFromItsLowerLeftCorner) {
    // 2 by 3 pixels, 24 bits, bottom-up: the first row in memory is the bottom one.
    const std::vector<BYTE> info = Info(2, 3, 24);
    // Two pixels take 6 bytes, padded to a stride of 8, and each pixel is stored as blue, green,
    // red.
    const BYTE rows[3][8] = {
        {0, 0, 255, 0, 0, 255, 0, 0}, // bottom: red
        {0, 255, 0, 0, 255, 0, 0, 0}, // middle: green
        {255, 0, 0, 255, 0, 0, 0, 0}, // top: blue
    };
    GdiTestBitmap to(2, 3, 32);
    ASSERT_EQ(StretchDIBits(to.Dc(), 0, 0, 2, 3, 0, 0, 2, 3, rows,
                            reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                            SRCCOPY),
              3);
    EXPECT_EQ(to.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(to.At(0, 2), RGB(255, 0, 0));
    // The one bottom row, source y 0 from below.
    to.Fill(RGB(0, 0, 0));
    StretchDIBits(to.Dc(), 0, 0, 2, 1, 0, 0, 2, 1, rows,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(to.At(1, 0), RGB(255, 0, 0));
    // A header GDI refuses draws nothing.
    std::vector<BYTE> bad = Info(2, 3, 7);
    EXPECT_EQ(StretchDIBits(to.Dc(), 0, 0, 2, 3, 0, 0, 2, 3, rows,
                            reinterpret_cast<const BITMAPINFO*>(bad.data()), DIB_RGB_COLORS,
                            SRCCOPY),
              0);
}

// Reads a screen-compatible bitmap out in three forms and writes it back. One header buffer serves
// throughout and has to be reset before each change of format, because GetDIBits writes to it.
TEST(GdiBlitTest, GetDIBitsDescribesThenCopiesRowsAndTables) {
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 2);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, ddb);
    SetPixel(dc, 0, 0, RGB(255, 0, 0)); // top-left
    SetPixel(dc, 2, 1, RGB(0, 0, 255)); // bottom-right
    // GetDIBits and SetDIBits need the bitmap not to be selected into a context.
    SelectObject(dc, old);

    std::vector<BYTE> info(40 + 256 * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    // A zero biBitCount with no bits pointer asks for the bitmap's own format, so biSize is the
    // one field to set.
    h->biSize = 40;
    ASSERT_NE(
        GetDIBits(screen, ddb, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS), 0);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biBitCount, 32);

    // As a 24-bit bottom-up DIB: size completed first, then the rows.
    *h = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_NE(
        GetDIBits(screen, ddb, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS), 0);
    EXPECT_EQ(h->biSizeImage, 24u); // stride 12, 2 rows
    std::vector<BYTE> rows(h->biSizeImage, 0xEE);
    EXPECT_EQ(
        GetDIBits(screen, ddb, 0, 2, rows.data(), reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS),
        2);
    EXPECT_EQ(rows[12 + 2], 255); // top row (second in memory), first pixel, red byte
    EXPECT_EQ(rows[6 + 0], 255);  // bottom row, third pixel, blue byte

    // As 4 bits: the sixteen-colour table comes with it.
    *h = BITMAPINFOHEADER{40, 3, 2, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    // Three 4-bit pixels take 2 bytes, padded to 4, so two rows need 8. The top row starts at byte
    // 4, and the high half of a byte is the left pixel.
    std::vector<BYTE> nibbles(8, 0);
    EXPECT_EQ(GetDIBits(screen, ddb, 0, 2, nibbles.data(), reinterpret_cast<BITMAPINFO*>(h),
                        DIB_RGB_COLORS),
              2);
    const auto* table = reinterpret_cast<const RGBQUAD*>(info.data() + 40);
    EXPECT_EQ(table[15].rgbRed, 255);
    EXPECT_EQ(table[12].rgbBlue, 255); // index 12 is blue
    EXPECT_EQ(nibbles[4] >> 4, 9);     // top-left red is index 9
    EXPECT_EQ(nibbles[0] & 0x0F, 0);   // bottom-left black

    // Back: SetDIBits of a changed row, and CreateDIBitmap from the 24-bit rows.
    *h = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Bytes 0 to 2 are the first pixel of the lower row in blue, green, red order; the top row
    // still holds what was read, so red must survive at (0, 0).
    rows[0] = 0;
    rows[1] = 255;
    rows[2] = 0; // bottom-left green
    EXPECT_EQ(
        SetDIBits(screen, ddb, 0, 2, rows.data(), reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS),
        2);
    HBITMAP copy = CreateDIBitmap(screen, h, CBM_INIT, rows.data(),
                                  reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS);
    ASSERT_NE(copy, nullptr);
    for (HBITMAP bm : {ddb, copy}) {
        old = SelectObject(dc, bm);
        EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 255, 0));
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
        SelectObject(dc, old);
    }
    DeleteObject(copy);
    DeleteObject(ddb);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST(GdiBlitTest, PalettesHoldTheirEntries) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY), 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[2] = PALETTEENTRY{10, 20, 30, 0};
    HPALETTE palette = CreatePalette(lp);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY e{};
    // Five entries are asked for from index 2, but the palette ends after one; e has room for just
    // that one.
    EXPECT_EQ(GetPaletteEntries(palette, 2, 5, &e), 1u);
    EXPECT_EQ(e.peGreen, 20);
    EXPECT_EQ(GetPaletteEntries(palette, 3, 1, &e), 0u);
    HDC screen = GetDC(nullptr);
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    EXPECT_NE(RealizePalette(screen), GDI_ERROR);
    EXPECT_TRUE(DeleteObject(palette)); // deferred: still selected
    SelectPalette(screen, previous, FALSE);
    // Selecting the previous palette released the last hold, which completed the delete.
    EXPECT_EQ(GetObjectType(palette), 0u);
    ReleaseDC(nullptr, screen);
    // The block is otherwise the one that worked before, so the version alone causes the refusal.
    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), nullptr);
}

} // namespace

namespace {

TEST(GdiBlitTest, AlphaBlendWithPremultipliedAndConstantAlpha) {
    GdiTestBitmap source(2, 1, 32);
    // Pixel 0: red at half coverage, premultiplied (128, 0, 0, alpha 128); pixel 1 opaque blue.
    const BYTE pixels[8] = {0, 0, 128, 128, 255, 0, 0, 255};
    std::memcpy(source.Bits(), pixels, sizeof(pixels));
    GdiTestBitmap to(2, 1, 24);
    to.Fill(RGB(255, 255, 255));
    // A constant alpha of 255 leaves the pixels' own alpha as it is.
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(to.Dc(), 0, 0, 2, 1, source.Dc(), 0, 0, 2, 1, perPixel));
    // Over white, red is 128 + 255 * (255 - 128) / 255 = 255 and the others are 0 + 127. The
    // source is not multiplied by its alpha again, or red would end at 191.
    EXPECT_EQ(to.At(0, 0), RGB(255, 127, 127));
    EXPECT_EQ(to.At(1, 0), RGB(0, 0, 255));

    // Constant alpha alone: a 24-bit source at half strength over black.
    GdiTestBitmap solid(1, 1, 24);
    solid.Fill(RGB(200, 100, 0));
    GdiTestBitmap black(1, 1, 24);
    black.Fill(RGB(0, 0, 0));
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(black.Dc(), 0, 0, 1, 1, solid.Dc(), 0, 0, 1, 1, half));
    // 200 * 128 / 255 is 100 and 100 * 128 / 255 is 50 after rounding.
    EXPECT_EQ(black.At(0, 0), RGB(100, 50, 0));

    // A source box outside the source, or a negative size, is refused.
    EXPECT_FALSE(AlphaBlend(to.Dc(), 0, 0, 2, 1, source.Dc(), 1, 0, 2, 1, perPixel));
    EXPECT_FALSE(AlphaBlend(to.Dc(), 0, 0, -2, 1, source.Dc(), 0, 0, 2, 1, perPixel));
    // The first field is the blend operation; AC_SRC_OVER, which is 0, is the one defined.
    BLENDFUNCTION bad{1, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(to.Dc(), 0, 0, 2, 1, source.Dc(), 0, 0, 2, 1, bad));
}

} // namespace
