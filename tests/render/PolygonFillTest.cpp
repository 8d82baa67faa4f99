// DrawPolygon and DrawPolygonEx: every fill mode and line style on GDI (pixels at chosen
// points), the highlighter's raster operations on light and black pages, the call sequence the
// host vector block receives in an export, and Direct2D's part.
#include "render/PolygonFill.h"
#include "render/CHostBlockWriter.h"
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "render/HatchFill.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The colours differ from one another and from the white page, so one sampled pixel tells which
// argument was painted. kBack goes only to DrawPolygonEx, as the colour DrawPolygon has no
// argument for.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLine = RGB(200, 0, 0);
constexpr COLORREF kFill = RGB(0, 150, 0);
constexpr COLORREF kBack = RGB(0, 0, 180);

// A square 20..60 with room for a point behind its last, as the drawers' callers keep.
std::vector<Point3D> Square() {
    // Callers pass a count of 4, not size(). The fifth entry is spare room and must not be counted
    // as a corner.
    return {{20, 20, 0}, {60, 20, 0}, {60, 60, 0}, {20, 60, 0}, {0, 0, 0}};
}

// Draws into a 24-bit memory bitmap and reads single pixels back. Draw and DrawEx pass the same
// square and colours, so a different pixel between them comes from the drawer and not from the
// input.
class PolygonFillGdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test samples a bitmap that
        // has no DC.
        ASSERT_NE(dib.m_hMemDC, nullptr);
        Fill(kWhite);
    }
    void TearDown() override { SaveBitmapPngOnFailure(dib.m_hBitmap); }

    // FillRect leaves out the right and bottom edges, so the default box covers x 0 to 159 and y 0
    // to 119, the whole bitmap.
    void Fill(COLORREF color, RECT box = {0, 0, 160, 120}) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc(), &box, brush);
        DeleteObject(brush);
    }
    HDC dc() const { return dib.m_hMemDC; }
    COLORREF At(int x, int y) const { return GetPixel(dib.m_hMemDC, x, y); }
    void Draw(int mode, double width = 1.0, int hatch = HATCH_HORIZONTAL, int style = 0,
              int highlight = 0) {
        // A new list for each call, because the drawers may write to the caller's points: the
        // export tests below see y flipped in place.
        std::vector<Point3D> p = Square();
        e.DrawPolygon(dc(), mode, highlight, kLine, kFill, width, hatch, style, p.data(), 4);
    }
    void DrawEx(int mode, double width = 1.0, int hatch = HATCH_HORIZONTAL) {
        std::vector<Point3D> p = Square();
        e.DrawPolygonEx(dc(), mode, 0, kLine, kFill, kBack, width, hatch, 0, p.data(), 4);
    }

    DrawTestPage t;
    // Bound to an element that t makes, so t has to stay declared above it.
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE);
    CRedDib dib{160, 120, 24};
};

TEST_F(PolygonFillGdiTest, EachFillMode) {
    struct Case {
        int mode;
        COLORREF inside;   // (41, 41): no hatch line there
        COLORREF hatchRow; // (41, 43): on a horizontal hatch line (row 3 of every 8)
        COLORREF top;      // (40, 20): the first edge
        COLORREF left;     // (20, 40): the closing edge
    };
    // One row for each mode. The left edge, from (20, 60) back to (20, 20), is the one that tells
    // FILL_OPEN from FILL_CLOSED: it exists only if the drawer closes the figure. Row 43 is a
    // hatch row because 43 mod 8 is 3, while 41 mod 8 is 1.
    const Case cases[] = {
        {FILL_OPEN, kWhite, kWhite, kLine, kWhite},
        {FILL_CLOSED, kWhite, kWhite, kLine, kLine},
        {FILL_SOLID, kLine, kLine, kLine, kLine},
        {FILL_COLOR, kFill, kFill, kLine, kLine},
        {FILL_HATCH, kWhite, kLine, kLine, kLine},
        {FILL_COLOR_ONLY, kFill, kFill, kFill, kFill},
        {FILL_NONE, kWhite, kWhite, kWhite, kWhite},
        {7, kWhite, kWhite, kLine, kLine}, // unknown: a closed outline
    };
    for (const Case& c : cases) {
        // The cases share one bitmap, so without the repaint a later outline-only case would find
        // the fill of an earlier one.
        Fill(kWhite);
        Draw(c.mode);
        EXPECT_EQ(At(41, 41), c.inside) << c.mode;
        EXPECT_EQ(At(41, 43), c.hatchRow) << c.mode;
        EXPECT_EQ(At(40, 20), c.top) << c.mode;
        EXPECT_EQ(At(20, 40), c.left) << c.mode;
        // Ten pixels right of the square's edge at x = 60, to catch a fill that spills out.
        EXPECT_EQ(At(70, 40), kWhite) << c.mode;
    }
    // Checked after the last case, so a raster operation left behind by one of the draws would
    // show here.
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
    EXPECT_EQ(GetBkMode(dc()), TRANSPARENT); // left so by the hatch
}

