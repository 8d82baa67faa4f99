// Text output into bitmaps: DrawTextW's lines, prefixes, rectangles and clipping, TextOutW's
// alignments and backgrounds.
#include <gtest/gtest.h>

#include "platform/gdi/Text.h"
#include "platform/gdi/TextLayout.h"
#include "support/GdiTestBitmap.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// FindInk looks for this exact colour, so pixels blended with the background do not count as ink.
constexpr COLORREF kInk = RGB(200, 0, 0);

struct InkBox {
    int count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // inclusive
};

// The colour is a parameter so that the same search can find the background cell as well as the
// letters. With no match the count is 0 and x1 and y1 stay at -1.
InkBox FindInk(const GdiTestBitmap& b, int w, int h, COLORREF ink) {
    InkBox box;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (b.At(x, y) == ink) {
                ++box.count;
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    }
    return box;
}

// Selects a red Arial font into a white 24-bit bitmap for each test. Expected positions are worked
// out from tm and Width, so they follow the font actually found instead of fixed numbers.
class TextDrawTest : public ::testing::Test {
protected:
    static constexpr int kW = 240;
    static constexpr int kH = 120;
    void SetUp() override {
        bitmap.Fill(kWhite);
        LOGFONTW f{};
        // A negative height asks for characters 24 high, not counting the internal leading. A
        // positive one would set the height of the whole cell.
        f.lfHeight = -24;
        std::u16string_view face = u"Arial";
        // The structure was zeroed, so the copied name is followed by a NUL.
        std::copy(face.begin(), face.end(), f.lfFaceName);
        font = CreateFontIndirectW(&f);
        ASSERT_NE(font, nullptr);
        old = SelectObject(bitmap.Dc(), font);
        SetTextColor(bitmap.Dc(), kInk);
        SetBkMode(bitmap.Dc(), TRANSPARENT);
        // Must come after the font is selected, or the metrics would describe another one.
        GetTextMetricsW(bitmap.Dc(), &tm);
    }
    void TearDown() override {
        // The old font goes back first, because a font should not be deleted while it is selected
        // into a device context.
        SelectObject(bitmap.Dc(), old);
        DeleteObject(font);
    }
    // Gives the advance width, which includes the blank space beside the letters, so ink is
    // usually a little narrower.
    int Width(const char16_t* text) {
        SIZE s{};
        GetTextExtentPoint32W(bitmap.Dc(), text, int(std::u16string_view(text).size()), &s);
        return s.cx;
    }
    InkBox Ink(COLORREF color = kInk) { return FindInk(bitmap, kW, kH, color); }

    GdiTestBitmap bitmap{kW, kH, 24};
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    TEXTMETRICW tm{};
};

