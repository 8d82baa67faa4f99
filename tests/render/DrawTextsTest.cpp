// Texts, callouts and notes as a user sees them: the text's ink inside its box, the frame each
// Alternative names, a callout's leader and arrowhead reaching its tip, note icons, turned
// text, on GDI and through Direct2D; the figures an export hands to the host; and hostile
// texts and boxes that draw nothing wrong.
#include "BranchCanvas.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

LOGFONTW Arial(LONG height) {
    LOGFONTW f{};
    f.lfHeight = height;
    const std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return f;
}

struct TextSize {
    double w;
    double h;
};

// What the text block takes in device units, measured as the branch measures it.
TextSize Measure(CRedElement& e, const char16_t* text, LONG height) {
    LOGFONTW f = Arial(height);
    Point3D box[2] = {};
    const Point3D origin{0, 0, 0};
    e.DrawTextBlock(0, nullptr, 0, 0, &origin, text, &f, box);
    return {box[1].x - box[0].x, box[1].y - box[0].y};
}

// An icon of one colour, as the engine's note bitmaps are 16 by 16 and 32 by 32; selected into
// no context, so the primitives can select it into theirs.
struct Icon {
    Icon(int side, COLORREF color) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof(h);
        h.biWidth = side;
        h.biHeight = side;
        h.biPlanes = 1;
        h.biBitCount = 24;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                  &bits, nullptr, 0);
        const int stride = ((side * 24 + 31) / 32) * 4;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                BYTE* p = static_cast<BYTE*>(bits) + y * stride + x * 3;
                p[0] = GetBValue(color);
                p[1] = GetGValue(color);
                p[2] = GetRValue(color);
            }
    }
    ~Icon() { DeleteObject(bitmap); }
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;
    HBITMAP bitmap = nullptr;
};

class DrawTextsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        t.state->m_Bitmaps[EngineState::kBitmapNote] = noteIcon.bitmap;
        t.state->m_Bitmaps[EngineState::kBitmapText] = textIcon.bitmap;
        if (GetParam()) {
            ASSERT_TRUE(canvas.UseDirect2D());
        }
    }
    void TearDown() override {
        for (HBITMAP& b : t.state->m_Bitmaps)
            b = nullptr;
        canvas.Flush();
        SaveBitmapPngOnFailure(canvas.dib.m_hBitmap, GetParam() ? "d2d" : "gdi");
    }

    CRedElement& Text(int16_t subType, int16_t alternative, const char16_t* text, Point3D at,
                      Point3D tip = {}) {
        CRedElement& e = t.NewElement(ELEMENT_TEXT, subType);
        e.Alternative = alternative;
        EXPECT_TRUE(e.SetText(text, true));
        e.Font = Arial(-20);
        e.Box[0] = at;
        e.Box[1] = tip;
        e.Color = kRed;
        e.Width = 0;
        e.Rotation = 0;
        return e;
    }

    DrawTestPage t;
    BranchCanvas canvas{*t.state, 240, 160};
    Icon noteIcon{16, kGreen};
    Icon textIcon{32, kBlue};
};