TEST_F(PolygonFillGdiTest, HatchStylesFollowTheBrushPatterns) {
    // Inside the square every pixel on a pattern line takes the line colour.
    struct Case {
        int style;
        int x, y;   // a point on a line of the pattern
        int ox, oy; // a point off every line
    };
    // The patterns repeat every 8 pixels. Horizontal and vertical lines lie where the coordinate
    // mod 8 is 3, such as 35 or 43. Forward diagonals lie where x equals y mod 8, and backward
    // ones where x + y is 7 mod 8: 33 + 38 = 71 = 8 * 8 + 7. The last row's point (36, 35) also
    // sums to 71, so it lies on the backward line of the diagonal cross.
    const Case cases[] = {{HATCH_HORIZONTAL, 33, 35, 33, 33}, {HATCH_VERTICAL, 35, 37, 33, 37},
                          {HATCH_FDIAGONAL, 35, 35, 35, 36},  {HATCH_BDIAGONAL, 33, 38, 33, 33},
                          {HATCH_CROSS, 43, 37, 37, 37},      {HATCH_DIAGCROSS, 36, 35, 36, 37}};
    for (const Case& c : cases) {
        Fill(kWhite);
        Draw(FILL_HATCH, 1.0, c.style);
        EXPECT_EQ(At(c.x, c.y), kLine) << c.style;
        EXPECT_EQ(At(c.ox, c.oy), kWhite) << c.style;
    }
    Fill(kWhite);
    Draw(FILL_HATCH, 1.0, 9); // no such brush: the open outline only
    EXPECT_EQ(At(33, 35), kWhite);
    EXPECT_EQ(At(40, 20), kLine);
}

TEST_F(PolygonFillGdiTest, SolidFillHasAOnePixelPenButTheExtendedFormTakesTheWidth) {
    Draw(FILL_SOLID, 7.0);
    // A 7-pixel pen centred on x = 20 would reach from 17 to 23, so white at 17 with the line
    // colour at 20 shows that the width was not used.
    EXPECT_EQ(At(17, 40), kWhite);
    EXPECT_EQ(At(20, 40), kLine);
    Fill(kWhite);
    DrawEx(FILL_SOLID, 7.0);
    EXPECT_EQ(At(17, 40), kLine); // a 7-pixel outline in the line colour
    EXPECT_EQ(At(40, 40), kFill); // filled with the fill colour
}

TEST_F(PolygonFillGdiTest, ExtendedFormColours) {
    struct Case {
        int mode;
        COLORREF inside;
        COLORREF edge;
    };
    // In these modes the extended form fills with its extra colour, kBack, and not with kFill.
    // FILL_COLOR_ONLY has no outline of its own, so its edge takes the fill's colour too.
    const Case cases[] = {
        {FILL_COLOR, kBack, kLine}, {FILL_COLOR_ONLY, kBack, kBack}, {FILL_CLOSED, kWhite, kLine}};
    for (const Case& c : cases) {
        Fill(kWhite);
        DrawEx(c.mode);
        EXPECT_EQ(At(41, 41), c.inside) << c.mode;
        EXPECT_EQ(At(20, 40), c.edge) << c.mode;
    }
    Fill(kWhite);
    DrawEx(FILL_HATCH);
    EXPECT_EQ(At(41, 43), kFill); // hatched in the fill colour
    EXPECT_EQ(At(41, 41), kWhite);
    EXPECT_EQ(At(40, 20), kLine);
}

