// Text blocks and text outlines of an element: measures, the GDI block's box, the ampersand,
// line splitting, and text entities of an export.
#include <gtest/gtest.h>

#include "platform/gdi/Text.h"
#include "render/TextBlock.h"
#include "support/D2dTestTarget.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"
#include "support/NullVBlock.h"

namespace {

// The zeroed record ends the copied face name. GDI reads a positive height as the cell height and
// a negative one as the character height, so Arial(30) and Arial(-30) ask for different sizes.
LOGFONTW Arial(LONG height) {
    LOGFONTW f{};
    f.lfHeight = height;
    const std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return f;
}

// Reference measure taken straight from GDI on the screen's context, for one line without breaks.
// GetTextExtentPoint32W knows nothing of line ends, so callers pass single lines and multiply cy
// themselves.
SIZE Extent(const LOGFONTW& f, const char16_t* text) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirectW(&f);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint32W(dc, text, int(std::u16string_view(text).size()), &s);
    // The old font goes back before the delete, because GDI does not delete a font that is still
    // selected into a context.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return s;
}

class TextBlockTest : public ::testing::Test {
protected:
    // Declared before the reference below, since members are initialised in order and the element
    // is made by this page.
    DrawTestPage page;
    CRedElement& text = page.NewElement(ELEMENT_TEXT);
};

TEST_F(TextBlockTest, MeasuringBoundsTheLongerLineAndBothLines) {
    LOGFONTW f = Arial(-20);
    // The 7s are markers: x and y must be overwritten, z must still hold them afterwards.
    Point3D box[2] = {{0, 0, 7}, {0, 0, 7}};
    const Point3D at{10.7, 20.2, 0};
    // With a first argument of 0 the block is measured and nothing is drawn, so no context is
    // needed. The fractional position 10.7, 20.2 enters the box as 10, 20, and the two lines count
    // as twice the height of one.
    text.DrawTextBlock(0, nullptr, 0, 0, &at, u"short\r\nthe longer line", &f, box);
    const SIZE longer = Extent(f, u"the longer line");
    EXPECT_EQ(box[0].x, 10);
    EXPECT_EQ(box[0].y, 20);
    EXPECT_EQ(box[1].x, 10 + longer.cx);
    EXPECT_EQ(box[1].y, 20 + 2 * longer.cy);
    EXPECT_EQ(box[0].z, 7); // z is left alone

    GdiTestBitmap bitmap(200, 100, 24);
    // When drawing, the box no longer follows the text: it reaches 100 units from the whole-number
    // position, here 10 + 100 and 20 + 100, however short the text is.
    text.DrawTextBlock(1, bitmap.Dc(), 0, RGB(0, 0, 0), &at, u"short", &f, box);
    EXPECT_EQ(box[1].x, 110);
    EXPECT_EQ(box[1].y, 120);
}

// A block far out on the device, with a text wider than what is left of the whole numbers
// there: its box is the text's extent from the position, in doubles, with nothing cut.
TEST_F(TextBlockTest, FarBlocksKeepTheirWholeExtent) {
    LOGFONTW f = Arial(5000);
    const std::u16string wide(400000, u'W');
    const SIZE one = Extent(f, u"W");
    // Guards the premise. Between 2^29 and the largest LONG lie 1610612735 units, so each W has to
    // be wider than about 4026 for 400000 of them to pass the limit. A substitute font with a
    // narrower W would stop the test here instead of letting it pass for no reason.
    ASSERT_GT(double(one.cx) * 400000, 2147483647.0 - double(1 << 29));
    const Point3D at{double(1 << 29), double(1 << 29), 0};
    Point3D box[2];
    text.DrawTextBlock(0, nullptr, 0, 0, &at, wide.c_str(), &f, box);
    EXPECT_EQ(box[0].x, at.x);
    EXPECT_EQ(box[0].y, at.y);
    EXPECT_GT(box[1].x, 2147483647.0);
    EXPECT_EQ(box[1].y, at.y + one.cy);

    GdiTestBitmap bitmap(64, 64, 24);
    text.DrawTextBlock(1, bitmap.Dc(), 0, RGB(0, 0, 0), &at, wide.c_str(), &f, box);
    EXPECT_EQ(box[1].x, at.x + 100);
}

