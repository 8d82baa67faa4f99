// Bitmap resources: the engine's five bitmaps load with their sizes; hostile blocks are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/Resources.h"
#include "platform/gdi/Gdi.h"

namespace {

// Loads bitmaps by number from a table that must be filled by registration first, then checks
// their sizes and a few pixels. The tests that load call RegisterEngineBitmaps themselves, so they
// do not depend on running order, and repeating it succeeds. The last test feeds
// RegisterBitmapResource handmade blocks whose headers claim more than the bytes given.
TEST(GdiResourceTest, EngineBitmapsLoadWithTheirSizes) {
    ASSERT_TRUE(RegisterEngineBitmaps());
    ASSERT_TRUE(RegisterEngineBitmaps()); // again: same result
    struct Case {
        WORD id;
        LONG width, height;
    };
    const Case cases[] = {{235, 9, 11}, {234, 9, 11}, {233, 9, 11}, {212, 16, 16}, {201, 32, 32}};
    HINSTANCE module = reinterpret_cast<HINSTANCE>(uintptr_t{0x10000});
    for (const Case& c : cases) {
        HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        BITMAP bm{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
        EXPECT_EQ(bm.bmWidth, c.width) << c.id;
        EXPECT_EQ(bm.bmHeight, c.height) << c.id;
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(LoadBitmapW(module, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(LoadBitmapW(module, u"NAMED"), nullptr);
}

TEST(GdiResourceTest, BadgesShowTheirLetterInBlackOnTheirFace) {
    RegisterEngineBitmaps();
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(235));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // A bitmap's pixels are read through a memory DC. It is deselected again before the DC goes,
    // and deleted last.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));       // border
    EXPECT_EQ(GetPixel(memory, 1, 1), RGB(255, 255, 192)); // face
    EXPECT_EQ(GetPixel(memory, 2, 2), RGB(0, 0, 0));       // top stroke of the Z
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
}

TEST(GdiResourceTest, RegistrationRefusesBlocksThatDoNotHoldTheirPixels) {
    // A row of 4 pixels at 3 bytes is 12 bytes, already a multiple of 4, so 4 rows after the
    // 40-byte header make exactly 88.
    std::vector<BYTE> dib(40 + 4 * 4 * 3, 0);
    BITMAPINFOHEADER h{40, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, sizeof(h));
    EXPECT_TRUE(RegisterBitmapResource(nullptr, 7001, dib.data(), dib.size()));
    EXPECT_FALSE(RegisterBitmapResource(nullptr, 7002, dib.data(), dib.size() - 1));
    // Claims 1048576 rows of 12 bytes where only 48 bytes follow the header.
    h.biHeight = 1 << 20;
    std::memcpy(dib.data(), &h, sizeof(h));
    EXPECT_FALSE(RegisterBitmapResource(nullptr, 7003, dib.data(), dib.size()));
    h.biHeight = 4;
    // In 32 bits, this size plus the 48 pixel bytes wraps round to 32, which would seem to fit in
    // 88.
    h.biSize = 0xFFFFFFF0u;
    std::memcpy(dib.data(), &h, sizeof(h));
    EXPECT_FALSE(RegisterBitmapResource(nullptr, 7004, dib.data(), dib.size()));
    EXPECT_FALSE(RegisterBitmapResource(nullptr, 7005, dib.data(), 39));
}

} // namespace