TEST_F(PolygonFillGdiTest, HighlighterMasksOnALightPageAndMergesOnABlackOne) {
    const COLORREF cyan = RGB(0, 255, 255);
    const COLORREF yellow = RGB(255, 255, 0);
    Fill(cyan);
    std::vector<Point3D> p = Square();
    e.DrawPolygon(dc(), FILL_SOLID, 1, yellow, yellow, 1.0, 0, 0, p.data(), 4);
    EXPECT_EQ(At(40, 40), RGB(0, 255, 0)); // cyan AND yellow
    // The mask operation must not stay selected in the DC, or whatever is drawn next would be
    // blended with the page as well.
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
    // The fill-only mode is never a highlighter.
    Fill(cyan);
    p = Square();
    e.DrawPolygon(dc(), FILL_COLOR_ONLY, 1, yellow, yellow, 1.0, 0, 0, p.data(), 4);
    EXPECT_EQ(At(40, 40), yellow);

    // A back colour of 0 makes the page black, and the highlighter changes from masking to
    // merging. Masking would be invisible there, since black AND any colour is black.
    t.page->m_BackColor = 0;
    Fill(RGB(0, 0, 0));
    // Only the part from x = 40 on turns blue, so the same figure covers black at x = 30 and blue
    // at x = 50.
    Fill(RGB(0, 0, 255), {40, 0, 160, 120});
    p = Square();
    e.DrawPolygon(dc(), FILL_SOLID, 1, RGB(255, 0, 0), 0, 1.0, 0, 0, p.data(), 4);
    EXPECT_EQ(At(30, 40), RGB(255, 0, 0));   // black OR red
    EXPECT_EQ(At(50, 40), RGB(255, 0, 255)); // blue OR red
    // Without the flag the figure is copied.
    p = Square();
    // Drawn over the magenta left by the call before. Merging red again would keep it at (255, 0,
    // 255), so plain red proves that the pixels were replaced.
    e.DrawPolygon(dc(), FILL_SOLID, 0, RGB(255, 0, 0), 0, 1.0, 0, 0, p.data(), 4);
    EXPECT_EQ(At(50, 40), RGB(255, 0, 0));
}

