// Hatch brushes of the drawing stand-in: the six 8 by 8 patterns in one phase (the straight lines
// in row and column 3, where the diagonals cross), laid from the device origin whatever the
// figure's position, the viewport origin or the bitmap's row order, with the background mode and
// colour deciding the clear pixels.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "support/GdiTestBitmap.h"

#include <string>

namespace {

constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kPage = RGB(0, 200, 0);
constexpr COLORREF kBack = RGB(0, 0, 200);

struct StyleCase {
    int style;
    const char* name;
    bool (*set)(int x, int y); // x and y are device pixels modulo 8
};

const StyleCase kStyles[] = {
    {HS_HORIZONTAL, "horizontal", [](int, int y) { return y == 3; }},
    {HS_VERTICAL, "vertical", [](int x, int) { return x == 3; }},
    {HS_FDIAGONAL, "falling", [](int x, int y) { return x == y; }},
    {HS_BDIAGONAL, "rising", [](int x, int y) { return x + y == 7; }},
    {HS_CROSS, "cross", [](int x, int y) { return x == 3 || y == 3; }},
    {HS_DIAGCROSS, "diagonal cross", [](int x, int y) { return x == y || x + y == 7; }},
};

// Fills the box with a hatch brush and no pen; returns the pixels that differ from the rule.
std::string Mismatches(GdiTestBitmap& b, const StyleCase& c, RECT box, POINT viewport, bool opaque,
                       int width, int height) {
    b.Fill(kPage);
    HBRUSH brush = CreateHatchBrush(c.style, kInk);
    HGDIOBJ oldBrush = SelectObject(b.Dc(), brush);
    HGDIOBJ oldPen = SelectObject(b.Dc(), GetStockObject(NULL_PEN));
    SetBkMode(b.Dc(), opaque ? OPAQUE : TRANSPARENT);
    SetBkColor(b.Dc(), kBack);
    SetViewportOrgEx(b.Dc(), viewport.x, viewport.y, nullptr);
    Rectangle(b.Dc(), box.left, box.top, box.right + 1, box.bottom + 1);
    SetViewportOrgEx(b.Dc(), 0, 0, nullptr);
    SelectObject(b.Dc(), oldPen);
    SelectObject(b.Dc(), oldBrush);
    DeleteObject(brush);

    std::string out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= box.left + viewport.x && x < box.right + viewport.x &&
                                y >= box.top + viewport.y && y < box.bottom + viewport.y;
            COLORREF want = kPage;
            if (inside)
                want = c.set(x % 8, y % 8) ? kInk : (opaque ? kBack : kPage);
            if (b.At(x, y) != want)
                out += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    return out;
}

TEST(GdiHatchTest, EachStyleIsItsPatternFromTheDeviceOrigin) {
    for (bool topDown : {false, true}) {
        GdiTestBitmap b(40, 32, 24, topDown);
        for (const StyleCase& c : kStyles) {
            // An odd position and a shifted viewport: the pattern still follows device pixels.
            EXPECT_EQ(Mismatches(b, c, {3, 5, 30, 27}, {0, 0}, true, 40, 32), "")
                << c.name << (topDown ? " top-down" : " bottom-up");
            EXPECT_EQ(Mismatches(b, c, {1, 2, 25, 20}, {5, 3}, false, 40, 32), "")
                << c.name << " shifted viewport, transparent";
        }
    }
}

TEST(GdiHatchTest, EveryPixelFormatTakesThePattern) {
    for (int bits : {8, 16, 32}) {
        GdiTestBitmap b(24, 16, bits);
        // Colours the 8-bit table holds exactly.
        b.Fill(RGB(255, 255, 255));
        HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
        HGDIOBJ oldBrush = SelectObject(b.Dc(), brush);
        HGDIOBJ oldPen = SelectObject(b.Dc(), GetStockObject(NULL_PEN));
        SetBkMode(b.Dc(), TRANSPARENT);
        Rectangle(b.Dc(), 0, 0, 25, 17);
        EXPECT_EQ(b.At(11, 5), RGB(0, 0, 0)) << bits;
        EXPECT_EQ(b.At(5, 11), RGB(0, 0, 0)) << bits;
        EXPECT_EQ(b.At(5, 5), RGB(255, 255, 255)) << bits;
        SelectObject(b.Dc(), oldPen);
        SelectObject(b.Dc(), oldBrush);
        DeleteObject(brush);
    }
}

TEST(GdiHatchTest, HatchGoesThroughTheRasterOperation) {
    // A highlighter's operations: masking on a light page, merging on a black one; the clear
    // pixels of a transparent hatch stay as they were.
    struct Case {
        COLORREF page;
        int rop;
        COLORREF line;
    };
    const Case cases[] = {{RGB(255, 255, 0), R2_MASKPEN, RGB(255, 0, 0)},
                          {RGB(0, 0, 0), R2_MERGEPEN, RGB(255, 0, 0)},
                          {RGB(0, 0, 255), R2_MERGEPEN, RGB(255, 0, 255)}};
    for (const Case& c : cases) {
        GdiTestBitmap b(16, 16, 24);
        b.Fill(c.page);
        HBRUSH brush = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
        HGDIOBJ oldBrush = SelectObject(b.Dc(), brush);
        HGDIOBJ oldPen = SelectObject(b.Dc(), GetStockObject(NULL_PEN));
        SetBkMode(b.Dc(), TRANSPARENT);
        SetROP2(b.Dc(), c.rop);
        Rectangle(b.Dc(), 0, 0, 17, 17);
        SetROP2(b.Dc(), R2_COPYPEN);
        EXPECT_EQ(b.At(4, 11), c.line) << c.rop;
        EXPECT_EQ(b.At(4, 12), c.page) << c.rop;
        SelectObject(b.Dc(), oldPen);
        SelectObject(b.Dc(), oldBrush);
        DeleteObject(brush);
    }
}

TEST(GdiHatchTest, UnknownStylesMakeNoBrush) {
    EXPECT_EQ(CreateHatchBrush(-1, kInk), nullptr);
    EXPECT_EQ(CreateHatchBrush(6, kInk), nullptr);
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, kInk);
    ASSERT_NE(brush, nullptr);
    LOGBRUSH info{};
    ASSERT_EQ(GetObjectW(brush, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(info.lbColor, kInk);
    EXPECT_EQ(info.lbHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
    DeleteObject(brush);
}

} // namespace