TEST_F(TextBlockTest, HugeHeightsAreMeasuredAt5000AndScaledBack) {
    LOGFONTW big = Arial(12000);
    LOGFONTW at5000 = Arial(5000);
    Point3D scaled[2], plain[2];
    const Point3D origin{0, 0, 0};
    // The factor is a whole number: 12000 / 5000 is 2 in integer division, not 2.4, so the box is
    // exactly twice the one measured at 5000.
    text.DrawTextBlock(0, nullptr, 0, 0, &origin, u"Hi", &big, scaled);
    text.DrawTextBlock(0, nullptr, 0, 0, &origin, u"Hi", &at5000, plain);
    EXPECT_EQ(scaled[1].x, 2 * plain[1].x);
    EXPECT_EQ(scaled[1].y, 2 * plain[1].y);
    EXPECT_EQ(big.lfHeight, 12000); // the caller's record is not changed

    // A large negative height takes no such detour and matches GDI's own extent at -12000.
    LOGFONTW negative = Arial(-12000);
    text.DrawTextBlock(0, nullptr, 0, 0, &origin, u"Hi", &negative, scaled);
    EXPECT_EQ(scaled[1].y, Extent(negative, u"Hi").cy);
    // GDI takes height 0 as a request for a default size. The block measures it as height 1
    // instead, which gives a box that doesn't depend on that default.
    LOGFONTW zero = Arial(0);
    text.DrawTextBlock(0, nullptr, 0, 0, &origin, u"Hi", &zero, scaled);
    EXPECT_EQ(scaled[1].y, Extent(Arial(1), u"Hi").cy);
}

TEST_F(TextBlockTest, AmpersandIsDrawn) {
    LOGFONTW f = Arial(-24);
    GdiTestBitmap bitmap(200, 60, 24);
    bitmap.Fill(RGB(255, 255, 255));
    const Point3D at{5, 5, 0};
    Point3D box[2];
    text.DrawTextBlock(1, bitmap.Dc(), 0, RGB(0, 0, 255), &at, u"R&D", &f, box);
    // Finds the rightmost pixel in the exact text colour. If the ampersand were taken as a prefix
    // mark, it would vanish and the D would be underlined, leaving the text a whole character
    // narrower than its extent. The 4 pixels of slack allow for the space beside the last glyph
    // and for blended edge pixels, which don't match the colour.
    int right = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (bitmap.At(x, y) == RGB(0, 0, 255)) {
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GE(right, 5 + Extent(f, u"R&D").cx - 4);
    EXPECT_EQ(GetROP2(bitmap.Dc()), R2_COPYPEN);
    EXPECT_EQ(GetBkMode(bitmap.Dc()), OPAQUE);            // put back
    EXPECT_EQ(GetTextColor(bitmap.Dc()), RGB(0, 0, 255)); // stays as set
}

// A carriage return ends a line and takes one line feed after it along. A line feed elsewhere
// stays in the text, so "A\r\n\nB" gives "A" and "\nB". A return at the very end opens no further
// empty line, while two in a row do leave one between them.
TEST(TextBlockLines, SplitsAtCarriageReturns) {
    const struct {
        const char16_t* text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"", {}},
        {u"AB", {u"AB"}},
        {u"AB\r\n\r\nC", {u"AB", u"", u"C"}},
        {u"AB\r\n", {u"AB"}},
        {u"A\rB", {u"A", u"B"}},
        {u"A\nB", {u"A\nB"}},
        {u"A\r\n\nB", {u"A", u"\nB"}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> got;
        for (std::u16string_view line : SplitOutlineLines(c.text)) {
            got.emplace_back(line);
        }
        EXPECT_EQ(got, c.lines);
    }
    EXPECT_TRUE(SplitOutlineLines(nullptr).empty());
}

TEST_F(TextBlockTest, OutlinesMeasureEveryLineAndNegateTheHeight) {
    LOGFONTW f = Arial(30);
    // Starting at -1 shows that both results are written, also when they are 0.
    double width = -1, height = -1;
    // The positive height is negated in the caller's own record, and three lines of 30 make 90.
    // The width is that of the widest line, "AB"; adding the "C" to it would go past the upper
    // bound of 45.
    text.DrawTextOutlines(0, nullptr, u"AB\r\n\r\nC", &f, &width, &height);
    EXPECT_EQ(f.lfHeight, -30);
    EXPECT_EQ(height, 90.0); // three lines, the middle one empty
    EXPECT_GT(width, 30.0);
    EXPECT_LT(width, 45.0);
    text.DrawTextOutlines(0, nullptr, nullptr, &f, &width, &height);
    EXPECT_EQ(width, 0.0);
    EXPECT_EQ(height, 0.0);
}

TEST_F(TextBlockTest, ExportedTextEntitiesTakeOneLineEach) {
    FakeVBlock host(FakeVBlock::Answers::Integer);
    page.state->m_ExportTextEntities = 1;
    text.EditWork().ExportMode = 1;
    text.EditWork().VBlock = host.Integer();
    text.Display().LabelTextPos = Point3D{100, 200, 0};
    LOGFONTW f = Arial(-20);
    double width = 0, height = 0;
    text.DrawTextOutlines(1, nullptr, u"one\r\ntwo", &f, &width, &height);
    // Detached before the first ASSERT, which may leave the test early. The host is a local and
    // dies before the fixture's element, which must not keep a pointer to it.
    text.EditWork().VBlock = nullptr;
    text.EditWork().ExportMode = 0;
    ASSERT_EQ(host.Calls().size(), 3u);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix and
    // leaves the rest of the recorded call open.
    EXPECT_EQ(host.Calls()[0].rfind("SetFont 92 -20", 0), 0u);
    const double flip = page.page->m_ExtentY;
    // The export's y runs against the page's, so positions are taken from m_ExtentY. The second
    // line lies 20 lower on the page, one font height, and therefore comes out 20 smaller here.
    EXPECT_EQ(host.Calls()[1], "Text 100 " + std::to_string(int(flip - 200)) + " \"one\"");
    EXPECT_EQ(host.Calls()[2], "Text 100 " + std::to_string(int(flip - 220)) + " \"two\"");
    EXPECT_EQ(height, 40.0);
}

} // namespace