// The runs of line-coloured pixels along row 20 from x = 20 to 99.
std::vector<int> Runs(const CRedDib& dib) {
    std::vector<int> runs;
    int run = 0;
    for (int x = 20; x < 100; ++x) {
        if (GetPixel(dib.m_hMemDC, x, 20) == kLine) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    // A run that reaches x = 99 has no other pixel behind it to end it. Without this a solid line
    // would return an empty list.
    if (run > 0)
        runs.push_back(run);
    return runs;
}

TEST_F(PolygonFillGdiTest, LineStylesDashOpenAndClosedOutlinesOnly) {
    std::vector<Point3D> line = {{20, 20, 0}, {100, 20, 0}, {0, 0, 0}};
    // Wipes the bitmap before each draw, so the runs belong to one style only. The count of 2
    // leaves the third entry as spare room.
    auto draw = [&](int mode, int style, double width) {
        Fill(kWhite);
        std::vector<Point3D> p = line;
        e.DrawPolygon(dc(), mode, 0, kLine, kFill, width, 0, style, p.data(), 2);
        return Runs(dib);
    };
    EXPECT_EQ(draw(FILL_OPEN, LINE_STYLE_SOLID, 1.0).size(), 1u);
    const std::vector<int> dash = draw(FILL_OPEN, LINE_STYLE_DASH, 1.0);
    const std::vector<int> dot = draw(FILL_OPEN, LINE_STYLE_DOT, 1.0);
    ASSERT_GT(dash.size(), 5u);
    ASSERT_GT(dot.size(), 5u);
    // The longest runs are compared, because a run cut off at the end of the sampled row may be
    // shorter than its style draws it.
    EXPECT_GT(*std::max_element(dash.begin(), dash.end()),
              *std::max_element(dot.begin(), dot.end()));
    // Closing a two-point line draws back over the same row, and the gaps still have to show after
    // both passes.
    EXPECT_GT(draw(FILL_CLOSED, LINE_STYLE_DASH_DOT, 1.0).size(), 5u);
    EXPECT_GT(draw(FILL_OPEN, LINE_STYLE_DASH_DOT_DOT, 1.0).size(), 5u);
    // Width 0 still draws a pen of at least one pixel.
    EXPECT_GT(draw(FILL_OPEN, LINE_STYLE_DOT, 0.0).size(), 5u);

    // A filled figure's outline is solid whatever the line style.
    Fill(kWhite);
    // The rectangle's top edge lies on row 20, the row that Runs reads, so a dashed outline would
    // give several runs here.
    std::vector<Point3D> p = {{20, 20, 0}, {100, 20, 0}, {100, 60, 0}, {20, 60, 0}, {}};
    e.DrawPolygon(dc(), FILL_COLOR, 0, kLine, kFill, 1.0, 0, LINE_STYLE_DASH, p.data(), 4);
    EXPECT_EQ(Runs(dib).size(), 1u);
}

TEST_F(PolygonFillGdiTest, ListsBeyondTheScratchPointsAreNotDrawn) {
    // The points zigzag between x = 20 and x = 60 while y climbs from 20 to 59.992, so a drawn
    // list passes over the sample at (40, 30). The extra entry gives the caller's side room for a
    // closing point, which leaves the drawer's own limit as the only reason to refuse.
    std::vector<Point3D> many(5001);
    for (size_t i = 0; i < 5000; ++i)
        many[i] = {20.0 + double(i % 2) * 40.0, 20.0 + double(i) * 0.008, 0.0};
    // 5000 points fit; closing them needs one more, which does not.
    e.DrawPolygon(dc(), FILL_CLOSED, 0, kLine, kFill, 1.0, 0, 0, many.data(), 5000);
    EXPECT_EQ(At(40, 30), kWhite);
    // Runs after the refused outline, because this one does paint (40, 30). FILL_SOLID needs no
    // added closing point, so the same 5000 points fit.
    e.DrawPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 0, many.data(), 5000);
    EXPECT_EQ(At(40, 30), kLine);
    // A null point list and a null DC must both return without a crash. Nothing is asserted
    // afterwards, since reaching the end of the test is the check.
    e.DrawPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 0, nullptr, 4);
    e.DrawPolygon(nullptr, FILL_SOLID, 0, kLine, kFill, 1.0, 0, 0, many.data(), 4);
}

// Records what the drawers send to a fake host block in export mode. The DC is null in these
// tests, so the log is the only output, and its exact text fixes both the order of the calls and
// their arguments.
class PolygonFillExportTest : public ::testing::Test {
protected:
    PolygonFillExportTest() { t.page->m_ExtentY = 1000; } // exported y is 1000 - y

    // Connects a new fake, which answers as either the integer or the double interface, and
    // switches the element to export mode. Call it before Export, which reads hosts.back().
    FakeVBlock& Attach(FakeVBlock::Answers answers = FakeVBlock::Answers::Integer) {
        hosts.push_back(std::make_unique<FakeVBlock>(answers));
        // Lets go of what an earlier Attach stored before the two fields are written again.
        e.ReleaseHostBlock();
        CHostBlockWriter::Attach(hosts.back()->Unknown(), &e.EditWork().VBlock,
                                 &e.EditWork().VBlockD);
        e.EditWork().ExportMode = 1;
        return *hosts.back();
    }
    std::string Export(int mode, int style = 0, COLORREF line = RGB(1, 2, 3), bool ex = false) {
        // The log would otherwise still hold the calls of the previous export. The width of 2.7 is
        // there to show the integer interface cutting it to 2.
        hosts.back()->Clear();
        std::vector<Point3D> p = {{10, 100, 0}, {50, 100, 0}, {50, 140, 0}, {10, 140, 0}, {}};
        if (ex)
            e.DrawPolygonEx(nullptr, mode, 0, line, RGB(4, 5, 6), RGB(7, 8, 9), 2.7,
                            HATCH_HORIZONTAL, style, p.data(), 4);
        else
            e.DrawPolygon(nullptr, mode, 0, line, RGB(4, 5, 6), 2.7, HATCH_HORIZONTAL, style,
                          p.data(), 4);
        return hosts.back()->Log();
    }

    // Declared before t, and members are destroyed in reverse order, so the fakes outlive the page
    // and the element that was connected to them.
    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE);
};