// Every Alternative around the same text at (60, 60): where its frame stands and how it is
// drawn, the text inside, and no ink outside the extents the branch leaves.
TEST_P(DrawTextsTest, TextBoxAndItsFrameByAlternative) {
    struct Case {
        int16_t alternative;
        bool frameAtLeft; // the frame crosses the row through the text's middle, left of it
        COLORREF margin;  // the colour between the frame and the text, left of it
        bool inkAbove;    // the frame stands off above the anchor corner's side too
        bool cornerBlank; // the frame box's top-left corner stays blank (rounded, cloud, ellipse)
    };
    const Case cases[] = {
        {0, false, kCanvasWhite, false, true}, {1, true, kCanvasWhite, false, false},
        {2, true, kCanvasWhite, false, true},  {3, true, kCanvasWhite, true, true},
        {4, true, kYellow, false, false},      {5, true, kYellow, false, true},
        {7, true, kCanvasWhite, true, true},   {9, true, kCanvasWhite, true, true},
        {10, true, kYellow, true, true},       {12, true, kYellow, false, false},
    };
    const char16_t* text = u"Redline";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alternative);
        canvas.Clear();
        CRedElement& e = Text(TEXT_BOX, c.alternative, text, {60, 60, 0});
        e.Font = Arial(-40);
        e.TextBackColor = kYellow;
        ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        const TextSize size = Measure(e, text, -40);
        const int x0 = 60, y0 = 60;
        const int x1 = int(60 + size.w), y1 = int(60 + size.h);
        const int midY = (y0 + y1) / 2;

        // The text's ink is red and lies inside the text's box.
        const InkBox inside = canvas.Ink(x0, y0, x1, y1);
        EXPECT_GT(canvas.CountColor(kRed, x0, y0, x1, y1), 30);
        EXPECT_LT(inside.left - x0, 6);

        // All ink lies within the extents, and the text box extents hold the frame.
        const InkBox all = canvas.Ink();
        ASSERT_FALSE(all.Empty());
        EXPECT_GE(all.left, int(std::floor(e.Extents[0].x)));
        EXPECT_GE(all.top, int(std::floor(e.Extents[0].y)));
        EXPECT_LE(all.right, int(std::ceil(e.Extents[1].x)));
        EXPECT_LE(all.bottom, int(std::ceil(e.Extents[1].y)));
        EXPECT_EQ(e.Work().BodyExtents[0].x, e.Extents[0].x);
        EXPECT_EQ(e.Work().BodyExtents[1].y, e.Extents[1].y);

        const InkBox left = canvas.Ink(0, midY - 1, x0 - 1, midY + 2);
        EXPECT_EQ(!left.Empty(), c.frameAtLeft);
        if (c.margin != kCanvasWhite || c.frameAtLeft) {
            EXPECT_GT(canvas.CountColor(c.margin, x0 - 3, midY, x0 - 1, midY + 1, 10), 0);
        }
        const InkBox above = canvas.Ink(0, 0, 240, y0 - 3);
        EXPECT_EQ(!above.Empty(), c.inkAbove);
        if (c.alternative != 0) {
            // The corner of the frame's box: the text box extents less half the line width and
            // the two units every extents box stands off.
            const int cx = int(e.Work().BodyExtents[0].x + 2.5),
                      cy = int(e.Work().BodyExtents[0].y + 2.5);
            EXPECT_EQ(canvas.Ink(cx, cy, cx + 1, cy + 1).Empty(), c.cornerBlank);
        }
    }
}

