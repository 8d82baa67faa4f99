// The element drawer's frame: view culling, layout and page matching, visibility, and what the
// frame leaves on the element before a type's branch runs.
#include "render/DrawOutput.h"
#include "render/ElementCulling.h"
#include "support/DrawTestPage.h"

#include "platform/gdi/Gdi.h"
#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Draws elements of a test page, mostly in the extents mode, and tells from the result and from
// marks left on the element how far Draw got. A result of 1 can mean drawn or culled, and 0 means
// not shown or not drawn, so two probes tell more: PassedCulling watches DeviceDpi, and
// ReachedDispatch watches a flag that is cleared just before a type's branch. Both set their mark
// afresh, so they can be called repeatedly on one element. Page matching, visibility, the prepared
// state and the scratch size are also tested by direct calls, largely with tables of cases.
void SetExtents(CRedElement& e, double x0, double y0, double x1, double y1) {
    e.Extents[0] = {x0, y0, 0};
    e.Extents[1] = {x1, y1, 0};
}

// A frame call got past culling when it read the device context's resolution.
bool PassedCulling(CRedElement& e, HDC dc) {
    // Zero stands for not read yet. The device context must not be null: without one the
    // resolution is never read, and a drawn element that returns 1 would count as culled.
    e.DeviceDpi = 0;
    const int result = e.Draw(dc, DRAW_MODE_EXTENTS);
    // Culling returns 1 and leaves DeviceDpi at 0. The result alone is not enough, as drawn
    // elements can return 1 too.
    return result != 1 || e.DeviceDpi != 0;
}

class DrawFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        t.page->m_ViewMin = {0, 0, 0};
        t.page->m_ViewMax = {100, 100, 0};
        t.page->m_CullToView = 1;
    }
    void TearDown() override { DeleteDC(dc); }

    DrawTestPage t;
    HDC dc = nullptr;
};