namespace {

// A DirectWrite factory that notes what a text block asks of it and makes nothing.
struct SpyWriteFactory : IDWriteFactory {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Constant counts, because the spy lives on the test's stack and must not delete itself when a
    // caller releases it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateTextFormat(const WCHAR* family, IDWriteFontCollection* collection,
                             DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                             DWRITE_FONT_STRETCH stretch, FLOAT size, const WCHAR* locale,
                             IDWriteTextFormat** format) override {
        ++calls;
        this->family = family;
        this->collection = collection;
        this->weight = weight;
        this->style = style;
        this->stretch = stretch;
        this->size = size;
        this->locale = locale;
        *format = nullptr;
        // Failing with a null format leaves the caller nothing to draw with, so the test sees the
        // request alone.
        return E_FAIL;
    }
    int calls = 0;
    std::u16string family, locale;
    // Starts as a non-null marker that is not dereferenced. Finding nullptr later proves that the
    // call passed it, not that the field was left untouched.
    IDWriteFontCollection* collection = reinterpret_cast<IDWriteFontCollection*>(1);
    DWRITE_FONT_WEIGHT weight{};
    DWRITE_FONT_STYLE style{};
    DWRITE_FONT_STRETCH stretch{};
    float size = 0;
};

TEST_F(TextBlockTest, DirectWriteBlockUsesSizeAndNothingElseOfTheFont) {
    D2dTestTarget t(40, 40);
    ASSERT_TRUE(t.target);
    SpyWriteFactory spy;
    page.state->m_pRenderTarget = t.target;
    page.state->m_pDWriteFactory = &spy;
    LOGFONTW f = Arial(-20);
    // Bold and italic are set so that the normal weight and style seen by the spy show these
    // fields are not carried over.
    f.lfWeight = FW_BOLD;
    f.lfItalic = 1;
    const Point3D at{0, 0, 0};
    Point3D box[2] = {{1, 2, 3}, {4, 5, 6}};
    text.DrawTextBlock(1, t.bitmap.Dc(), 0, 0, &at, u"x", &f, box);
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(spy.size, 17.0f);
    EXPECT_EQ(spy.weight, DWRITE_FONT_WEIGHT_NORMAL);
    EXPECT_EQ(spy.style, DWRITE_FONT_STYLE_NORMAL);
    EXPECT_EQ(spy.stretch, DWRITE_FONT_STRETCH_NORMAL);
    EXPECT_EQ(spy.collection, nullptr);
    EXPECT_EQ(spy.family, u"Arial");
    EXPECT_EQ(spy.locale, u"");
    EXPECT_EQ(box[1].x, 4); // not written on this branch

    // A selected element is drawn with GDI even while a target is current.
    text.Selected = 1;
    text.DrawTextBlock(1, t.bitmap.Dc(), 0, 0, &at, u"x", &f, box);
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(box[1].x, 100);
    // Both pointers lead to locals of this test, so they are cleared before the locals go and
    // while the page still lives.
    page.state->m_pRenderTarget = nullptr;
    page.state->m_pDWriteFactory = nullptr;
}

} // namespace

