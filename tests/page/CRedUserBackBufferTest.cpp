#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "render/CRedDib.h"
#include "shared/EngineState.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

TEST(BackBufferCopies, BoxOfTheContextGoesToTheBackBufferAndBack) {
    EngineState state;
    CRedDib host(32, 32, 32);
    CRedDib back(32, 32, 32);
    ASSERT_NE(host.m_hMemDC, nullptr);
    ASSERT_NE(back.m_hMemDC, nullptr);
    state.m_hMemDC = back.m_hMemDC;
    state.m_ScreenWidth = 32;
    state.m_ScreenHeight = 32;
    SetPixel(host.m_hMemDC, 5, 6, kRed);
    SetPixel(host.m_hMemDC, 3, 3, kBlue);                    // outside the box
    const Point3D box[2] = {{4.9, 5.2, 0}, {10.7, 12.0, 0}}; // cut to 4,5 .. 10,12
    CopyDcToBackBuffer(&state, host.m_hMemDC, box);
    EXPECT_EQ(GetPixel(back.m_hMemDC, 1, 1), kRed);
    EXPECT_EQ(GetPixel(back.m_hMemDC, 0, 0), 0u);

    CRedDib target(32, 32, 32);
    CopyBackBufferToDc(&state, target.m_hMemDC, 1, 1);
    EXPECT_EQ(GetPixel(target.m_hMemDC, 0, 0), kRed);
}

TEST(BackBufferCopies, BoxesNoPixelCanBeAreIgnored) {
    EngineState state;
    CRedDib host(8, 8, 32);
    CRedDib back(8, 8, 32);
    state.m_hMemDC = back.m_hMemDC;
    SetPixel(host.m_hMemDC, 0, 0, kRed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Point3D boxes[][2] = {
        {{0, 0, 0}, {nan, 8, 0}},
        {{0, 0, 0}, {0, 8, 0}},
        {{5, 5, 0}, {2, 2, 0}},
    };
    for (const auto& box : boxes)
        CopyDcToBackBuffer(&state, host.m_hMemDC, box);
    EXPECT_EQ(GetPixel(back.m_hMemDC, 0, 0), 0u);
    // A box beyond every surface is clipped by the transfer.
    const Point3D huge[2] = {{0, 0, 0}, {1e300, 1e300, 0}};
    CopyDcToBackBuffer(&state, host.m_hMemDC, huge);
    EXPECT_EQ(GetPixel(back.m_hMemDC, 0, 0), kRed);
    CopyDcToBackBuffer(nullptr, host.m_hMemDC, boxes[0]);
    CopyBackBufferToDc(nullptr, host.m_hMemDC, 0, 0);
}

TEST(PageBackBuffer, ScreenSized24BitBottomUpUnlessShared) {
    EngineState state;
    state.m_ScreenWidth = 64;
    state.m_ScreenHeight = 32;
    auto page = std::make_unique<CRedFile>(&state);
    ASSERT_NE(page->m_hDib, nullptr);
    DIBSECTION ds = {};
    ASSERT_EQ(GetObjectW(page->m_hDib, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 64);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(ds.dsBmih.biHeight, 32);

    state.m_SharedSurface = 1;
    CRedFile shared(&state);
    EXPECT_EQ(shared.m_hDib, nullptr);
}

TEST(PageBackBuffer, ClosingTheActivePagePutsTheOriginalBitmapBack) {
    EngineState state;
    state.m_ScreenWidth = 16;
    state.m_ScreenHeight = 16;
    state.m_hMemDC = CreateCompatibleDC(nullptr);
    ASSERT_NE(state.m_hMemDC, nullptr);
    auto page = std::make_unique<CRedFile>(&state);
    ASSERT_NE(page->m_hDib, nullptr);
    state.m_hOrgBitmap = static_cast<HBITMAP>(SelectObject(state.m_hMemDC, page->m_hDib));
    ASSERT_NE(state.m_hOrgBitmap, nullptr);
    const HBITMAP dib = page->m_hDib;
    page.reset();
    EXPECT_EQ(GetCurrentObject(state.m_hMemDC, OBJ_BITMAP), state.m_hOrgBitmap);
    DIBSECTION ds = {};
    EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), 0); // deleted
    DeleteDC(state.m_hMemDC);
}

} // namespace