TEST_F(DrawFrameTest, ViewCulling) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        bool culled;
    };
    // An element is culled only when it lies strictly beyond an edge: a right side at -1 is left
    // of the view, one at exactly 0 still touches it. Extents of no width are not culled, however
    // far away they are.
    const Case cases[] = {
        {"inside", 10, 10, 20, 20, false},
        {"wholly left", -30, 10, -1, 20, true},
        {"wholly right", 101, 10, 130, 20, true},
        {"wholly above", 10, -30, 20, -0.5, true},
        {"wholly below", 10, 100.5, 20, 130, true},
        {"touching the left edge", -30, 10, 0, 20, false},
        {"touching the bottom edge", 10, 100, 20, 130, false},
        {"zero width, far away", 500, 500, 500, 600, false},
        {"covering the view", -100, -100, 200, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A shape of a SubType without an outline: its branch leaves the extents as they were.
        CRedElement& e = t.NewElement(ELEMENT_SHAPE, 5);
        SetExtents(e, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(!PassedCulling(e, dc), c.culled);
        // Culling keeps the extents of the earlier draw.
        EXPECT_EQ(e.Extents[0].x, c.x0);
        EXPECT_EQ(e.Extents[1].y, c.y1);
    }
}

TEST_F(DrawFrameTest, NoCullingInExportOrWhenThePageHasItOff) {
    CRedElement& e = t.NewElement();
    SetExtents(e, -30, 10, -1, 20);
    // The same extents must be culled first, or the passes below would prove nothing about the two
    // switches.
    ASSERT_FALSE(PassedCulling(e, dc));
    e.EditWork().ExportMode = 1;
    EXPECT_TRUE(PassedCulling(e, dc));
    e.EditWork().ExportMode = 0;
    t.page->m_CullToView = 0;
    EXPECT_TRUE(PassedCulling(e, dc));
}

TEST_F(DrawFrameTest, CulledElementReturnsOneAndNoDeviceMeansNoResolution) {
    CRedElement& e = t.NewElement();
    SetExtents(e, -30, 10, -1, 20);
    EXPECT_EQ(e.Draw(dc, DRAW_MODE_NORMAL), 1);
    // The 7 serves as a mark: it must survive the draw without a device context and give way to
    // the real resolution in the draw after it.
    e.DeviceDpi = 7;
    // Moved into the view, since a culled draw would also leave DeviceDpi alone.
    SetExtents(e, 10, 10, 20, 20);
    e.Draw(nullptr, DRAW_MODE_EXTENTS);
    EXPECT_EQ(e.DeviceDpi, 7u);
    e.Draw(dc, DRAW_MODE_EXTENTS);
    EXPECT_EQ(e.DeviceDpi, static_cast<uint32_t>(GetDeviceCaps(dc, LOGPIXELSX)));
}

// The frame clears the hidden-label flag of an aligned dimension line just before the
// dispatch, so the flag tells whether an element got through every test of the frame.
bool ReachedDispatch(CRedElement& e, int mode = DRAW_MODE_EXTENTS) {
    // Set anew on each call, since an earlier draw may have cleared it; the other flags stay as
    // the test set them. The answer only means something for an aligned dimension, because other
    // elements keep the flag even when they are drawn.
    e.Flags |= ELEMENT_FLAG_HIDE_MEASURE_TEXT;
    e.Draw(nullptr, mode);
    return (e.Flags & ELEMENT_FLAG_HIDE_MEASURE_TEXT) == 0;
}

TEST_F(DrawFrameTest, DeletedAndHiddenElementsAreNotShownInAnyMode) {
    for (int mode : {DRAW_MODE_EXTENTS, DRAW_MODE_NORMAL, DRAW_MODE_GRIPS}) {
        CRedElement& e = t.NewElement(ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
        // Must be shown once before it is deleted or hidden, so that the later refusals come from
        // those two fields.
        ASSERT_TRUE(ReachedDispatch(e, mode));
        e.IsDeleted = 1;
        EXPECT_EQ(e.Draw(nullptr, mode), 0);
        EXPECT_FALSE(ReachedDispatch(e, mode));
        e.IsDeleted = 0;
        e.Hidden = 1;
        EXPECT_EQ(e.Draw(nullptr, mode), 0);
        EXPECT_FALSE(ReachedDispatch(e, mode));
    }
}

TEST_F(DrawFrameTest, OnlyAlignedDimensionsLoseTheHiddenLabelFlag) {
    CRedElement& horizontal = t.NewElement(ELEMENT_LINE, LINE_DIMENSION_HORIZONTAL);
    EXPECT_FALSE(ReachedDispatch(horizontal));
    CRedElement& shape = t.NewElement(ELEMENT_SHAPE, 1);
    EXPECT_FALSE(ReachedDispatch(shape));
}

TEST_F(DrawFrameTest, TypesNotDrawnReturnZeroInEveryMode) {
    for (int16_t type : {0, 8, 9, 11, 14, 15, 99, 101, -1, -32768}) {
        CRedElement& e = t.NewElement(type);
        for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode)
            EXPECT_EQ(e.Draw(dc, mode), 0) << type << " " << mode;
    }
}

TEST_F(DrawFrameTest, ElementOffThePageIsNotShown) {
    CRedElement& e = t.NewElement(ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
    CopyFixedText(t.page->m_PageName, u"3");
    CopyFixedText(t.page->m_LayoutName, u"Layout1");
    CopyFixedText(e.Layout, u"Layout1");
    // The page name is just 3. The number is read from the sixth character of the view, which is
    // the 3 in "Page 3", while "Page3" has only five characters and so gives no number.
    CopyFixedText(e.View, u"Page 3");
    EXPECT_TRUE(ReachedDispatch(e));
    CopyFixedText(e.View, u"Page3");
    EXPECT_FALSE(ReachedDispatch(e));
}

TEST_F(DrawFrameTest, ElementWithoutAPageIsNotShown) {
    CRedElement loose(nullptr, t.state.get(), nullptr);
    loose.Type = ELEMENT_SHAPE;
    EXPECT_EQ(loose.Draw(dc, DRAW_MODE_NORMAL), 0);
}

TEST_F(DrawFrameTest, PreparedDrawingState) {
    CRedElement& e = t.NewElement(ELEMENT_SHAPE);
    e.Color = RGB(1, 2, 3);
    e.Box[0] = {1, 2, 3};
    e.Box[1] = {4, 5, 6};
    e.Font.lfHeight = 33;
    t.page->m_BackColor = RGB(9, 9, 9);
    t.transform->ScaleX = t.transform->ScaleY = 0.1; // 3 stored units are 0.3 device units

    // A width that comes to 0 on the device is raised to 1.0, whether from width 0 here or from
    // scale 0 below. The product 3 * 0.1 = 0.3 is kept, so a width is not raised merely for being
    // below 1.
    e.Width = 0.0;
    ElementDrawState s = PrepareDrawState(e, *t.page, *t.state);
    EXPECT_EQ(s.Color, RGB(1, 2, 3));
    EXPECT_EQ(s.BackColor, RGB(9, 9, 9));
    EXPECT_EQ(s.DeviceWidth, 1.0);
    EXPECT_EQ(s.Rotated, 0);
    EXPECT_EQ(s.Box[1].z, 6.0);
    EXPECT_EQ(s.Font.lfHeight, 33);

    e.Width = 3.0;
    EXPECT_NEAR(PrepareDrawState(e, *t.page, *t.state).DeviceWidth, 0.3, 1e-12);
    t.transform->ScaleX = t.transform->ScaleY = 0.0;
    EXPECT_EQ(PrepareDrawState(e, *t.page, *t.state).DeviceWidth, 1.0);

    // Either the element's Rotation or the transform's flag sets Rotated, so each is tested with
    // the other one off.
    e.Rotation = 15;
    EXPECT_EQ(PrepareDrawState(e, *t.page, *t.state).Rotated, 1);
    e.Rotation = 0;
    t.transform->Rotated = 1;
    EXPECT_EQ(PrepareDrawState(e, *t.page, *t.state).Rotated, 1);

    t.state->m_Monochrome = 1;
    t.state->m_MonoColor = RGB(7, 7, 7);
    EXPECT_EQ(PrepareDrawState(e, *t.page, *t.state).Color, RGB(7, 7, 7));
    CRedElement& stroke = t.NewElement(ELEMENT_FREEHAND);
    EXPECT_EQ(PrepareDrawState(stroke, *t.page, *t.state).Color, RGB(9, 9, 9));
}

TEST(DrawPageMatchTest, LayoutAndPageRules) {
    struct Case {
        // The record's version picks the rules: "Model" with "Default" is shown for 0x5000 but,
        // with the same texts, not for 0x5100.
        uint16_t version;
        const char16_t* layout;
        const char16_t* view;
        const char16_t* pageLayout;
        const char16_t* pageName;
        bool shown;
    };
    // Layout names are compared with case, the words "Sheet" and "Page" before a number without. A
    // view of " +3" gives 3 and the page name "Page3" gives 3, so that element shows although its
    // layout does not fit; view "0" against "Sheet 0" is not shown, as 0 does not count as a page
    // number. In the prefix rows, "Sheet 2" from its sixth character is a blank and 2, which
    // equals the page name "2".
    const Case cases[] = {
        // Old records: "Default" or "Model" layout, "Default" or the page's layout as view.
        {0x5000, u"Model", u"Default", u"Sheet A", u"7", true},
        {0x5000, u"Default", u"Sheet A", u"Sheet A", u"7", true},
        {0x5000, u"Other", u"Default", u"Sheet A", u"7", false},
        {0x5100, u"Model", u"Default", u"Sheet A", u"7", false},
        {0x5000, u"model", u"Default", u"Sheet A", u"7", false},
        // Layout fits by prefix (an empty layout fits every page), then the view must match.
        {0xB500, u"Layout", u"Node7", u"Layout1", u"Node7", true},
        {0xB500, u"", u"Node7", u"Anything", u"Node7", true},
        {0xB500, u"Layout1", u"Node8", u"Layout1", u"Node7", false},
        {0xB500, u"Layout2", u"Node7", u"Layout1", u"Node7x", false},
        {0xB500, u"layout1", u"NodeX", u"Layout1", u"NodeX", false},
        // A "Default" page layout takes the element's layout as the page name.
        {0xB500, u"NodeX", u"NodeX", u"Default", u"NodeX", true},
        // "Contents" on a "Default" page, or on a page named after the layout.
        {0xB500, u"Layout1", u"Contents", u"Layout1", u"Default", true},
        {0xB500, u"Lay", u"Contents", u"Layout1", u"Lay out", true},
        {0xB500, u"Layout2", u"Contents", u"Layout1", u"Default", false},
        // Number step: a view number against the number in the page name, whatever the layout.
        {0xB500, u"Unrelated", u"3", u"Layout1", u"Sheet 3", true},
        {0xB500, u"Unrelated", u" +3", u"Layout1", u"Page3", true},
        {0xB500, u"Unrelated", u"3", u"Layout1", u"Sheet 4", false},
        {0xB500, u"Unrelated", u"0", u"Layout1", u"Sheet 0", false},
        {0xB500, u"Unrelated", u"3", u"Layout1", u"Sheet", false},
        // Prefix step: the number from the sixth character against the whole page name.
        {0xB500, u"X", u"Sheet2", u"Layout1", u"2", true},
        {0xB500, u"X", u"Sheet 2", u"Layout1", u"2", true},
        {0xB500, u"X", u"SHEET2", u"Layout1", u"2", true},
        {0xB500, u"X", u"Page 3", u"Layout1", u"3", true},
        {0xB500, u"X", u"page 3", u"Layout1", u"3", true},
        {0xB500, u"X", u"Page3", u"Layout1", u"3", false},
        {0xB500, u"X", u"Page", u"Layout1", u"3", false},
        {0xB500, u"X", u"Other 3", u"Layout1", u"3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(MatchesPage(c.version, c.layout, c.view, c.pageLayout, c.pageName), c.shown);
    }
}

TEST(DrawPageMatchTest, IntegerValueOfAText) {
    struct Case {
        const char16_t* text;
        int32_t value;
    };
    // Leading blanks, one sign, then digits up to the first other character: "  -7x" gives -7. In
    // "- 3" the blank after the sign ends the number before it starts, which gives 0. A value too
    // large for 32 bits stops at the limit instead of wrapping round.
    const Case cases[] = {{u"42", 42},
                          {u"  -7x", -7},
                          {u"+12", 12},
                          {u"x12", 0},
                          {u"", 0},
                          {u"- 3", 0},
                          {u"99999999999", INT32_MAX},
                          {u"-99999999999", INT32_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.value);
}

class DrawVisibilityTest : public ::testing::Test {
protected:
    DrawTestPage t;
};

TEST_F(DrawVisibilityTest, LayerAuthorAndMarkupDisplay) {
    struct Case {
        const char* what;
        int16_t type;
        int16_t subType;
        bool alwaysVisible;
        bool layerOff;
        bool authorOff;
        bool displayOff;
        bool shown;
    };
    // The always-visible flag overrides the layer, author and display switches, but not for a note
    // or a note text. A callout is also of type ELEMENT_TEXT and still stays visible, so the
    // sub-type decides there.
    const Case cases[] = {
        {"everything on", ELEMENT_SHAPE, 0, false, false, false, false, true},
        {"layer off", ELEMENT_SHAPE, 0, false, true, false, false, false},
        {"layer off, always visible", ELEMENT_SHAPE, 0, true, true, false, false, true},
        {"author off", ELEMENT_SHAPE, 0, false, false, true, false, false},
        {"author off, always visible", ELEMENT_LINE, 0, true, false, true, false, true},
        {"display off", ELEMENT_SHAPE, 0, false, false, false, true, false},
        {"display off, always visible", ELEMENT_SHAPE, 0, true, false, false, true, true},
        {"note, layer off, always visible", ELEMENT_NOTE, 0, true, true, false, false, false},
        {"note text, display off, always visible", ELEMENT_TEXT, TEXT_NOTE, true, false, false,
         true, false},
        {"callout, display off, always visible", ELEMENT_TEXT, TEXT_CALLOUT, true, false, false,
         true, true},
        {"note, everything on", ELEMENT_NOTE, 0, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineState& s = *t.state;
        CRedElement e(nullptr, &s, nullptr);
        e.Type = c.type;
        e.SubType = c.subType;
        e.Layer = 12;
        e.Flags = c.alwaysVisible ? uint32_t(ELEMENT_FLAG_ALWAYS_VISIBLE) : 0u;
        s.m_LayerEnable[12] = c.layerOff ? 0 : 1;
        // This field is the display switch here: non-zero hides the elements that their flag does
        // not keep visible.
        s.m_MouseDisabled = c.displayOff ? 1 : 0;
        EXPECT_EQ(IsElementVisible(e, s, !c.authorOff), c.shown);
    }
}

// A layer number outside the table (read from a file) has no switch that could hide it: its
// elements stay visible, and nothing reads outside the table.
TEST_F(DrawVisibilityTest, LayersOutsideTheTableCountAsOn) {
    EngineState& s = *t.state;
    // The numbers -1 and 1000 are the first ones outside the table, whose ends 0 and 999 are
    // checked below.
    for (int layer : {-32768, -1, 1000, 32767})
        EXPECT_TRUE(IsDrawLayerOn(s, layer)) << layer;
    s.m_LayerEnable[0] = 0;
    s.m_LayerEnable[999] = 0;
    EXPECT_FALSE(IsDrawLayerOn(s, 0));
    EXPECT_FALSE(IsDrawLayerOn(s, 999));

    CRedElement& e = t.NewElement(ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
    e.Layer = -5;
    EXPECT_TRUE(ReachedDispatch(e));
    e.Layer = 999;
    EXPECT_FALSE(ReachedDispatch(e));
}

TEST_F(DrawVisibilityTest, DisabledAuthorHidesItsElementsInTheFrame) {
    CRedElement& e = t.NewElement(ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
    t.author->m_Enabled = 0;
    EXPECT_FALSE(ReachedDispatch(e));
    e.Flags |= ELEMENT_FLAG_ALWAYS_VISIBLE;
    EXPECT_TRUE(ReachedDispatch(e));
}

TEST(DrawScratchTest, PointListsMustFitTheScratchArraysWithTheirClosingPoints) {
    EngineState s;
    CRedElement e(nullptr, &s, nullptr);
    // One closing point is added to the count: 4999 + 1 = 5000 fits, 5000 + 1 = 5001 does not.
    std::vector<Point3D> points(4999);
    ASSERT_TRUE(e.SetPoints(points));
    EXPECT_TRUE(FitsScratch(e));
    points.resize(5000);
    ASSERT_TRUE(e.SetPoints(points));
    EXPECT_FALSE(FitsScratch(e));
    // 4990 + 6 ring points, with 3 closing points: 4999 fits; one more ring does not.
    points.assign(4996, Point3D{});
    const uint32_t rings[] = {3, 3};
    ASSERT_TRUE(e.SetPoints(points.data(), 4990, rings, 2));
    EXPECT_TRUE(FitsScratch(e));
    const uint32_t more[] = {3, 3, 1};
    points.assign(4997, Point3D{});
    // The list and its rings hold 4990 + 3 + 3 + 1 = 4997 points, and four closing points, one for
    // the main list and one for each ring, bring them to 5001.
    ASSERT_TRUE(e.SetPoints(points.data(), 4990, more, 3));
    EXPECT_FALSE(FitsScratch(e));
}

} // namespace