// The square as the host receives it: y = 100 becomes 1000 - 100 = 900, y = 140 becomes 860, and
// the first point is repeated, which makes five.
const char* const kClosed = "(10,900) (50,900) (50,860) (10,860) (10,900)";

TEST_F(PolygonFillExportTest, EachFillModeSendsItsSequence) {
    Attach();
    // A std::string, because two character pointers cannot be joined with +.
    const std::string c(kClosed);
    EXPECT_EQ(Export(FILL_SOLID), "SetLineWidth 2\nSetLineColor 1,2,3\nSetFillColor 1,2,3\n"
                                  "Polyline 5 " +
                                      c + " filled\n");
    // The fill goes out with the host's colours reset, and the outline follows as a second
    // polyline once the line colour is set. FILL_COLOR_ONLY sends the same calls without that
    // second polyline.
    EXPECT_EQ(Export(FILL_COLOR), "SetLineWidth 2\nResetLineColor\nResetFillColor\n"
                                  "Polyline 5 " +
                                      c +
                                      " filled\n"
                                      "SetLineColor 1,2,3\nSetFillColor 1,2,3\n"
                                      "Polyline 5 " +
                                      c + " outline\n");
    EXPECT_EQ(Export(FILL_COLOR_ONLY), "SetLineWidth 2\nResetLineColor\nResetFillColor\n"
                                       "Polyline 5 " +
                                           c +
                                           " filled\n"
                                           "SetLineColor 1,2,3\nSetFillColor 1,2,3\n");
    // Four points, as an open figure gets no closing one. The style returns to 0 afterwards, so
    // the dots do not carry over to the host's next line.
    EXPECT_EQ(Export(FILL_OPEN, LINE_STYLE_DOT),
              "SetLineWidth 2\nSetLineStyle 2\n"
              "Polyline 4 (10,900) (50,900) (50,860) (10,860) outline\nSetLineStyle 0\n");
    EXPECT_EQ(Export(FILL_CLOSED, LINE_STYLE_DASH),
              "SetLineWidth 2\nSetLineStyle 1\nPolyline 5 " + c + " outline\nSetLineStyle 0\n");
    // An unknown mode closes the outline but does not send the requested dash. The final reset to
    // style 0 is sent all the same.
    EXPECT_EQ(Export(7, LINE_STYLE_DASH),
              "SetLineWidth 2\nPolyline 5 " + c + " outline\nSetLineStyle 0\n");
    EXPECT_EQ(Export(FILL_NONE), "");
    // No line colour: the host's own colours for the outline.
    EXPECT_EQ(Export(FILL_CLOSED, 0, 0xFFFFFFFF),
              "SetLineWidth 2\nSetLineStyle 0\nResetLineColor\nResetFillColor\n"
              "Polyline 5 " +
                  c + " outline\nSetLineStyle 0\n");
}

TEST_F(PolygonFillExportTest, ExtendedFormSendsItsColours) {
    Attach();
    const std::string c(kClosed);
    // The extra colour 7,8,9 shows in none of these logs. FILL_SOLID fills with the fill colour,
    // and the two FILL_COLOR modes reset the host's colours before filling.
    EXPECT_EQ(Export(FILL_SOLID, 0, RGB(1, 2, 3), true),
              "SetLineWidth 2\nSetLineColor 4,5,6\nSetFillColor 4,5,6\nPolyline 5 " + c +
                  " filled\nSetLineColor 1,2,3\nPolyline 5 " + c + " outline\n");
    EXPECT_EQ(Export(FILL_COLOR, 0, RGB(1, 2, 3), true),
              "SetLineWidth 2\nResetLineColor\nResetFillColor\nPolyline 5 " + c +
                  " filled\nSetLineColor 1,2,3\nPolyline 5 " + c + " outline\n");
    EXPECT_EQ(Export(FILL_COLOR_ONLY, 0, RGB(1, 2, 3), true),
              "SetLineWidth 2\nResetLineColor\nResetFillColor\nPolyline 5 " + c +
                  " filled\nSetLineColor 1,2,3\nSetFillColor 4,5,6\n");
    // The line colour is sent here, whereas the dashed closed outline of the plain form above
    // sends none.
    EXPECT_EQ(Export(FILL_CLOSED, 0, RGB(1, 2, 3), true),
              "SetLineWidth 2\nSetLineColor 1,2,3\nSetLineStyle 0\nPolyline 5 " + c +
                  " outline\nSetLineStyle 0\n");
}