TEST_P(DrawTextsTest, AmpersandIsACharacterNotAMnemonic) {
    CRedElement& alone = Text(TEXT_BOX, 0, u"&", {20, 20, 0});
    ASSERT_EQ(alone.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_GT(canvas.Ink(0, 0, 120, 60).count, 10);

    CRedElement& with = Text(TEXT_BOX, 0, u"A&B", {20, 80, 0});
    CRedElement& without = Text(TEXT_BOX, 0, u"AB", {20, 120, 0});
    with.Draw(canvas.Dc(), DRAW_MODE_NORMAL);
    without.Draw(canvas.Dc(), DRAW_MODE_NORMAL);
    const InkBox a = canvas.Ink(0, 80, 240, 115);
    const InkBox b = canvas.Ink(0, 120, 240, 160);
    EXPECT_GT(a.right - a.left, b.right - b.left + 8);
    // No underline below the B as a mnemonic would draw.
    EXPECT_LE(a.bottom, b.bottom - 120 + 80 + 1);
}

TEST_P(DrawTextsTest, CalloutLeaderAndArrowheadReachTheTip) {
    const Point3D tip{200, 130, 0};
    CRedElement& e = Text(TEXT_CALLOUT, 1, u"Look", {20, 20, 0}, tip);
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    // The tip is a work point, the extents hold it and the text box extents do not.
    const Point3D* w = e.Work().LineEndPoints;
    EXPECT_EQ(w[0].x, tip.x);
    EXPECT_EQ(w[0].y, tip.y);
    EXPECT_GE(e.Extents[1].x, tip.x);
    EXPECT_GE(e.Extents[1].y, tip.y);
    EXPECT_LT(e.Work().BodyExtents[1].x, tip.x - 50);
    // The leader starts on the frame: W1 lies on the frame's edge, not at its centre.
    const bool onRightEdge = std::fabs(w[1].x - (e.Work().BodyExtents[1].x - 2)) < 3.0;
    const bool onBottomEdge = std::fabs(w[1].y - (e.Work().BodyExtents[1].y - 2)) < 3.0;
    EXPECT_TRUE(onRightEdge || onBottomEdge) << w[1].x << "," << w[1].y;
    // Ink at the tip, a filled arrowhead behind it, and the line between frame and tip.
    EXPECT_FALSE(
        canvas.Ink(int(tip.x) - 2, int(tip.y) - 2, int(tip.x) + 3, int(tip.y) + 3).Empty());
    EXPECT_GT(canvas.Ink(int(tip.x) - 14, int(tip.y) - 14, int(tip.x) + 1, int(tip.y) + 1).count,
              25);
    for (double f : {0.25, 0.5, 0.75}) {
        const int x = int(w[1].x + (tip.x - w[1].x) * f);
        const int y = int(w[1].y + (tip.y - w[1].y) * f);
        EXPECT_FALSE(canvas.Ink(x - 2, y - 2, x + 3, y + 3).Empty()) << f;
    }
    EXPECT_GT(
        canvas.CountColor(kRed, int(tip.x) - 14, int(tip.y) - 14, int(tip.x) + 1, int(tip.y) + 1),
        10);
}

TEST_P(DrawTextsTest, CalloutWithTheTipInsideItsFrameEndsOnTheNearestEdge) {
    const TextSize size = Measure(t.NewElement(ELEMENT_TEXT), u"Inside text", -20);
    const Point3D tip{30 + size.w - 4, 40 + size.h / 2, 0};
    CRedElement& e = Text(TEXT_CALLOUT, 1, u"Inside text", {30, 40, 0}, tip);
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    const Point3D* w = e.Work().LineEndPoints;
    EXPECT_NEAR(w[1].x, e.Work().BodyExtents[1].x - 2, 3.0); // the right edge, nearest to the tip
    EXPECT_NEAR(w[1].y, tip.y, 2.0);
}

TEST_P(DrawTextsTest, TurnedTextIsDrawnAsTurnedOutlinesOnlyWhenAllowed) {
    for (BOOL allowed : {1, 0}) {
        SCOPED_TRACE(allowed);
        canvas.Clear();
        t.state->m_AllowRotatedText = allowed;
        CRedElement& e = Text(TEXT_BOX, 1, u"Turned", {80, 60, 0});
        e.Rotation = 90;
        ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        const InkBox ink = canvas.Ink();
        ASSERT_FALSE(ink.Empty());
        const int w = ink.right - ink.left, h = ink.bottom - ink.top;
        if (allowed) {
            EXPECT_GT(h, w + 20);
        } else {
            EXPECT_GT(w, h + 20);
        }
    }
}

TEST_P(DrawTextsTest, NoteIconsFillTheirBoxOrSitFramedAtTheirCorner) {
    struct Case {
        int16_t type;
        int16_t subType;
        uint16_t version;
        COLORREF icon;
        int side; // of the icon's own size
    };
    const Case cases[] = {
        {ELEMENT_NOTE, 0, 0xB500, kGreen, 16},
        {ELEMENT_NOTE, 0, 0x5000, kGreen, 16},
        {ELEMENT_TEXT, TEXT_NOTE, 0xB500, kBlue, 32},
        {ELEMENT_TEXT, TEXT_NOTE, 0x6100, kBlue, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        canvas.Clear();
        CRedElement& e = t.NewElement(c.type, c.subType);
        e.Version = c.version;
        ASSERT_TRUE(e.SetText(u"A remark", true));
        e.Box[0] = {100, 40, 0};
        e.Box[1] = {160, 100, 0};
        e.Selected = 1; // drawn over the page image with GDI, Direct2D or not
        for (int repaint = 0; repaint < 3; ++repaint)
            ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        const bool stretched = c.version >= 0x6200;
        const int side = stretched ? 60 : c.side;
        EXPECT_GT(canvas.CountColor(c.icon, 100, 40, 161, 101, 10), side * side * 9 / 10);
        const InkBox ink = canvas.Ink();
        EXPECT_GE(ink.left, 98);
        EXPECT_GE(ink.top, 38);
        // The extents are the box the icon covers, however often it is drawn.
        EXPECT_EQ(e.Extents[0].x, stretched ? 100 : 99);
        EXPECT_EQ(e.Extents[0].y, stretched ? 40 : 39);
        EXPECT_EQ(e.Extents[1].x, stretched ? 160 : 100 + c.side + 3);
    }
}

// Unselected notes give way to Direct2D while GDI is not forced; their extents are kept right.
TEST_P(DrawTextsTest, UnselectedNotesUnderDirect2DKeepTheirExtents) {
    for (int16_t sub : {int16_t(-1), int16_t(TEXT_NOTE)}) {
        canvas.Clear();
        CRedElement& e = sub < 0 ? t.NewElement(ELEMENT_NOTE) : t.NewElement(ELEMENT_TEXT, sub);
        ASSERT_TRUE(e.SetText(u"Remark", true));
        e.Box[0] = {20, 20, 0};
        e.Box[1] = {60, 50, 0};
        for (int repaint = 0; repaint < 2; ++repaint)
            ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        EXPECT_EQ(canvas.Ink().Empty(), GetParam());
        EXPECT_EQ(e.Extents[0].x, 20);
        EXPECT_EQ(e.Extents[1].y, 50);
        e.Extents[1].y = 0;
        ASSERT_EQ(e.Draw(nullptr, DRAW_MODE_EXTENTS), 1);
        EXPECT_EQ(e.Extents[1].y, 50);
    }
    if (!GetParam())
        return;
    t.state->m_ForceGdi = 1; // before the engine's first Direct2D pass
    CRedElement& forced = t.NewElement(ELEMENT_NOTE);
    ASSERT_TRUE(forced.SetText(u"Remark", true));
    forced.Box[0] = {120, 20, 0};
    forced.Box[1] = {150, 50, 0};
    forced.Draw(canvas.Dc(), DRAW_MODE_NORMAL);
    EXPECT_GT(canvas.CountColor(kGreen, 120, 20, 150, 50, 10), 800);
}

TEST_P(DrawTextsTest, ExtentsModeLeavesWhatADrawLeavesAndDrawsNothing) {
    CRedElement& e = Text(TEXT_CALLOUT, 3, u"Callout", {30, 30, 0}, {200, 140, 0});
    ASSERT_EQ(e.Draw(nullptr, DRAW_MODE_EXTENTS), 1);
    const Point3D measured[2] = {e.Extents[0], e.Extents[1]};
    const Point3D body[2] = {e.Work().BodyExtents[0], e.Work().BodyExtents[1]};
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_EXTENTS), 1);
    EXPECT_TRUE(canvas.Ink().Empty());
    EXPECT_EQ(e.Draw(nullptr, DRAW_MODE_NORMAL), 1); // no device: nothing to draw on
    EXPECT_EQ(e.Extents[1].x, measured[1].x);
    for (int mode : {DRAW_MODE_NORMAL, DRAW_MODE_RUBBER, DRAW_MODE_MARKERS, DRAW_MODE_GRIPS}) {
        canvas.Clear();
        ASSERT_EQ(e.Draw(canvas.Dc(), mode), 1) << mode;
        EXPECT_FALSE(canvas.Ink().Empty());
        EXPECT_EQ(e.Extents[0].x, measured[0].x);
        EXPECT_EQ(e.Extents[1].y, measured[1].y);
        EXPECT_EQ(e.Work().BodyExtents[0].y, body[0].y);
        EXPECT_EQ(e.Work().BodyExtents[1].x, body[1].x);
    }
}

