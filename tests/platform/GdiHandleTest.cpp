// Handles: typed, stale and foreign values refused; selection keeps objects alive; DIB sections
// and bitmaps describe themselves.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiHandleTable.h"
#include "support/GdiTestBitmap.h"

namespace {

TEST(GdiHandleTest, HandlesFitIn32BitsAndStaleOrForeignOnesFail) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    ASSERT_NE(pen, nullptr);
    // The limit leaves the top bit of a 32-bit value 0 too, so a handle also stays positive as a
    // signed 32-bit number.
    EXPECT_LE(reinterpret_cast<uintptr_t>(pen), 0x7FFFFFFFu);
    LOGPEN log{};
    EXPECT_EQ(GetObjectW(pen, sizeof(log), &log), static_cast<int>(sizeof(log)));
    EXPECT_EQ(log.lopnColor, RGB(1, 2, 3));
    EXPECT_TRUE(DeleteObject(pen));

    // The slot is free now; a new object must not answer to the old value.
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    EXPECT_NE(reinterpret_cast<uintptr_t>(brush), reinterpret_cast<uintptr_t>(pen));
    EXPECT_EQ(GetObjectW(pen, sizeof(log), &log), 0);
    EXPECT_FALSE(DeleteObject(pen));

    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    // Small numbers and values of the wrong kind are not handles.
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(5)), nullptr);
    // brush is live but not a context: the kind has to be checked, not just whether the slot is in
    // use.
    EXPECT_EQ(SetROP2(reinterpret_cast<HDC>(brush), R2_XORPEN), 0);
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(uintptr_t{0x1234567}), HORZRES), 0);
    // The lookup must consider the full 64 bits; cutting them off would leave 0x12345678, which
    // could meet a real slot.
    EXPECT_EQ(SetROP2(reinterpret_cast<HDC>(uintptr_t{0xFFFFFFFF12345678}), R2_XORPEN), 0);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(brush)));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), 0);
    EXPECT_FALSE(DeleteDC(dc));
    DeleteObject(brush);
}

TEST(GdiHandleTest, SelectedPenIsFreedWhenDeselectedAndBitmapDeletionRefused) {
    DeleteDC(CreateCompatibleDC(nullptr)); // the stock objects exist from here on
    // The count is compared after the block, when target has been destroyed, so a pen or bitmap
    // left behind by the deferred delete would show as a difference.
    const size_t live = GdiHandleTable::Get().LiveCount();
    {
        GdiTestBitmap target(4, 4, 24);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ oldPen = SelectObject(target.Dc(), pen);
        EXPECT_TRUE(DeleteObject(pen)); // deferred while selected
        EXPECT_EQ(GetCurrentObject(target.Dc(), OBJ_PEN), pen);
        MoveToEx(target.Dc(), 0, 1, nullptr);
        // The pen was deleted above but is still selected, so the line must come out in its red.
        LineTo(target.Dc(), 4, 1);
        EXPECT_EQ(target.At(2, 1), RGB(255, 0, 0));
        SelectObject(target.Dc(), oldPen);
        EXPECT_EQ(GetObjectType(pen), 0u); // gone now

        // A bitmap selected into a context is not deleted, and is in one context at a time.
        EXPECT_FALSE(DeleteObject(target.Bitmap()));
        HDC other = CreateCompatibleDC(nullptr);
        EXPECT_EQ(SelectObject(other, target.Bitmap()), nullptr);
        DeleteDC(other);
    }
    EXPECT_EQ(GdiHandleTable::Get().LiveCount(), live);
}

// Leaves the delete of the brush pending, then saves the state, so that both the current and the
// saved state hold it. DeleteDC has to release both holds, or the brush would stay alive and the
// count would not return to live.
TEST(GdiHandleTest, DeletingAContextReleasesWhatItHeld) {
    DeleteDC(CreateCompatibleDC(nullptr));
    const size_t live = GdiHandleTable::Get().LiveCount();
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    SelectObject(dc, brush);
    DeleteObject(brush);
    SaveDC(dc);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bitmap);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetObjectType(brush), 0u);
    // No delete was asked for the bitmap, so the context just lets go of it and the handle stays
    // valid until the explicit DeleteObject.
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GdiHandleTable::Get().LiveCount(), live);
}

TEST(GdiHandleTest, StockObjectsAndDefaults) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH))); // stock objects stay
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof(lb), &lb),
              static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
    // A new memory context holds a 1 by 1 monochrome bitmap; compatible bitmaps follow it.
    BITMAP bm{};
    GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Made from dc, the bitmap takes the depth of what is selected there, 1 bit; made from the
    // screen further down, it gets 32.
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
    GetObjectW(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
    GetObjectW(colour, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    // The first release succeeds and uses the handle up, so repeating it gives 0.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    DeleteObject(colour);
    DeleteDC(dc);
}

TEST(GdiHandleTest, DibSectionDescribesItself) {
    GdiTestBitmap dib(3, 5, 24);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(dib.Bitmap(), sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 5);
    // 3 pixels of 3 bytes are 9, padded to a stride of 12; over 5 rows that gives the 60 of
    // biSizeImage.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBits, dib.Bits());
    EXPECT_EQ(ds.dsBmih.biSizeImage, 60u);
    BITMAP bm{};
    // The size passed decides how much is filled in: a BITMAP gets just the first part of a
    // DIBSECTION. With no buffer the full size is returned.
    EXPECT_EQ(GetObjectW(dib.Bitmap(), sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(GetObjectW(dib.Bitmap(), 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
}

TEST(GdiHandleTest, DibSectionRefusesBadHeaders) {
    struct Case {
        LONG width, height;
        WORD bitCount;
        DWORD compression;
        DWORD size;
    };
    // The last two cases aim at overflow. 0x7FFFFFFF squared at 4 bytes a pixel is far beyond 32
    // bits, and INT32_MIN has no positive counterpart, although a negative height as such marks a
    // top-down bitmap.
    const Case cases[] = {
        {0, 4, 24, BI_RGB, 40},         {4, 0, 24, BI_RGB, 40},
        {-4, 4, 24, BI_RGB, 40},        {4, 4, 2, BI_RGB, 40},
        {4, 4, 24, BI_BITFIELDS, 40},   {4, 4, 8, BI_RLE8, 40},
        {4, 4, 24, BI_RGB, 12},         {0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, 40},
        {4, INT32_MIN, 24, BI_RGB, 40},
    };
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader = {c.size, c.width, c.height, 1, c.bitCount, c.compression, 0, 0, 0, 0, 0};
        // Starting from a non-null value shows that a refusal itself sets bits to null.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.width << "x" << c.height << " bpp " << c.bitCount;
        EXPECT_EQ(bits, nullptr);
    }
}

} // namespace