TEST_F(PolygonFillExportTest, HatchIsSentAsLinesAndWritesNothingPastThePoints) {
    Attach();
    e.Width = 3.5;
    // Page 1000 high and 0 wide: the spacing is 0.005 of the diagonal, 5 units.
    std::vector<Point3D> p = {{10, 100, 0}, {50, 100, 0}, {50, 120, 0},
                              {10, 120, 0}, {-7, -7, -7}, {-8, -8, -8}};
    e.DrawPolygon(nullptr, FILL_HATCH, 0, RGB(1, 2, 3), 0, 2.7, HATCH_HORIZONTAL, 0, p.data(), 4);
    // With a spacing of 5 the lines fall at 885, 890 and 895, strictly between the edges at 880
    // and 900. The hatch is sent at width 0, and the outline then takes the element's own Width,
    // 3.5 cut to 3, not the 2.7 passed in.
    EXPECT_EQ(hosts.back()->Log(), "SetLineWidth 2\nSetLineWidth 0\n"
                                   "Polyline 2 (10,885) (50,885) outline\n"
                                   "Polyline 2 (10,890) (50,890) outline\n"
                                   "Polyline 2 (10,895) (50,895) outline\n"
                                   "SetLineWidth 3\n"
                                   "Polyline 5 (10,900) (50,900) (50,880) (10,880) (10,900) "
                                   "outline\nSetLineStyle 0\n");
    // The caller's points are flipped in place; those behind them are untouched.
    EXPECT_EQ(p[0].y, 900.0);
    EXPECT_EQ(p[4].x, -7.0);
    EXPECT_EQ(p[5].x, -8.0);
    EXPECT_EQ(p[5].y, -8.0);

    // At another dimension scale the spacing is 3 over it, at most 0.01 of the diagonal.
    t.state->m_DimensionScale = 0.5;
    hosts.back()->Clear();
    // The first draw flipped the list in place, so drawing from it again would start from y values
    // that are already exported ones.
    p = {{10, 100, 0}, {50, 100, 0}, {50, 120, 0}, {10, 120, 0}, {}};
    e.DrawPolygon(nullptr, FILL_HATCH, 0, RGB(1, 2, 3), 0, 2.7, HATCH_HORIZONTAL, 0, p.data(), 4);
    EXPECT_EQ(hosts.back()->Calls()[2], "Polyline 2 (10,886) (50,886) outline");
    EXPECT_EQ(hosts.back()->Calls()[4],
              "Polyline 2 (10,898) (50,898) outline"); // min(3 / 0.5, 10) apart
    // Two widths, three hatch lines, the outline's width, the outline and the style reset make
    // eight calls.
    EXPECT_EQ(hosts.back()->Calls().size(), 8u);
}

TEST_F(PolygonFillExportTest, DoubleInterfaceGetsDoublesAndHatchLines) {
    Attach(FakeVBlock::Answers::Double);
    e.Width = 3.5;
    std::vector<Point3D> p = {{10.5, 100, 0}, {50, 100, 0}, {50, 110, 0}, {}};
    // The values ending in .5 would lose their fraction on the integer interface, so their arrival
    // intact shows that the double one was used.
    e.DrawPolygon(nullptr, FILL_HATCH, 0, RGB(1, 2, 3), 0, 2.5, HATCH_HORIZONTAL, 0, p.data(), 3);
    const std::vector<std::string>& calls = hosts.back()->Calls();
    // Guards the fixed indexes below. The outline's calls are then counted from the end, so the
    // test does not depend on how many hatch lines cross the triangle.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "D:SetLineWidth 2.5");
    EXPECT_EQ(calls[1], "D:SetLineWidth 0");
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(calls[2].rfind("D:Polyline 2 (", 0), 0u) << calls[2];
    EXPECT_EQ(calls[calls.size() - 3], "D:SetLineWidth 3.5");
    EXPECT_EQ(calls[calls.size() - 2],
              "D:Polyline 4 (10.5,900) (50,900) (50,890) (10.5,900) outline");
}

