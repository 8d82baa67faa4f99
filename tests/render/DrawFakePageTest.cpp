// The drawer on a light page of its own: everything it asks of the page goes through
// ElementPage, so the frame's tests need no real page or author.
#include "element/CRedElement.h"
#include "render/DrawOutput.h"
#include "render/PolygonFill.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/FakeElementPage.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class DrawFakePageTest : public ::testing::Test {
protected:
    void SetUp() override { dc = CreateCompatibleDC(nullptr); }
    void TearDown() override { DeleteDC(dc); }

    std::unique_ptr<CRedElement> Make(int16_t type = ELEMENT_LINE,
                                      int16_t subType = LINE_DIMENSION_ALIGNED) {
        auto e = std::make_unique<CRedElement>(nullptr, state.get(), &page);
        e->Type = type;
        e->SubType = subType;
        return e;
    }

    // The frame clears the hidden-label flag of an aligned dimension line just before the
    // dispatch, so the flag tells whether an element got through every test of the frame.
    static bool ReachedDispatch(CRedElement& e) {
        e.Flags |= ELEMENT_FLAG_HIDE_MEASURE_TEXT;
        e.Draw(nullptr, DRAW_MODE_EXTENTS);
        return (e.Flags & ELEMENT_FLAG_HIDE_MEASURE_TEXT) == 0;
    }

    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    FakeElementPage page;
    HDC dc = nullptr;
};

TEST_F(DrawFakePageTest, TheFrameAsksThePageForItsViewAndNames) {
    auto e = Make();
    EXPECT_TRUE(ReachedDispatch(*e));
    // The branch has brought the extents up to date; these lie wholly left of the view.
    e->Extents[0] = {-30, 10, 0};
    e->Extents[1] = {-1, 20, 0};
    page.CullToView = true;
    page.ViewMin = {0, 0, 0};
    page.ViewMax = {100, 100, 0};
    EXPECT_EQ(e->Draw(dc, DRAW_MODE_NORMAL), 1); // culled
    EXPECT_FALSE(ReachedDispatch(*e));
    page.CullToView = false;
    page.PageName = std::u16string(u"3"); // moved in: GCC 12 misreads a replace as overlapping
    CopyFixedText(e->View, u"Page3");
    EXPECT_FALSE(ReachedDispatch(*e));
    CopyFixedText(e->View, u"Page 3");
    EXPECT_TRUE(ReachedDispatch(*e));
}

TEST_F(DrawFakePageTest, AnElementWithoutAPageIsNotDrawn) {
    CRedElement loose(nullptr, state.get(), nullptr);
    loose.Type = ELEMENT_SHAPE;
    EXPECT_EQ(loose.Draw(dc, DRAW_MODE_NORMAL), 0);
}

TEST_F(DrawFakePageTest, DrawingStateComesFromThePage) {
    auto e = Make(ELEMENT_SHAPE, 0);
    e->Color = RGB(1, 2, 3);
    e->Width = 2.0;
    page.BackColor = RGB(9, 8, 7);
    page.Scale = 3.0;
    ElementDrawState s = PrepareDrawState(*e, page, *state);
    EXPECT_EQ(s.BackColor, RGB(9, 8, 7));
    EXPECT_EQ(s.Color, RGB(1, 2, 3));
    EXPECT_EQ(s.DeviceWidth, 6.0);
    EXPECT_EQ(s.Rotated, 0);
    page.Rotated = true;
    EXPECT_EQ(PrepareDrawState(*e, page, *state).Rotated, 1);
    EXPECT_EQ(DrawingPage(*e), &page);
}

TEST_F(DrawFakePageTest, HostHatchSpacingFollowsThePageExtent) {
    page.ExtentX = 300.0;
    page.ExtentY = 400.0;
    EXPECT_DOUBLE_EQ(HostHatchSpacing(&page, state.get(), false), 0.005 * 500.0);
    EXPECT_DOUBLE_EQ(HostHatchSpacing(nullptr, state.get(), false), 0.0);
}

} // namespace
