// The off-screen bitmap: strides, header, colour tables, its own context, and the copies in and
// out of it.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/gdi/GdiHandleTable.h"
#include "render/CRedDib.h"

namespace {

// Checks the memory layout, colour tables, handle ownership and copying of CRedDib, whose bitmap
// stays selected in a memory context of its own. Pixels are written through GDI and read from the
// raw bits, or the other way round, so that both views of the same memory must agree. The lifetime
// tests compare the number of live GDI handles before and after, and the last test carries pixels
// from one bitmap to another and back.
TEST(CRedDibTest, StridesFollowWidthAndDepth) {
    struct Case {
        int32_t width;
        int16_t bitCount;
        int32_t stride;
    };
    // Rows are rounded up to whole 32-bit words: 1 pixel at 24 bits fills one word and gives 4
    // bytes, 33 pixels at 1 bit need two and give 8, and 9 pixels at 4 bits are 36 bits, also 8.
    const Case cases[] = {{1, 24, 4}, {3, 24, 12}, {5, 32, 20}, {7, 32, 28},
                          {33, 1, 8}, {9, 4, 8},   {5, 8, 8},   {1, 1, 4}};
    for (const Case& c : cases) {
        CRedDib dib(c.width, 2, c.bitCount);
        EXPECT_EQ(dib.m_Stride, c.stride) << c.width << " at " << c.bitCount;
        ASSERT_NE(dib.m_pBits, nullptr);
        DIBSECTION ds{};
        // Only a bitmap made as a DIB section answers with the full DIBSECTION; a plain bitmap
        // would fill just the BITMAP part.
        ASSERT_EQ(GetObjectW(dib.m_hBitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
        EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 2953);
        EXPECT_EQ(ds.dsBmih.biYPelsPerMeter, 2953);
        EXPECT_EQ(ds.dsBmih.biHeight, 2); // bottom-up
        EXPECT_EQ(GetCurrentObject(dib.m_hMemDC, OBJ_BITMAP), dib.m_hBitmap);
    }
}

TEST(CRedDibTest, ColourTablesOfTheSmallDepths) {
    CRedDib mono(8, 1, 1);
    EXPECT_EQ(mono.m_Palette[0].rgbRed, 0);
    EXPECT_EQ(mono.m_Palette[1].rgbRed, 255);
    EXPECT_EQ(mono.m_Palette[1].rgbBlue, 255);

    CRedDib sixteen(8, 1, 4);
    const RGBQUAD& silver = sixteen.m_Palette[7];
    EXPECT_EQ((silver.rgbRed << 16) | (silver.rgbGreen << 8) | silver.rgbBlue, 0xC0C0C0);
    EXPECT_EQ(sixteen.m_Palette[1].rgbRed, 128);
    EXPECT_EQ(sixteen.m_Palette[1].rgbBlue, 0);
    EXPECT_EQ(sixteen.m_Palette[12].rgbBlue, 255);

    CRedDib cube(8, 1, 8);
    auto rgb = [&](int i) {
        const RGBQUAD& q = cube.m_Palette[i];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    EXPECT_EQ(rgb(31), RGB(0, 255, 255));
    // The greys run from 32 to 62 in steps of 8, as (i - 31) * 8: index 33 gives 16 and index 62
    // gives 248. The next step would be 256, so 63 holds 255.
    EXPECT_EQ(rgb(32), RGB(8, 8, 8));
    EXPECT_EQ(rgb(33), RGB(16, 16, 16));
    EXPECT_EQ(rgb(62), RGB(248, 248, 248));
    EXPECT_EQ(rgb(63), RGB(255, 255, 255));
    EXPECT_EQ(rgb(64), RGB(80, 0, 0));
    EXPECT_EQ(rgb(255), RGB(255, 255, 255));
    EXPECT_EQ(rgb(0), RGB(0, 0, 0));

    // The section carries the same table: a pixel of index 64 reads back as that colour.
    cube.m_pBits[0] = 64;
    EXPECT_EQ(GetPixel(cube.m_hMemDC, 0, 0), RGB(80, 0, 0));
}

TEST(CRedDibTest, PixelLayoutIsBottomUpBgr) {
    CRedDib dib(4, 3, 24);
    SetPixel(dib.m_hMemDC, 1, 0, RGB(10, 20, 30));
    // Row 0 on the device is the last row in memory. With a stride of 12 the pixel (1, 0) lies at
    // 2 * 12 + 3 = byte 27, blue first.
    const BYTE* p = dib.m_pBits + (dib.m_Height - 1 - 0) * dib.m_Stride + 1 * 3;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    CRedDib wide(4, 3, 32);
    SetPixel(wide.m_hMemDC, 3, 2, RGB(1, 2, 3));
    const BYTE* q = wide.m_pBits + 0 * wide.m_Stride + 3 * 4;
    EXPECT_EQ(q[0], 3);
    EXPECT_EQ(q[2], 1);
}

TEST(CRedDibTest, WithoutASectionItHoldsNothingAndFreesNothing) {
    DeleteDC(CreateCompatibleDC(nullptr)); // the stock objects exist from here on
    const size_t live = GdiHandleTable::Get().LiveCount();
    // The cases are an empty width, a depth of 2 bits, dimensions whose byte size overflows 32
    // bits, and a depth of 0.
    for (const auto& [w, h, bpp] : {std::tuple{0, 4, 24}, std::tuple{4, 4, 2},
                                    std::tuple{0x7FFFFFFF, 0x7FFFFFFF, 32}, std::tuple{4, 4, 0}}) {
        CRedDib dib(w, h, static_cast<int16_t>(bpp));
        EXPECT_EQ(dib.m_hMemDC, nullptr);
        EXPECT_EQ(dib.m_hBitmap, nullptr);
        EXPECT_EQ(dib.m_pBits, nullptr);
        const Point3D box[2] = {{0, 0, 0}, {4, 4, 0}};
        EXPECT_FALSE(CopyDcToDib(&dib, nullptr, box));
        EXPECT_FALSE(PaintDib(&dib, nullptr, 0, 0, box));
    }
    // The loop's bitmaps are already destroyed here, so the count shows that neither construction
    // nor destruction changed it.
    EXPECT_EQ(GdiHandleTable::Get().LiveCount(), live);
}

TEST(CRedDibTest, DestructionReleasesContextAndSection) {
    DeleteDC(CreateCompatibleDC(nullptr));
    const size_t live = GdiHandleTable::Get().LiveCount();
    {
        auto* dib = new CRedDib(16, 16, 24);
        // Without this rise the equality at the end would also hold if the handles were not
        // counted at all.
        EXPECT_GT(GdiHandleTable::Get().LiveCount(), live);
        delete dib;
    }
    EXPECT_EQ(GdiHandleTable::Get().LiveCount(), live);
}

TEST(CRedDibTest, SaveUnderCopyOutAndBack) {
    CRedDib view(40, 30, 24);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Each pixel's colour names its own position, so a copy shifted by even one pixel
            // shows in the values read back.
            SetPixel(view.m_hMemDC, x, y, RGB(x, y, 7));
        }
    }
    CRedDib saved(16, 16, 24);
    // Corners given as doubles are cut toward zero: 4.9 is 4, 20.99 is 20.
    const Point3D box[2] = {{4.9, 3.2, 0}, {20.99, 19.7, 0}};
    // The cut corners (4, 3) and (20, 19) span 16 by 16 pixels with the far edge left out, which
    // just fills the saved bitmap; its pixel (15, 15) therefore comes from (19, 18).
    ASSERT_TRUE(CopyDcToDib(&saved, view.m_hMemDC, box));
    EXPECT_EQ(GetPixel(saved.m_hMemDC, 0, 0), RGB(4, 3, 7));
    EXPECT_EQ(GetPixel(saved.m_hMemDC, 15, 15), RGB(19, 18, 7));

    // Draw over the area, then paint the saved pixels back: the view is as it was.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT over{4, 3, 20, 19};
    FillRect(view.m_hMemDC, &over, red);
    DeleteObject(red);
    // The offsets are the negated corner of the box, so that the view's pixel (4, 3) receives the
    // saved pixel (0, 0).
    ASSERT_TRUE(PaintDib(&saved, view.m_hMemDC, -4, -3, box));
    EXPECT_EQ(GetPixel(view.m_hMemDC, 4, 3), RGB(4, 3, 7));
    EXPECT_EQ(GetPixel(view.m_hMemDC, 19, 18), RGB(19, 18, 7));

    // Toward zero, not down: -0.7 is 0, so a box from (-0.7, -0.2) to (2.5, 1.9) is 2 by 1.
    SetPixel(saved.m_hMemDC, 2, 0, RGB(1, 1, 1));
    SetPixel(saved.m_hMemDC, 1, 1, RGB(1, 1, 1));
    const Point3D negative[2] = {{-0.7, -0.2, 0}, {2.5, 1.9, 0}};
    // The two marked pixels lie just right of and just below the 2 by 1 area, so a copy that
    // rounded outward would overwrite them.
    ASSERT_TRUE(CopyDcToDib(&saved, view.m_hMemDC, negative));
    EXPECT_EQ(GetPixel(saved.m_hMemDC, 0, 0), RGB(0, 0, 7));
    EXPECT_EQ(GetPixel(saved.m_hMemDC, 1, 0), RGB(1, 0, 7));
    EXPECT_EQ(GetPixel(saved.m_hMemDC, 2, 0), RGB(1, 1, 1)); // outside the 2 by 1 box
    EXPECT_EQ(GetPixel(saved.m_hMemDC, 1, 1), RGB(1, 1, 1));
}

} // namespace