TEST_P(DrawTextsTest, HostileTextsAndBoxesDrawNothingWrong) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int16_t type, subType;
        const char16_t* text; // null: none
        LONG height;
        Point3D at, tip;
        int result;
    };
    const Case cases[] = {
        {"no text", ELEMENT_TEXT, TEXT_BOX, nullptr, -20, {10, 10, 0}, {}, 0},
        {"empty text", ELEMENT_TEXT, TEXT_BOX, u"", -20, {10, 10, 0}, {}, 0},
        {"empty callout", ELEMENT_TEXT, TEXT_CALLOUT, u"", -20, {10, 10, 0}, {90, 90, 0}, 0},
        {"empty note", ELEMENT_NOTE, 0, u"", -20, {10, 10, 0}, {40, 40, 0}, 0},
        {"zero-size text", ELEMENT_TEXT, TEXT_BOX, u"Zero", 0, {10, 10, 0}, {}, 1},
        {"zero-size callout", ELEMENT_TEXT, TEXT_CALLOUT, u"Z", 0, {10, 10, 0}, {10, 10, 0}, 1},
        {"not a number", ELEMENT_TEXT, TEXT_CALLOUT, u"NaN", -20, {nan, 10, 0}, {9, nan, 0}, 0},
        {"infinite tip", ELEMENT_TEXT, TEXT_CALLOUT, u"Inf", -20, {10, 10, 0}, {inf, 9, 0}, 0},
        {"unused corner", ELEMENT_TEXT, TEXT_BOX, u"Box", -20, {10, 10, 0}, {nan, inf, 0}, 1},
        {"NaN note", ELEMENT_NOTE, 0, u"n", -20, {nan, 10, 0}, {40, 40, 0}, 0},
        {"far away", ELEMENT_TEXT, TEXT_CALLOUT, u"Far", -20, {1e300, -1e300, 0}, {1e12, 0, 0}, 1},
        {"far note", ELEMENT_NOTE, 0, u"Far", -20, {1e300, 1e300, 0}, {2e300, 2e300, 0}, 1},
        {"huge font", ELEMENT_TEXT, TEXT_BOX, u"H", -2000000000, {5000, 5000, 0}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRedElement& e = t.NewElement(c.type, c.subType);
        if (c.text != nullptr) {
            ASSERT_TRUE(e.SetText(c.text, true));
        }
        e.Font = Arial(c.height);
        e.Box[0] = c.at;
        e.Box[1] = c.tip;
        for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode)
            EXPECT_EQ(e.Draw(canvas.Dc(), mode), c.result) << mode;
        e.IsDeleted = 1; // out of the way of the next case's pixels
    }
    // Nothing of the cases that draw nothing reached the canvas's far side.
    EXPECT_TRUE(canvas.Ink(120, 60, 240, 160).Empty());
}