namespace {

TEST_F(TextBlockTest, OutlinesAreFilledAtTheTextPosition) {
    GdiTestBitmap bitmap(120, 80, 24);
    bitmap.Fill(RGB(255, 255, 255));
    text.Color = RGB(0, 128, 0);
    text.Display().LabelTextPos = Point3D{20, 10, 0};
    LOGFONTW f = Arial(-40);
    double width = 0, height = 0;
    text.DrawTextOutlines(1, bitmap.Dc(), u"H", &f, &width, &height);
    // The limits start outside the bitmap, so the first matching pixel replaces all four. If none
    // matches, x1 stays -1 and the ASSERT below stops the test before the other bounds are
    // compared.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (bitmap.At(x, y) == RGB(0, 128, 0)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    ASSERT_GE(x1, 0);
    EXPECT_GE(x0, 20);
    EXPECT_LE(x1, 20 + int(width) + 1);
    EXPECT_GE(y0, 10);
    EXPECT_LE(y1, 10 + 40);
    EXPECT_GT(y1 - y0, 20); // the H stands most of the cell high
    EXPECT_EQ(height, 40.0);
}

TEST_F(TextBlockTest, ExportWithoutTextEntitiesCarriesPolygons) {
    FakeVBlock host(FakeVBlock::Answers::Integer);
    text.EditWork().ExportMode = 1;
    text.EditWork().VBlock = host.Integer();
    LOGFONTW f = Arial(-20);
    double width = 0, height = 0;
    HDC desktop = GetDC(nullptr); // an export draws on the desktop's context
    // The o has an outer and an inner ring, yet two polygon calls are expected in all: the rings
    // of a glyph travel in one PolyPolygon, which keeps the hole open.
    text.DrawTextOutlines(1, desktop, u"o\r\nl", &f, &width, &height);
    ReleaseDC(nullptr, desktop);
    text.EditWork().VBlock = nullptr;
    text.EditWork().ExportMode = 0;
    int polygons = 0;
    for (const std::string& call : host.Calls()) {
        EXPECT_EQ(call.find("Text"), std::string::npos) << call;
        EXPECT_EQ(call.find("SetFont"), std::string::npos) << call;
        polygons += call.rfind("PolyPolygon", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(polygons, 2); // one per glyph
}

} // namespace

namespace {

// A host block that keeps the font record it is given and the points of its texts.
struct FontKeepingBlock : NullVBlock {
    HRESULT SetFont(LONG size, const LOGFONTW* f) override {
        fontSize = size;
        // Copied, since the test reads the record after the drawing call has returned.
        font = *f;
        return S_OK;
    }
    HRESULT Text(LONG x, LONG y, BSTR) override {
        points.push_back(POINT{x, y});
        return S_OK;
    }

    LONG fontSize = 0;
    LOGFONTW font{};
    std::vector<POINT> points;
};

TEST_F(TextBlockTest, TurnedTextEntitiesCarryTheEscapementAndTurnTheirLines) {
    FontKeepingBlock host;
    page.state->m_ExportTextEntities = 1;
    text.EditWork().ExportMode = 1;
    text.EditWork().VBlock = &host;
    text.Rotation = 90;
    // Anchor and text position coincide, so a turn about the anchor moves the first line nowhere,
    // and the step between the two points shows the rotation alone.
    text.Display().LabelAnchor = Point3D{100, 100, 0};
    text.Display().LabelTextPos = Point3D{100, 100, 0};
    LOGFONTW f = Arial(-20);
    double width = 0, height = 0;
    text.DrawTextOutlines(1, nullptr, u"a\rb", &f, &width, &height);
    text.EditWork().VBlock = nullptr;
    text.EditWork().ExportMode = 0;
    EXPECT_EQ(host.fontSize, 92);
    // lfEscapement counts tenths of a degree, and its sense is opposite to that of Rotation: 90
    // becomes -900.
    EXPECT_EQ(host.font.lfEscapement, -900);
    EXPECT_EQ(f.lfEscapement, 0); // the caller's record keeps its own
    ASSERT_EQ(host.points.size(), 2u);
    // The second line sits one font height from the first, turned with the text: along -x.
    EXPECT_EQ(host.points[1].x - host.points[0].x, -20);
    EXPECT_EQ(host.points[1].y, host.points[0].y);
}

} // namespace