TEST_F(TextDrawTest, AmpersandIsDrawnWithNoPrefix) {
    RECT r{10, 10, 110, 110};
    DrawTextW(bitmap.Dc(), u"R&D", -1, &r, DT_NOCLIP | DT_NOPREFIX);
    const InkBox withAmpersand = Ink();
    // The ink is x1 - x0 + 1 wide, so this allows it to be up to 5 pixels narrower than the
    // advance width.
    EXPECT_GE(withAmpersand.x1 - withAmpersand.x0 + 2, Width(u"R&D") - 4);

    bitmap.Fill(kWhite);
    r = RECT{10, 10, 110, 110};
    DrawTextW(bitmap.Dc(), u"R&D", -1, &r, DT_NOCLIP);
    const InkBox prefixed = Ink();
    // Without DT_NOPREFIX the text is "RD" with the D underlined: narrower, and reaching below
    // the baseline where no letter goes.
    EXPECT_LT(prefixed.x1 - prefixed.x0, withAmpersand.x1 - withAmpersand.x0 - 5);
    EXPECT_GT(prefixed.y1, withAmpersand.y1);

    RECT measure{0, 0, 100, 100};
    DrawTextW(bitmap.Dc(), u"R&D", -1, &measure, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(measure.right, Width(u"R&D"));
    measure = RECT{0, 0, 100, 100};
    // A doubled ampersand stands for one real ampersand, so without DT_NOPREFIX this measures the
    // same as "R&D" does with it.
    DrawTextW(bitmap.Dc(), u"R&&D", -1, &measure, DT_CALCRECT);
    EXPECT_EQ(measure.right, Width(u"R&D"));
}

TEST_F(TextDrawTest, CalcRectBoundsTheLongerLineAndAllLines) {
    RECT r{5, 7, 105, 107};
    // The return value is the height of all lines together. The rectangle keeps its left and top,
    // and only right and bottom move.
    const int h = DrawTextW(bitmap.Dc(), u"ab\r\nlonger line", -1, &r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 5 + Width(u"longer line"));
    EXPECT_EQ(r.bottom, 7 + 2 * tm.tmHeight);
    EXPECT_EQ(Ink().count, 0); // measuring draws nothing
}

// Rectangles at the ends of the whole numbers: the sums of a side and the text's extent are held
// to the last whole number instead of wrapping around.
TEST_F(TextDrawTest, RectanglesAtTheLimitsHoldTheirSums) {
    // The left and top are 5 short of the largest value, so adding the text's width or height
    // would overflow.
    RECT r{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX};
    const int h = DrawTextW(bitmap.Dc(), u"ab\r\nlonger line", -1, &r, DT_CALCRECT);
    // The height is reported in full even though the rectangle's bottom was held at the limit.
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(r.right, INT32_MAX);
    EXPECT_EQ(r.bottom, INT32_MAX);
    const UINT formats[] = {DT_NOCLIP, DT_NOCLIP | DT_RIGHT | DT_SINGLELINE | DT_BOTTOM,
                            DT_NOCLIP | DT_CENTER | DT_SINGLELINE | DT_VCENTER};
    for (const UINT format : formats) {
        // One rectangle lies at the far right and top, the other at the far left and bottom, so
        // both axes meet both limits under each alignment. The ink check at the end covers these
        // calls too.
        RECT low{INT32_MAX - 5, INT32_MIN, INT32_MAX, INT32_MIN + 5};
        DrawTextW(bitmap.Dc(), u"I\nI", -1, &low, format);
        RECT high{INT32_MIN, INT32_MAX - 5, INT32_MIN + 5, INT32_MAX};
        DrawTextW(bitmap.Dc(), u"I\nI", -1, &high, format);
    }
    // Lines that would start below the last whole number are left out.
    RECT last{0, INT32_MAX - 30, 100, INT32_MAX};
    // The first line starts 30 above the limit. With a line height from 16 to 30 the second still
    // starts in range, and the third would start beyond it.
    DrawTextW(bitmap.Dc(), u"I\nI\nI", -1, &last, DT_NOCLIP);
    EXPECT_EQ(Ink().count, 0); // all of it lies beyond the bitmap
}

TEST_F(TextDrawTest, LinesStepByTheFontHeight) {
    RECT r{10, 5, 110, 105};
    DrawTextW(bitmap.Dc(), u"I\nI", -1, &r, DT_NOCLIP | DT_NOPREFIX);
    const InkBox two = Ink();
    bitmap.Fill(kWhite);
    r = RECT{10, 5, 110, 105};
    DrawTextW(bitmap.Dc(), u"I", -1, &r, DT_NOCLIP | DT_NOPREFIX);
    const InkBox one = Ink();
    EXPECT_EQ(two.y1 - one.y1, tm.tmHeight);
    // The same letter twice must give exactly twice the ink, so the lines neither overlap nor lose
    // pixels.
    EXPECT_EQ(two.count, 2 * one.count);
}

TEST_F(TextDrawTest, AlignmentFlagsPlaceEachLine) {
    const int width = Width(u"H");
    // The rectangle below runs from 20 to 220, so 200 - width is the free space, and centring puts
    // half of it on the left.
    struct Case {
        UINT format;
        int left;
    } cases[] = {
        {DT_LEFT, 20},
        {DT_RIGHT, 220 - width},
        {DT_CENTER, 20 + (200 - width) / 2},
    };
    for (const Case& c : cases) {
        bitmap.Fill(kWhite);
        RECT r{20, 10, 220, 60};
        DrawTextW(bitmap.Dc(), u"H", 1, &r, c.format | DT_NOPREFIX);
        const InkBox ink = Ink();
        // Letters may have blank space at their sides, so the ink has to lie within the advance
        // width but need not touch its ends.
        EXPECT_GE(ink.x0, c.left) << c.format;
        EXPECT_LE(ink.x1, c.left + width) << c.format;
    }
}

TEST_F(TextDrawTest, ClipsToTheRectangleUnlessNoClip) {
    // Only 10 pixels wide. The right side is exclusive, so clipped ink ends at 19 at the latest.
    RECT r{10, 10, 20, 80};
    DrawTextW(bitmap.Dc(), u"WWWW", -1, &r, DT_NOPREFIX);
    EXPECT_LT(Ink().x1, 20);
    bitmap.Fill(kWhite);
    DrawTextW(bitmap.Dc(), u"WWWW", -1, &r, DT_NOPREFIX | DT_NOCLIP);
    EXPECT_GT(Ink().x1, 40);
}

TEST_F(TextDrawTest, TextIgnoresTheRasterOperation) {
    // R2_NOP makes pens and brushes leave the bitmap as it is, so ink found afterwards shows that
    // text does not go through this mode.
    SetROP2(bitmap.Dc(), R2_NOP);
    TextOutW(bitmap.Dc(), 10, 10, u"Hi", 2);
    SetROP2(bitmap.Dc(), R2_COPYPEN);
    EXPECT_GT(Ink().count, 20);
}

TEST_F(TextDrawTest, TextOutAlignsToTheReferencePoint) {
    // The limits come from the cell around the point (100, 50). "Hx" has no part below the
    // baseline, so with TA_BASELINE its ink ends at 50, and with TA_BOTTOM it ends tmDescent
    // higher.
    struct Case {
        UINT align;
        int right; // where the ink must end, at most
        int top;   // where it must start, at least
        int bottom;
    } cases[] = {
        {TA_LEFT | TA_TOP, 100 + Width(u"Hx"), 50, 50 + tm.tmHeight},
        {TA_RIGHT | TA_TOP, 100, 50, 50 + tm.tmHeight},
        {TA_LEFT | TA_BASELINE, 100 + Width(u"Hx"), 50 - tm.tmAscent, 50},
        {TA_LEFT | TA_BOTTOM, 100 + Width(u"Hx"), 50 - tm.tmHeight, 50 - tm.tmDescent},
    };
    for (const Case& c : cases) {
        bitmap.Fill(kWhite);
        SetTextAlign(bitmap.Dc(), c.align);
        ASSERT_TRUE(TextOutW(bitmap.Dc(), 100, 50, u"Hx", 2));
        const InkBox ink = Ink();
        EXPECT_LE(ink.x1, c.right) << c.align;
        // Together with the check before it, this holds the right end of the ink to a band of 4
        // pixels, so text placed at the wrong side fails.
        EXPECT_GE(ink.x1, c.right - 4) << c.align;
        EXPECT_GE(ink.y0, c.top) << c.align;
        EXPECT_LE(ink.y1, c.bottom) << c.align;
    }
    // The call returns the previous setting, which is the one from the last case.
    EXPECT_EQ(SetTextAlign(bitmap.Dc(), TA_LEFT), UINT(TA_LEFT | TA_BOTTOM));
}

TEST_F(TextDrawTest, OpaqueBackgroundFillsTheCell) {
    SetBkMode(bitmap.Dc(), OPAQUE);
    SetBkColor(bitmap.Dc(), RGB(0, 0, 255));
    TextOutW(bitmap.Dc(), 10, 10, u"ab", 2);
    const InkBox back = Ink(RGB(0, 0, 255));
    EXPECT_EQ(back.x0, 10);
    EXPECT_EQ(back.y0, 10);
    // The limits are inclusive, so a cell that starts at 10 ends at 10 plus its width less 1.
    EXPECT_EQ(back.x1, 10 + Width(u"ab") - 1);
    EXPECT_EQ(back.y1, 10 + tm.tmHeight - 1);
    EXPECT_GT(Ink().count, 0);
}

TEST_F(TextDrawTest, EscapementTurnsTheLine) {
    LOGFONTW f{};
    // Copies the description the font was made from, so the new font differs only in its
    // direction.
    GetObjectW(font, sizeof f, &f);
    // Measured in tenths of a degree, so 900 is a quarter turn anticlockwise.
    f.lfEscapement = 900; // upward
    HFONT up = CreateFontIndirectW(&f);
    SelectObject(bitmap.Dc(), up);
    // The line turns about the reference point on its baseline, so the letters stand to the left
    // of x = 100 and run up from y = 100.
    SetTextAlign(bitmap.Dc(), TA_LEFT | TA_BASELINE);
    TextOutW(bitmap.Dc(), 100, 100, u"HHHH", 4);
    // Takes the turned font out of the context before it is deleted, and leaves the fixture's font
    // selected for TearDown.
    SelectObject(bitmap.Dc(), font);
    DeleteObject(up);
    const InkBox ink = Ink();
    EXPECT_GT(ink.y1 - ink.y0, ink.x1 - ink.x0);
    EXPECT_LE(ink.x1, 100);
    EXPECT_LE(ink.y1, 100);
}

TEST_F(TextDrawTest, BadArgumentsFail) {
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(DrawTextW(bitmap.Dc(), u"a", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextW(bitmap.Dc(), nullptr, 3, &r, 0), 0);
    EXPECT_EQ(DrawTextW(nullptr, u"a", 1, &r, 0), 0);
    EXPECT_FALSE(TextOutW(bitmap.Dc(), 0, 0, nullptr, 2));
    // Unlike DrawTextW, TextOutW does not take -1 to mean text that ends at a NUL.
    EXPECT_FALSE(TextOutW(bitmap.Dc(), 0, 0, u"a", -1));
    EXPECT_EQ(SetTextAlign(nullptr, TA_LEFT), GDI_ERROR);
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(TextOutW(screen, 0, 0, u"a", 1)); // the screen shows nothing, without fault
    ReleaseDC(nullptr, screen);
}

struct SplitCase {
    const char16_t* text;
    UINT format;
    std::vector<std::u16string> lines;
};

// A carriage return followed by a line feed is one break, while either alone is a break of its
// own. So "\n\r" is two breaks with an empty line between them. A break at the very end adds no
// further line, and empty text gives no lines at all.
TEST(TextLayoutTest, SplitsLinesAndTakesPrefixes) {
    const SplitCase cases[] = {
        {u"", 0, {}},
        {u"a", 0, {u"a"}},
        {u"a\r\nb", 0, {u"a", u"b"}},
        {u"a\rb\nc", 0, {u"a", u"b", u"c"}},
        {u"a\r\n", 0, {u"a"}},
        {u"a\r\n\r\nb", 0, {u"a", u"", u"b"}},
        {u"a\n\rb", 0, {u"a", u"", u"b"}},
        {u"a\r\nb", DT_SINGLELINE, {u"a\r\nb"}},
        {u"R&D", 0, {u"RD"}},
        {u"R&D", DT_NOPREFIX, {u"R&D"}},
        {u"R&&D", 0, {u"R&D"}},
        {u"end&", 0, {u"end"}},
    };
    for (const SplitCase& c : cases) {
        const std::vector<TextLine> lines = SplitTextLines(c.text, c.format);
        std::vector<std::u16string> texts;
        for (const TextLine& l : lines) {
            texts.push_back(l.text);
        }
        // The message narrows each UTF-16 unit to a char, which is enough because the sample texts
        // are ASCII.
        EXPECT_EQ(texts, c.lines) << std::string(c.text,
                                                 c.text + std::u16string_view(c.text).size());
    }
    // The index counts in the text after the ampersand is taken out: D is at 2 in "R&D" but at 1
    // in "RD".
    EXPECT_EQ(SplitTextLines(u"R&D", 0)[0].marked, std::vector<size_t>{1});
    // A doubled ampersand is a literal character and marks nothing.
    EXPECT_TRUE(SplitTextLines(u"R&&D", 0)[0].marked.empty());
}

} // namespace