// Zoomed in twice, the text and its frame are twice as large on the screen, and the extents
// (stored units) stay what they were.
TEST_P(DrawTextsTest, ZoomScalesTextAndFrameTogether) {
    CRedElement& e = Text(TEXT_BOX, 1, u"Zoom", {20, 20, 0});
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    const InkBox near = canvas.Ink();
    const Point3D extents[2] = {e.Extents[0], e.Extents[1]};
    canvas.Clear();
    t.transform->ScaleX = 2.0;
    t.transform->ScaleY = 2.0;
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    const InkBox zoomed = canvas.Ink();
    EXPECT_NEAR(zoomed.left, 2 * near.left, 3);
    EXPECT_NEAR(zoomed.top, 2 * near.top, 3);
    EXPECT_NEAR(zoomed.right - zoomed.left, 2 * (near.right - near.left), 6);
    EXPECT_NEAR(zoomed.bottom - zoomed.top, 2 * (near.bottom - near.top), 6);
    // The extents stand off two device units, one stored unit at this zoom.
    EXPECT_NEAR(e.Extents[0].x, extents[0].x + 1, 1.0);
    EXPECT_NEAR(e.Extents[1].x, extents[1].x - 1, 1.5);
}

// On a page with depth texts are drawn as outlines and the leader ends on the frame's side that
// faces the tip; the frame box is kept for the page's hit tests.
TEST_P(DrawTextsTest, CalloutOnAPageWithDepth) {
    t.page->m_HasDepth = 1;
    CRedElement& e = Text(TEXT_CALLOUT, 1, u"Deep", {30, 30, 0}, {200, 60, 0});
    for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode)
        ASSERT_EQ(e.Draw(canvas.Dc(), mode), 1) << mode;
    const Point3D* frame = e.Work().DeviceBox;
    EXPECT_LT(frame[0].x, 30); // the frame's margin
    EXPECT_EQ(frame[0].y, 30);
    EXPECT_GT(frame[1].x, 60);
    // The tip lies below the frame (the sides above and below are looked at first): the leader
    // ends in the middle of the lower side.
    const Point3D* w = e.Work().LineEndPoints;
    EXPECT_EQ(w[0].x, 200);
    EXPECT_EQ(w[1].x, (frame[0].x + frame[1].x) / 2);
    EXPECT_EQ(w[1].y, frame[1].y);
    EXPECT_FALSE(canvas.Ink(150, 40, 200, 80).Empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, DrawTextsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Direct2D") : std::string("Gdi");
                         });