// Binds a Direct2D target to the bitmap's DC and lends it to the drawing state, so the drawers
// take the Direct2D path while the tests still sample with GetPixel. A BeginDraw is open whenever
// a test body draws, and At and Clear close and reopen it around their GDI work.
class PolygonFillD2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(dib.m_hMemDC, &all, white);
        DeleteObject(white);
        factory = LoadD2DFactory();
        ASSERT_TRUE(factory);
        const D2D1_RENDER_TARGET_PROPERTIES properties = GdiTargetProperties();
        ASSERT_EQ(factory->CreateDCRenderTarget(properties, &target), S_OK);
        ASSERT_EQ(target->BindDC(dib.m_hMemDC, &all), S_OK);
        // The position here is the index in the state's style table. Dot comes before dash, while
        // the export tests show the host getting 1 for dash and 2 for dot, so the two numberings
        // must not be mixed.
        const D2D1_DASH_STYLE slots[] = {D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DOT,
                                         D2D1_DASH_STYLE_DASH, D2D1_DASH_STYLE_DASH_DOT,
                                         D2D1_DASH_STYLE_DASH_DOT_DOT};
        for (int i = 0; i < 5; ++i) {
            const D2D1_STROKE_STYLE_PROPERTIES p = RoundStrokeProperties(slots[i]);
            factory->CreateStrokeStyle(p, nullptr, 0, &styles[i]);
            t.state->m_pStrokeStyles[i] = styles[i];
        }
        t.state->m_pD2DFactory = factory;
        t.state->m_pRenderTarget = target;
        // With this flag set, unselected polygons would not be drawn at all, as the first test
        // below shows.
        t.state->m_ForceGdi = 0;
        target->BeginDraw();
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no target yet.
        if (target)
            target->EndDraw();
        // The fixture's own pointers are destroyed before t, so the state gives up its references
        // first.
        t.state->m_pD2DFactory = nullptr;
        t.state->m_pRenderTarget = nullptr;
        for (auto& s : t.state->m_pStrokeStyles)
            s = nullptr;
        SaveBitmapPngOnFailure(dib.m_hBitmap);
    }
    COLORREF At(int x, int y) {
        // Direct2D batches its drawing, and EndDraw brings it into the DC where GetPixel can see
        // it. The new BeginDraw lets the test go on drawing over the same picture.
        target->EndDraw();
        target->BeginDraw();
        return GetPixel(dib.m_hMemDC, x, y);
    }
    void Clear() {
        // Must come before the white fill, or drawing still waiting in the batch could land on top
        // of it.
        target->EndDraw();
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(dib.m_hMemDC, &all, white);
        DeleteObject(white);
        target->BeginDraw();
    }
    void Draw(int mode, COLORREF line, COLORREF fill, double width = 1.0, int style = 0,
              bool ex = false) {
        std::vector<Point3D> p = {{10, 10, 0}, {70, 10, 0}, {70, 50, 0}, {10, 50, 0}, {}};
        if (ex)
            e.DrawPolygonEx(dib.m_hMemDC, mode, 0, line, fill, kBack, width, HATCH_HORIZONTAL,
                            style, p.data(), 4);
        else
            e.DrawPolygon(dib.m_hMemDC, mode, 0, line, fill, width, HATCH_HORIZONTAL, style,
                          p.data(), 4);
    }

    CRedDib dib{80, 60, 24};
    DrawTestPage t;
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE);
    CComPtr<ID2D1Factory> factory;
    CComPtr<ID2D1DCRenderTarget> target;
    CComPtr<ID2D1StrokeStyle> styles[5];
};

// Blended channels may be rounded up or down, so they are compared within a few steps instead of
// exactly.
bool Near(int value, int expected, int tolerance = 3) {
    return std::abs(value - expected) <= tolerance;
}

TEST_F(PolygonFillD2DTest, ForcedGdiDrawsUnselectedPolygonsNowhere) {
    t.state->m_ForceGdi = 1;
    Draw(FILL_SOLID, RGB(255, 0, 0), 0);
    EXPECT_EQ(At(40, 30), kWhite);
    // The force flag is still set, so the red that follows comes through GDI.
    e.Selected = 1; // selected figures go to GDI
    Draw(FILL_SOLID, RGB(255, 0, 0), 0);
    EXPECT_EQ(At(40, 30), RGB(255, 0, 0));
}

