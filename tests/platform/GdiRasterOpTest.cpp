// Raster operations: every binary operation by its bitwise formula on white and on black, on
// every depth; the XOR rubber band; the same figure in 24 and 32 bits.
#include <gtest/gtest.h>

#include "support/GdiTestBitmap.h"

namespace {

// The result of a binary raster operation on one bit of pen P and destination D.
int RopBit(int rop2, int p, int d) {
    return ((rop2 - 1) >> (2 * p + d)) & 1;
}

COLORREF Expected(int rop2, COLORREF pen, COLORREF dst) {
    COLORREF out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        out |= static_cast<COLORREF>(RopBit(rop2, (pen >> bit) & 1, (dst >> bit) & 1)) << bit;
    }
    return out;
}

void DrawLine(HDC dc, int rop2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, rop2);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, 4, 1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

TEST(GdiRasterOpTest, EveryBinaryOperationOnWhiteAndBlackAtTrueColour) {
    const COLORREF pen = RGB(0x12, 0xC5, 0x6A);
    for (int bits : {24, 32}) {
        for (COLORREF background : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
            for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
                GdiTestBitmap b(4, 3, bits);
                b.Fill(background);
                DrawLine(b.Dc(), rop2, pen);
                EXPECT_EQ(b.At(2, 1), Expected(rop2, pen, background))
                    << "rop " << rop2 << " at " << bits << " bits on " << background;
                EXPECT_EQ(b.At(2, 0), background); // untouched beside the line
            }
        }
    }
}

TEST(GdiRasterOpTest, OperationsWorkOnPaletteIndexesAtLowDepths) {
    // On 1, 4 and 8 bits the operation applies to the colour-table index, as in GDI: with
    // black at index 0 and white at the last index, the common operations give the same colours
    // as at true colour.
    for (int bits : {1, 4, 8}) {
        std::vector<RGBQUAD> table(size_t{1} << bits, RGBQUAD{0, 0, 0, 0});
        table.back() = RGBQUAD{255, 255, 255, 0};
        for (COLORREF background : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
            for (COLORREF pen : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
                for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
                    GdiTestBitmap b(4, 3, bits, false, table);
                    b.Fill(background);
                    DrawLine(b.Dc(), rop2, pen);
                    EXPECT_EQ(b.At(2, 1), Expected(rop2, pen, background))
                        << "rop " << rop2 << " at " << bits << " bits";
                }
            }
        }
    }
}

TEST(GdiRasterOpTest, SixteenBitPixelsKeepTheirFiveBitChannels) {
    GdiTestBitmap b(4, 3, 16);
    b.Fill(RGB(255, 255, 255));
    DrawLine(b.Dc(), R2_MASKPEN, RGB(255, 0, 0));
    EXPECT_EQ(b.At(1, 1), RGB(255, 0, 0));
    DrawLine(b.Dc(), R2_NOT, 0);
    EXPECT_EQ(b.At(1, 1), RGB(0, 255, 255));
}

TEST(GdiRasterOpTest, XorRubberBandDrawnTwiceRestoresTheBitmap) {
    for (int bits : {8, 24, 32}) {
        GdiTestBitmap b(40, 30, bits);
        // A picture to draw over: stripes of several colours.
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                SetPixel(b.Dc(), x, y, (x + y) % 3 == 0 ? RGB(255, 0, 0) : RGB(255, 255, 255));
            }
        }
        const std::vector<BYTE> before(b.Bits(), b.Bits() + 40 * 30 * bits / 8);
        HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(b.Dc(), dot);
        SetROP2(b.Dc(), R2_NOTXORPEN);
        SetBkMode(b.Dc(), TRANSPARENT);
        for (int pass = 0; pass < 2; ++pass) {
            MoveToEx(b.Dc(), 3, 4, nullptr);
            LineTo(b.Dc(), 35, 4);
            LineTo(b.Dc(), 35, 25);
            LineTo(b.Dc(), 3, 25);
            LineTo(b.Dc(), 3, 4);
            MoveToEx(b.Dc(), 3, 4, nullptr);
            LineTo(b.Dc(), 37, 28); // a diagonal across the box
            if (pass == 0) {
                EXPECT_NE(std::vector<BYTE>(b.Bits(), b.Bits() + before.size()), before);
            }
        }
        EXPECT_EQ(std::vector<BYTE>(b.Bits(), b.Bits() + before.size()), before) << bits;
        SelectObject(b.Dc(), old);
        DeleteObject(dot);
    }
}

TEST(GdiRasterOpTest, SameFigureGivesTheSameColoursIn24And32Bits) {
    GdiTestBitmap b24(30, 20, 24);
    GdiTestBitmap b32(30, 20, 32);
    for (GdiTestBitmap* b : {&b24, &b32}) {
        b->Fill(RGB(200, 220, 240));
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &lb, 0, nullptr);
        HGDIOBJ oldBrush = SelectObject(b->Dc(), brush);
        HGDIOBJ oldPen = SelectObject(b->Dc(), pen);
        SetROP2(b->Dc(), R2_MASKPEN);
        const POINT tri[] = {{2, 2}, {27, 5}, {10, 18}};
        Polygon(b->Dc(), tri, 3);
        SetROP2(b->Dc(), R2_MERGEPEN);
        Ellipse(b->Dc(), 15, 2, 29, 16);
        SelectObject(b->Dc(), oldBrush);
        SelectObject(b->Dc(), oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    int differing = 0;
    bool sawFill = false;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            differing += b24.At(x, y) != b32.At(x, y);
            sawFill = sawFill || b24.At(x, y) == RGB(200, 220, 0);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(sawFill); // the masked fill: background AND yellow
}

TEST(GdiRasterOpTest, FillAndOutlineOfOneFigureDoNotOverlap) {
    // With XOR, a pixel covered by both brush and pen would cancel: GDI fills inside the pen.
    GdiTestBitmap b(10, 10, 24);
    b.Fill(RGB(0, 0, 0));
    SetROP2(b.Dc(), R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(b.Dc(), pen);
    SelectObject(b.Dc(), GetStockObject(WHITE_BRUSH));
    Rectangle(b.Dc(), 1, 1, 9, 9);
    for (int y = 1; y < 9; ++y) {
        for (int x = 1; x < 9; ++x) {
            EXPECT_EQ(b.At(x, y), RGB(255, 255, 255)) << x << "," << y;
        }
    }
    EXPECT_EQ(b.At(9, 9), RGB(0, 0, 0));
    SelectObject(b.Dc(), oldPen);
    DeleteObject(pen);
}

TEST(GdiRasterOpTest, HatchBrushLeavesTheBackgroundWhenTransparent) {
    GdiTestBitmap b(8, 8, 24);
    b.Fill(RGB(0, 255, 0));
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(b.Dc(), hatch);
    SelectObject(b.Dc(), GetStockObject(NULL_PEN));
    SetBkMode(b.Dc(), TRANSPARENT);
    Rectangle(b.Dc(), 0, 0, 9, 9);
    EXPECT_EQ(b.At(3, 3), RGB(255, 0, 0)); // the line lies in row 3 of the pattern
    EXPECT_EQ(b.At(3, 1), RGB(0, 255, 0));
    SetBkMode(b.Dc(), OPAQUE);
    SetBkColor(b.Dc(), RGB(0, 0, 255));
    Rectangle(b.Dc(), 0, 0, 9, 9);
    EXPECT_EQ(b.At(3, 1), RGB(0, 0, 255));
    SelectObject(b.Dc(), old);
    DeleteObject(hatch);
}

} // namespace