// Export: the figures of texts, callouts and notes as the recording host receives them.
class DrawTextsExportTest : public ::testing::Test {
protected:
    DrawTextsExportTest() {
        t.page->m_ExtentY = 1000; // exported y is 1000 - y
        t.state->m_Bitmaps[EngineState::kBitmapText] = textIcon.bitmap;
        t.state->m_Bitmaps[EngineState::kBitmapNote] = textIcon.bitmap;
    }
    ~DrawTextsExportTest() override {
        for (HBITMAP& b : t.state->m_Bitmaps)
            b = nullptr;
    }
    FakeVBlock& Host(FakeVBlock::Answers answers = FakeVBlock::Answers::Integer) {
        hosts.push_back(std::make_unique<FakeVBlock>(answers));
        return *hosts.back();
    }
    // The host's calls after the entity's opening lines, up to its end.
    static std::vector<std::string> Figures(const FakeVBlock& host) {
        std::vector<std::string> figures;
        for (const std::string& call : host.Calls())
            if (call.rfind("SetEntityProperty", 0) != 0 && call.rfind("BeginEntity", 0) != 0 &&
                call.rfind("D:SetEntityProperty", 0) != 0 && call.rfind("D:BeginEntity", 0) != 0)
                figures.push_back(call);
        return figures;
    }
    static int CountStarting(const std::vector<std::string>& calls, const std::string& start) {
        int n = 0;
        for (const std::string& call : calls)
            n += call.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
    Icon textIcon{32, kBlue};
};

TEST_F(DrawTextsExportTest, TextBoxSendsItsFrameAndGlyphsInTheTextColour) {
    CRedElement& e = t.NewElement(ELEMENT_TEXT, TEXT_BOX);
    ASSERT_TRUE(e.SetText(u"Hi", true));
    e.Font = Arial(-40);
    e.Alternative = TEXT_FRAME_RECTANGLE;
    e.Box[0] = {100, 100, 0};
    e.Color = RGB(1, 2, 3);
    e.Flags |= ELEMENT_FLAG_COLORS;
    e.TextColor = RGB(200, 0, 0);
    e.LineColor = RGB(0, 0, 200);
    FakeVBlock& host = Host();
    ASSERT_TRUE(e.ExportTo(host.Unknown()));
    const std::vector<std::string> calls = Figures(host);
    ASSERT_GE(calls.size(), 4u);
    // The frame: a closed outline of five points, y turned upward about the media height.
    int frames = 0;
    for (const std::string& call : calls)
        if (call.rfind("Polyline 5 ", 0) == 0) {
            ++frames;
            EXPECT_NE(call.find(",9"), std::string::npos) << call; // y near 1000 - 100
        }
    EXPECT_EQ(frames, 1);
    EXPECT_GT(CountStarting(calls, "PolyPolygon"), 0);
    // The glyphs follow the text colour.
    bool textColour = false;
    for (const std::string& call : calls)
        textColour = textColour || call == "SetFillColor 200,0,0";
    EXPECT_TRUE(textColour);
    EXPECT_EQ(calls.back(), "EndEntity");
}

TEST_F(DrawTextsExportTest, CalloutSendsItsLeaderFromTheTip) {
    CRedElement& e = t.NewElement(ELEMENT_TEXT, TEXT_CALLOUT);
    ASSERT_TRUE(e.SetText(u"Tip", true));
    e.Font = Arial(-30);
    e.Alternative = TEXT_FRAME_NONE;
    e.Box[0] = {100, 100, 0};
    e.Box[1] = {400, 300, 0};
    FakeVBlock& host = Host(FakeVBlock::Answers::Double);
    ASSERT_TRUE(e.ExportTo(host.Unknown()));
    const std::vector<std::string> calls = Figures(host);
    // No frame for Alternative 0, a leader from the tip (turned upward), and the arrowhead as
    // the one polygon, closed and filled.
    EXPECT_EQ(CountStarting(calls, "D:Polyline"), 1);
    int leaders = 0;
    for (const std::string& call : calls)
        leaders += call.rfind("D:Line 400 700 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(leaders, 1);
    EXPECT_EQ(CountStarting(calls, "D:Polyline 5 (400,700)"), 1);
    EXPECT_EQ(calls[calls.size() - 2].substr(calls[calls.size() - 2].size() - 6), "filled");
    // The work points stay in stored coordinates, the leader ending at the frame's box.
    const Point3D* w = e.Work().LineEndPoints;
    EXPECT_EQ(w[0].y, 300);
    EXPECT_LT(w[1].x, 200);
}

TEST_F(DrawTextsExportTest, TextNoteSendsItsIconAndNoteSendsNothing) {
    CRedElement& note = t.NewElement(ELEMENT_TEXT, TEXT_NOTE);
    ASSERT_TRUE(note.SetText(u"Remark", true));
    note.Box[0] = {10.7, 20.2, 0};
    note.Box[1] = {42, 52, 0};
    FakeVBlock& host = Host();
    ASSERT_TRUE(note.ExportTo(host.Unknown()));
    // A 32 by 32 icon at 24 bits: 40 header bytes and 32 rows of 96.
    const std::vector<std::string> calls = Figures(host);
    ASSERT_EQ(CountStarting(calls, "Bitmap "), 1);
    for (const std::string& call : calls)
        if (call.rfind("Bitmap ", 0) == 0) {
            EXPECT_EQ(call, "Bitmap 10 948 42 980 3112 0xCC0020");
        }

    CRedElement& icon = t.NewElement(ELEMENT_NOTE);
    ASSERT_TRUE(icon.SetText(u"Remark", true));
    icon.Box[1] = {42, 52, 0};
    FakeVBlock& other = Host();
    ASSERT_TRUE(icon.ExportTo(other.Unknown()));
    EXPECT_EQ(CountStarting(Figures(other), "Bitmap"), 0);
    EXPECT_EQ(CountStarting(Figures(other), "Polyline"), 0);
}

} // namespace