TEST_F(PolygonFillD2DTest, FillAlphas) {
    e.Flags |= ELEMENT_FLAG_OPACITY;
    e.FillOpacity = 0.5;
    e.LineOpacity = 1.0;
    Draw(FILL_COLOR, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(At(40, 30), RGB(0, 0, 255)); // the fill colour stays opaque
    // Drawn over the blue left by the first figure, without a Clear. Red at 0.5 over blue gives
    // about 127.5 in both channels, hence 128 and 127.
    Draw(FILL_SOLID, RGB(255, 0, 0), RGB(0, 0, 255));
    const COLORREF solid = At(40, 30); // the line colour at FillOpacity over blue
    EXPECT_TRUE(Near(GetRValue(solid), 128)) << GetRValue(solid);
    EXPECT_TRUE(Near(GetBValue(solid), 127)) << GetBValue(solid);
    // A marker without stored opacities is drawn at 0.7, whatever the highlighter argument.
    e.Flags &= ~ELEMENT_FLAG_OPACITY;
    e.Marker = 1;
    Draw(FILL_SOLID, RGB(0, 0, 0), 0);
    EXPECT_TRUE(Near(GetRValue(At(40, 30)), 38)) << GetRValue(At(40, 30));
}

TEST_F(PolygonFillD2DTest, HatchLinesAtTheEngineSpacingWithoutFill) {
    Draw(FILL_HATCH, RGB(255, 0, 0), RGB(0, 0, 255));
    // Lines at y = 10 + 8k, one unit wide, centred on the line: they cover row 18 half and
    // row 17 half.
    const COLORREF onLine = At(40, 18);
    // Red and white both have 255 in the red channel, so only green and blue reveal the
    // half-covered line. Green falls to about half.
    EXPECT_EQ(GetRValue(onLine), 255);
    EXPECT_LT(GetGValue(onLine), 200);
    EXPECT_EQ(At(40, 22), kWhite);
    // Row 22 lies midway between the lines at 18 and 26 and is still white. At a spacing of 4 it
    // gets a line of its own, since 22 = 10 + 3 * 4.
    t.state->m_HatchSpacing = 4.0;
    Draw(FILL_HATCH, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_LT(GetGValue(At(40, 22)), 200);
    // The extended form hatches in the fill colour.
    Clear();
    t.state->m_HatchSpacing = 8.0;
    Draw(FILL_HATCH, RGB(255, 0, 0), RGB(0, 0, 255), 1.0, 0, true);
    const COLORREF blue = At(40, 34);
    EXPECT_EQ(GetBValue(blue), 255);
    EXPECT_LT(GetRValue(blue), 200);
}

TEST_F(PolygonFillD2DTest, LineStylesDashOnDirect2D) {
    auto gaps = [&](int style) {
        Clear();
        // At y = 30.5 a 2-unit stroke spans 29.5 to 31.5, so row 30 is fully covered and a white
        // pixel there is a true gap. The samples from 10 to 69 stay clear of the line's ends at 5
        // and 75.
        std::vector<Point3D> p = {{5, 30.5, 0}, {75, 30.5, 0}, {}};
        e.DrawPolygon(dib.m_hMemDC, FILL_OPEN, 0, RGB(0, 0, 0), 0, 2.0, 0, style, p.data(), 2);
        int white_ = 0;
        for (int x = 10; x < 70; ++x)
            white_ += At(x, 30) == kWhite ? 1 : 0;
        return white_;
    };
    EXPECT_EQ(gaps(LINE_STYLE_SOLID), 0);
    EXPECT_GT(gaps(LINE_STYLE_DASH), 3);
    EXPECT_GT(gaps(LINE_STYLE_DOT), 3);
    EXPECT_EQ(gaps(9), 0); // unknown styles stroke solid
}

TEST_F(PolygonFillD2DTest, NoneDrawsNothing) {
    Draw(FILL_NONE, RGB(255, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(40, 30), kWhite);
    // The first corner of the rectangle, where an outline would show even if the inside stayed
    // empty.
    EXPECT_EQ(At(10, 10), kWhite);
}

} // namespace
