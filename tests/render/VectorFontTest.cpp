// The vector font: spline subdivision, the native outline walk with its limits and its refusal of
// records that do not fit, scale and line steps, layout of lines and measures, and the lighter
// flattening of outlines drawn on a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "render/CVectorFont.h"
#include "support/BitmapPng.h"
#include "support/DrawTestPage.h"
#include "support/GdiTestBitmap.h"

namespace {

// FIXED is a 16.16 number with the fraction in its low half, so on a little-endian machine the
// bytes of the scaled integer are already its layout: 10 becomes 655360, value 10 and fraction 0.
// Coordinates must stay below 32768 to fit the signed 32 bits.
POINTFX Pfx(double x, double y) {
    POINTFX p;
    const int32_t fx = int32_t(x * 65536.0), fy = int32_t(y * 65536.0);
    std::memcpy(&p.x, &fx, 4);
    std::memcpy(&p.y, &fy, 4);
    return p;
}

// Builds native outline buffers record by record.
class OutlineBytes {
public:
    // Writes the 16-byte polygon header with its size still 0 and returns its offset, which Close
    // needs once the curves are in. An offset stays good when the vector grows, where a pointer
    // would not.
    size_t Polygon(POINTFX start, DWORD type = TT_POLYGON_TYPE) {
        const size_t at = bytes.size();
        Put32(0);
        Put32(type);
        Put(start);
        return at;
    }
    // A nonzero count is written in place of the real one, to build records that claim more points
    // than they hold. The points appended are always those passed in.
    void Curve(WORD type, const std::vector<POINTFX>& points, WORD count = 0) {
        Put16(type);
        Put16(count != 0 ? count : WORD(points.size()));
        for (const POINTFX& p : points) {
            Put(p);
        }
    }
    // The size covers the header and every curve added since. Square gets 16 + 4 + 3 * 8 = 44
    // bytes.
    void Close(size_t polygon) { SetCb(polygon, DWORD(bytes.size() - polygon)); }
    void SetCb(size_t polygon, DWORD cb) { std::memcpy(bytes.data() + polygon, &cb, 4); }
    std::vector<uint8_t> bytes;

private:
    void Put32(uint32_t v) { Raw(&v, 4); }
    void Put16(uint16_t v) { Raw(&v, 2); }
    void Put(POINTFX p) { Raw(&p, 8); }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

// Three line points after the start and no return to it: closing the ring is left to the walk.
OutlineBytes Square() {
    OutlineBytes o;
    const size_t p = o.Polygon(Pfx(0, 0));
    o.Curve(TT_PRIM_LINE, {Pfx(10, 0), Pfx(10, 10), Pfx(0, 10)});
    o.Close(p);
    return o;
}

// Walks without a device context. Tests that read the points back set m_PolygonHook first and look
// at GlyphPoints before the next walk replaces them.
int Walk(CVectorFont& f, const OutlineBytes& o, int penX = 0, int penY = 0) {
    return f.WalkGlyphPolygons(nullptr, o.bytes.data(), DWORD(o.bytes.size()), penX, penY, 0);
}

TEST(VectorFontTest, SplineDepthGivesItsPointCounts) {
    CVectorFont f(nullptr);
    const POINTFX spline[3] = {Pfx(0, 0), Pfx(8, 16), Pfx(16, 0)};
    CVectorFont::GlyphPoint out[64];
    const struct {
        int depth;
        // From depth 1 on, each further level doubles the chords, and each chord stores both its
        // ends: depth 4 gives 8 chords and 16 points. Depth 0 and below take another path with a
        // fixed set of five points.
        int points;
    } cases[] = {{4, 16}, {3, 8}, {2, 4}, {1, 2}, {0, 5}, {-3, 5}};
    for (const auto& c : cases) {
        f.m_SplineDepth = c.depth;
        EXPECT_EQ(f.FlattenQSpline(out, spline), c.points) << c.depth;
    }
    f.m_SplineDepth = 1; // a straight chord from end to end
    f.FlattenQSpline(out, spline);
    EXPECT_EQ(out[0].x, 0.0);
    EXPECT_EQ(out[1].x, 16.0);
    f.m_SplineDepth = 0; // m1, mid, m2, m3, C
    f.FlattenQSpline(out, spline);
    // Worked from (0,0), (8,16), (16,0): m1 halves the first leg at (4,8), m2 the second at
    // (12,8), and mid lies between them at (8,8), on the curve. m3 halves the way from m2 to the
    // end, at (14,4).
    const double expected[5][2] = {{4, 8}, {8, 8}, {12, 8}, {14, 4}, {16, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].x, expected[i][0]) << i;
        EXPECT_EQ(out[i].y, expected[i][1]) << i;
    }
    f.m_SplineDepth = 4; // pieces joined end to end: every inner joint twice
    f.FlattenQSpline(out, spline);
    // Chord ends sit at odd indices and the next chord's start right after them, so the pairs are
    // 1 and 2, 3 and 4, up to 13 and 14. The first and last points have no partner.
    for (int i = 1; i + 1 < 16; i += 2) {
        EXPECT_EQ(out[i].x, out[i + 1].x);
        EXPECT_EQ(out[i].y, out[i + 1].y);
    }
    EXPECT_EQ(out[15].x, 16.0);
    // Point 8 starts the fifth of eight chords, halfway along the curve: (0 + 2 * 8 + 16) / 4 = 8
    // in x and (0 + 2 * 16 + 0) / 4 = 8 in y.
    EXPECT_EQ(out[8].x, 8.0); // the middle of the spline
    EXPECT_EQ(out[8].y, 8.0);
}

TEST(VectorFontTest, WalkClosesEachRingAndMovesItByThePen) {
    CVectorFont f(nullptr);
    f.m_PolygonHook = 1;
    ASSERT_EQ(Walk(f, Square(), 100, -1000), 1);
    // Three line points plus two that close the ring. The stored ring opens with the first line
    // point, not with the header's start. The start follows after the last line point, and then
    // the first stored point is repeated.
    ASSERT_EQ(f.GlyphPointCount(), 5);
    EXPECT_EQ(f.GlyphCounts()[0], 5);
    const CVectorFont::GlyphPoint* p = f.GlyphPoints();
    const double expected[5][2] = {
        {110, -1000}, {110, -990}, {100, -990}, {100, -1000}, {110, -1000}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i].x, expected[i][0]) << i;
        EXPECT_EQ(p[i].y, expected[i][1]) << i;
    }
}

TEST(VectorFontTest, SplineRecordsStartAtThePointBeforeThem) {
    CVectorFont f(nullptr);
    f.m_PolygonHook = 1;
    f.m_SplineDepth = 1;
    OutlineBytes o;
    const size_t p = o.Polygon(Pfx(0, 0));
    o.Curve(TT_PRIM_LINE, {Pfx(10, 0)});
    // Three controls and an end: the curve passes the midpoints of consecutive controls.
    o.Curve(TT_PRIM_QSPLINE, {Pfx(20, 0), Pfx(20, 20), Pfx(0, 20), Pfx(0, 10)});
    o.Close(p);
    ASSERT_EQ(Walk(f, o), 1);
    // 1 line point, 3 chords of 2 points, 2 closing points.
    ASSERT_EQ(f.GlyphPointCount(), 9);
    const CVectorFont::GlyphPoint* q = f.GlyphPoints();
    EXPECT_EQ(q[1].x, 10.0); // first chord starts at the line's end
    EXPECT_EQ(q[2].x, 20.0); // and ends at the midpoint of (20,0) and (20,20)
    EXPECT_EQ(q[2].y, 10.0);
    EXPECT_EQ(q[6].x, 0.0); // last chord ends at the record's last point
    EXPECT_EQ(q[6].y, 10.0);
}

TEST(VectorFontTest, MidPointsHoldAtTheEndsOfTheRange) {
    struct Case {
        int a, b, mid;
    };
    // Two values of the same sign can add up past 32 bits: 1325400065 + 1330597632 is 2655997697,
    // above INT32_MAX, although its half fits. Odd sums are cut toward zero, so 3 and 4 give 3, -3
    // and -4 give -3, and the two extremes, whose sum is -1, give 0.
    const Case cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MAX, INT32_MIN, 0},
        {1325400065, 1330597632, 1327998848},
        {3, 4, 3},
        {-3, -4, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVectorFont::MidPoint(c.a, c.b), c.mid) << c.a << " " << c.b;
    }
    // Consecutive off-curve points near the largest coordinate: the implied point between
    // them lies between them.
    CVectorFont f(nullptr);
    f.m_PolygonHook = 1;
    OutlineBytes o;
    const size_t p = o.Polygon(Pfx(0, 0));
    // In 16.16 form the sum of 32767 and 32766 does not fit 32 bits. Wrapped, it would read as -3
    // and put the implied point at -1.5, which the lower bound in the loop below would catch.
    o.Curve(TT_PRIM_QSPLINE, {Pfx(32767, 32767), Pfx(32766, 32767), Pfx(0, 32767)});
    o.Close(p);
    ASSERT_EQ(Walk(f, o), 1);
    for (int i = 0; i < f.GlyphPointCount(); ++i) {
        EXPECT_LE(f.GlyphPoints()[i].x, 32767.0);
        EXPECT_GE(f.GlyphPoints()[i].x, 0.0);
    }
}

TEST(VectorFontTest, RefusesRecordsWhoseSizesDoNotFit) {
    CVectorFont f(nullptr);
    f.m_PolygonHook = 1;
    OutlineBytes longPolygon = Square();
    // The header claims 52 bytes in a buffer of 44, so following it would read past the end.
    longPolygon.SetCb(0, DWORD(longPolygon.bytes.size() + 8));
    OutlineBytes shortPolygon = Square();
    // Less than the 16 bytes of the header itself. The size of 0 below is the sharper case: a walk
    // that stepped by it would stay on the same record for good.
    shortPolygon.SetCb(0, 8);
    OutlineBytes zeroPolygon = Square();
    zeroPolygon.SetCb(0, 0);
    OutlineBytes longCurve;
    size_t p = longCurve.Polygon(Pfx(0, 0));
    // Two points are present and 900 claimed, while the polygon's own size is right. The curve's
    // count therefore has to be checked against its polygon and not just against the buffer.
    longCurve.Curve(TT_PRIM_LINE, {Pfx(10, 0), Pfx(10, 10)}, 900);
    longCurve.Close(p);
    OutlineBytes loneControl;
    p = loneControl.Polygon(Pfx(0, 0));
    // A spline record needs at least one control and an end point; a single point describes no
    // curve.
    loneControl.Curve(TT_PRIM_QSPLINE, {Pfx(10, 0)});
    loneControl.Close(p);
    OutlineBytes cutHeader = Square();
    // The cut falls inside the 16-byte header, so not even its fields can all be read.
    cutHeader.bytes.resize(10);
    OutlineBytes cutCurve;
    p = cutCurve.Polygon(Pfx(0, 0));
    // One byte follows the header and the polygon's size of 17 includes it, but a curve's type and
    // count alone take 4.
    cutCurve.bytes.push_back(1);
    cutCurve.Close(p);
    // One font object serves all the cases, so a refused glyph must also leave no points behind
    // for the next.
    for (const OutlineBytes* o : {&longPolygon, &shortPolygon, &zeroPolygon, &longCurve,
                                  &loneControl, &cutHeader, &cutCurve}) {
        EXPECT_EQ(Walk(f, *o), 0);
        EXPECT_EQ(f.GlyphPointCount(), 0);
    }
    // A null buffer gives 0 even with a nonzero size beside it.
    EXPECT_EQ(f.WalkGlyphPolygons(nullptr, nullptr, 100, 0, 0, 0), 0);
}

TEST(VectorFontTest, SkipsUnknownRecordsAndKeepsTheGlyphLimits) {
    CVectorFont f(nullptr);
    f.m_PolygonHook = 1;
    OutlineBytes o;
    // Its size field is still valid, and that is what lets the walk step over the record to the
    // next polygon.
    size_t p = o.Polygon(Pfx(0, 0), 99); // not a polygon: skipped whole
    o.Curve(TT_PRIM_LINE, {Pfx(1, 1)});
    o.Close(p);
    p = o.Polygon(Pfx(0, 0));
    o.Curve(7, {Pfx(5, 5)}); // an unknown curve adds nothing
    o.Curve(TT_PRIM_LINE, {Pfx(10, 0), Pfx(10, 10)});
    o.Close(p);
    ASSERT_EQ(Walk(f, o), 1);
    // Two line points and two closing points. The unknown curve's point at (5,5) is stepped over
    // by its count and is not stored.
    EXPECT_EQ(f.GlyphPointCount(), 4);

    OutlineBytes many;
    for (int i = 0; i < 120; ++i) {
        const size_t q = many.Polygon(Pfx(i, 0));
        many.Curve(TT_PRIM_LINE, {Pfx(i + 1, 0), Pfx(i + 1, 1)});
        many.Close(q);
    }
    // Of the 120 triangles the walk keeps as many as fit and returns that number; the surplus does
    // not void the glyph.
    EXPECT_EQ(Walk(f, many), CVectorFont::kMaxPolygons);

    OutlineBytes huge;
    p = huge.Polygon(Pfx(0, 0));
    huge.Curve(TT_PRIM_LINE, {Pfx(1, 0), Pfx(1, 1)});
    huge.Close(p);
    p = huge.Polygon(Pfx(0, 0));
    // The count field is a WORD, so kMaxPoints has to stay below 65536 for this record to state
    // its true length.
    huge.Curve(TT_PRIM_LINE, std::vector<POINTFX>(CVectorFont::kMaxPoints, Pfx(2, 2)));
    huge.Close(p);
    // The first ring is complete with 2 + 2 points when the second runs out of room. The count of
    // 4 shows that the half-stored second ring was taken back.
    EXPECT_EQ(Walk(f, huge), 1); // the ring that would overflow the points is dropped
    EXPECT_EQ(f.GlyphPointCount(), 4);

    OutlineBytes deep; // a spline subdivided past the point storage stops there
    p = deep.Polygon(Pfx(0, 0));
    deep.Curve(TT_PRIM_QSPLINE, {Pfx(5, 5), Pfx(10, 0)});
    deep.Close(p);
    // Full subdivision would ask for 2^30 points. The ring cannot be finished, and as it is the
    // glyph's single one, the walk returns 0.
    f.m_SplineDepth = 30;
    EXPECT_EQ(Walk(f, deep), 0);
}

class VectorFontText : public ::testing::Test {
protected:
    // The record is zeroed and the loop leaves out the terminator, so a face name may have at most
    // 31 characters.
    LOGFONTW Font(LONG height, const char16_t* face = u"Arial", BYTE charset = ANSI_CHARSET) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfCharSet = charset;
        for (int i = 0; face[i] != 0; ++i) {
            lf.lfFaceName[i] = face[i];
        }
        return lf;
    }
    // The last glyph of a line, in caller units.
    std::vector<Point3D> LastGlyph(const LOGFONTW& lf, int line, const char16_t* text) {
        font.m_PolygonHook = 1;
        font.BuildOutlines(dc, &lf, line, text);
        return CVectorFont::ScalePoints(font.GlyphPoints(), font.GlyphPointCount(), font.m_Scale,
                                        line);
    }
    void TearDown() override { ReleaseDC(nullptr, dc); }
    HDC dc = GetDC(nullptr);
    CVectorFont font{nullptr};
};

TEST_F(VectorFontText, ScaleAndLineSteps) {
    const LOGFONTW lf = Font(-24);
    const std::vector<Point3D> line0 = LastGlyph(lf, 0, u"O");
    // Glyphs are built at a fixed height of 1000 and scaled on the way out: 24 / 1000 = 0.024.
    EXPECT_DOUBLE_EQ(font.m_Scale, 0.024);
    EXPECT_EQ(font.m_LogFont.lfHeight, 1000);
    EXPECT_EQ(font.m_LogFont.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    ASSERT_FALSE(line0.empty());
    for (const Point3D& p : line0) { // inside the 24-unit cell
        EXPECT_GE(p.y, 0.0);
        EXPECT_LE(p.y, 24.0);
    }
    const std::vector<Point3D> line1 = LastGlyph(lf, 1, u"O");
    ASSERT_EQ(line1.size(), line0.size());
    for (size_t i = 0; i < line0.size(); ++i) {
        // The row comes from the line argument here and adds 24, one cell height, to y without
        // touching x.
        EXPECT_DOUBLE_EQ(line1[i].y - line0[i].y, 24.0);
        EXPECT_DOUBLE_EQ(line1[i].x, line0[i].x);
    }
    // A line feed starts a row one cell further; a carriage return only goes back to x 0.
    const std::vector<Point3D> fed = LastGlyph(lf, 0, u"\nO");
    const std::vector<Point3D> returned = LastGlyph(lf, 0, u"WW\rO");
    // After "WW" the pen stands well to the right; the equal x shows that the return took it back
    // to the margin.
    for (size_t i = 0; i < line0.size(); ++i) {
        EXPECT_NEAR(fed[i].y - line0[i].y, 24.0, 1e-9);
        EXPECT_DOUBLE_EQ(returned[i].x, line0[i].x);
    }
}

TEST_F(VectorFontText, BlankAdvancesWithoutPolygons) {
    const LOGFONTW lf = Font(-24);
    font.m_PolygonHook = 1;
    font.BuildOutlines(dc, &lf, 0, u" ");
    EXPECT_EQ(font.GlyphPolygonCount(), 0);
    const std::vector<Point3D> alone = LastGlyph(lf, 0, u"I");
    const std::vector<Point3D> after = LastGlyph(lf, 0, u" I");
    int width = 0, height = 0;
    font.MeasureText(&lf, u" ", &width, &height);
    ASSERT_EQ(alone.size(), after.size());
    // The outlines advance by exact scaled widths, while MeasureText returns whole numbers, hence
    // a tolerance of one unit.
    EXPECT_NEAR(after[0].x - alone[0].x, width, 1.0); // the measure cuts each advance
}

TEST_F(VectorFontText, RightToLeftCharsetsReverseTheLine) {
    const LOGFONTW latin = Font(-24);
    const LOGFONTW hebrew = Font(-24, u"Arial", HEBREW_CHARSET);
    // Laid out reversed, the last glyph built is the first character, standing after the others.
    const std::vector<Point3D> ltr = LastGlyph(latin, 0, u"lW");
    // "Wl" in a Hebrew charset is laid out as "lW", so the glyph built last is the W, standing
    // after the l. That is the very position it takes in the Latin "lW", which makes the two
    // outlines comparable.
    const std::vector<Point3D> rtl = LastGlyph(hebrew, 0, u"Wl");
    ASSERT_EQ(ltr.size(), rtl.size());
    EXPECT_NEAR(rtl[0].x, ltr[0].x, 1e-9);
    int a = 0, b = 0, h = 0;
    font.MeasureText(&latin, u"abc", &a, &h);
    font.MeasureText(&hebrew, u"abc", &b, &h);
    // Reversing changes the order of the advances but not their sum.
    EXPECT_EQ(a, b);
}

TEST_F(VectorFontText, VerticalFacesTurn) {
    LOGFONTW lf = Font(-24, u"@Arial", SHIFTJIS_CHARSET);
    LastGlyph(lf, 0, u"A");
    // Tenths of a degree, so a turn by 270. It takes both the @ before the face name and the
    // Shift-JIS charset; the two cases below drop one of them each. As the font object is reused,
    // the 0s also show that an earlier turn does not linger.
    EXPECT_EQ(font.m_LogFont.lfEscapement, 2700);
    lf = Font(-24, u"Arial", SHIFTJIS_CHARSET);
    LastGlyph(lf, 0, u"A");
    EXPECT_EQ(font.m_LogFont.lfEscapement, 0);
    lf = Font(-24, u"@Arial", ANSI_CHARSET);
    LastGlyph(lf, 0, u"A");
    EXPECT_EQ(font.m_LogFont.lfEscapement, 0);
}

TEST_F(VectorFontText, MeasuresLinesAndSurvivesHeightZero) {
    int width = -1, height = -1;
    LOGFONTW lf = Font(-24);
    font.MeasureText(&lf, u"", &width, &height);
    // An empty text has no width but still counts as one line of 24.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 24);
    font.MeasureText(&lf, u"WW", &width, &height);
    EXPECT_GT(width, 30);
    EXPECT_LT(width, 50);
    lf = Font(0);
    // A width is set so that the 0 expected in m_LogFont below shows it was cleared along with the
    // height.
    lf.lfWidth = 10;
    font.MeasureText(&lf, u"WW", &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(font.m_LogFont.lfWidth, 0);
    const std::vector<Point3D> collapsed = LastGlyph(lf, 3, u"O");
    for (const Point3D& p : collapsed) {
        EXPECT_EQ(p.x, 0.0);
        EXPECT_EQ(p.y, 0.0);
    }
}

TEST(VectorFontTest, Matrices) {
    MAT2 m;
    CVectorFont::MakeIdentityMatrix(&m);
    EXPECT_EQ(m.eM11.value, 1);
    EXPECT_EQ(m.eM12.value, 0);
    CVectorFont::MakeRotationMatrix(&m, 90.0);
    // A FIXED read as one 32-bit integer counts in units of 1/65536. That makes 65535 one unit
    // short of 1.0, and the 16384 of the oblique matrix a shear of 0.25.
    int32_t v;
    std::memcpy(&v, &m.eM12, 4);
    EXPECT_EQ(v, 65535); // sin of a rounded pi/2, cut toward zero
    std::memcpy(&v, &m.eM21, 4);
    EXPECT_EQ(v, -65535);
    CVectorFont::MakeObliqueMatrix(&m);
    std::memcpy(&v, &m.eM21, 4);
    EXPECT_EQ(v, 16384);
}

} // namespace

namespace {

// On a device the outlines are flattened only as finely as a quarter pixel needs; filled, they
// differ from the full subdivision at most in pixels along the edges.
class DeviceFlattening : public ::testing::Test {
protected:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 440;
    static constexpr COLORREF kInk = RGB(0, 0, 128);

    void SetUp() override {
        element.Color = kInk;
        element.Display().LabelTextPos = Point3D{5, 120, 0};
    }
    static LOGFONTW Arial(LONG height) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        const std::u16string_view face = u"Arial";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        return lf;
    }
    // Every glyph of the full subdivision filled where the element would place it.
    void DrawFullSubdivision(HDC dc, const LOGFONTW& lf, std::u16string_view text) {
        // The hook keeps just the last glyph, so the line is built again for every prefix: "S",
        // then "Sa", then "Sag". Each build leaves the newest glyph at the place it has in the
        // full line.
        CVectorFont font(&element);
        font.m_PolygonHook = 1; // keeps the points of the last glyph, with every piece
        for (size_t n = 1; n <= text.size(); ++n) {
            const std::u16string prefix(text.substr(0, n));
            font.BuildOutlines(dc, &lf, 0, prefix.c_str());
            // A blank builds no polygons, so there is nothing to fill for that prefix.
            if (font.GlyphPolygonCount() == 0) {
                continue;
            }
            const std::vector<Point3D> placed = CVectorFont::ScalePoints(
                font.GlyphPoints(), font.GlyphPointCount(), font.m_Scale, 0);
            // All rings of a glyph go into one call with their counts, so the holes in letters
            // such as a, g and 8 stay open.
            element.FillPolyPolygon(dc, placed.data(), font.GlyphCounts().data(),
                                    font.GlyphPolygonCount());
        }
    }
    // Positions outside the bitmap count as not inked, which lets OnEdge ask for the neighbours of
    // border pixels.
    static bool Inked(const GdiTestBitmap& b, int x, int y) {
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight && b.At(x, y) == kInk;
    }
    // A pixel is on an edge when one of its four neighbours differs from it, so the pixels on both
    // sides of a contour count.
    static bool OnEdge(const GdiTestBitmap& b, int x, int y) {
        const bool in = Inked(b, x, y);
        return Inked(b, x - 1, y) != in || Inked(b, x + 1, y) != in || Inked(b, x, y - 1) != in ||
               Inked(b, x, y + 1) != in;
    }

    DrawTestPage page;
    CRedElement& element = page.NewElement(ELEMENT_TEXT);
};

TEST_F(DeviceFlattening, DiffersFromTheFullSubdivisionOnlyAlongEdges) {
    const std::u16string_view text = u"Sag 8@&";
    struct Case {
        LONG height;
        int rotation; // degrees, about the text's place
    };
    for (const Case c : {Case{-9, 0}, Case{-16, 0}, Case{-48, 0}, Case{-120, 0}, Case{-300, 0},
                         Case{-16, 35}, Case{-48, -20}}) {
        const LONG height = c.height;
        element.Rotation = c.rotation;
        // The anchor is set to the text's own position, so the turn is about the place where the
        // text starts.
        element.Display().LabelAnchor = element.Display().LabelTextPos;
        GdiTestBitmap flat(kWidth, kHeight, 24), full(kWidth, kHeight, 24);
        flat.Fill(RGB(255, 255, 255));
        full.Fill(RGB(255, 255, 255));
        LOGFONTW lf = Arial(height);
        const std::u16string line(text);
        element.DrawTextOutlines(1, flat.Dc(), line.c_str(), &lf, nullptr, nullptr);
        DrawFullSubdivision(full.Dc(), lf, text);
        int inked = 0, edges = 0, differing = 0, inside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                inked += Inked(full, x, y) ? 1 : 0;
                edges += OnEdge(full, x, y) ? 1 : 0;
                if (Inked(flat, x, y) != Inked(full, x, y)) {
                    ++differing;
                    // Differences are judged against the edges of both bitmaps. A pixel counts as
                    // inside when neither picture has an edge there, which would mean a missing or
                    // an added area and not a slightly moved contour.
                    inside += OnEdge(full, x, y) || OnEdge(flat, x, y) ? 0 : 1;
                }
            }
        }
        ASSERT_GT(inked, 0) << height;
        EXPECT_EQ(inside, 0) << height << " " << c.rotation; // nothing away from an edge
        // Even along the contour, the two pictures may disagree on no more than a quarter of the
        // edge pixels.
        EXPECT_LE(differing, edges / 4) << height << " " << c.rotation;
        // HasFailure looks at the whole test, so once one case has failed, the pictures of the
        // cases after it are written too. Size and rotation make up the names, for example
        // "flat48--20".
        if (::testing::Test::HasFailure()) {
            const std::string name = std::to_string(-height) + "-" + std::to_string(c.rotation);
            WriteBitmapPng(flat.Bitmap(), TestPngPath("flat" + name));
            WriteBitmapPng(full.Bitmap(), TestPngPath("full" + name));
        }
    }
}

// Glyphs of a line go to the fill together only while they keep apart: a glyph drawn over
// another (a carriage return puts the second W on the first) does not cut a hole into it.
TEST_F(DeviceFlattening, OverlappingGlyphsAreFilledApart) {
    for (const LONG height : {-16, -48}) {
        GdiTestBitmap once(kWidth, kHeight, 24), twice(kWidth, kHeight, 24);
        once.Fill(RGB(255, 255, 255));
        twice.Fill(RGB(255, 255, 255));
        LOGFONTW lf = Arial(height);
        CVectorFont font(&element);
        // The hook is left unset, so the font draws into the context through its element instead
        // of keeping the points for the test.
        font.BuildOutlines(once.Dc(), &lf, 0, u"W");
        font.BuildOutlines(twice.Dc(), &lf, 0, u"W\rW");
        int inked = 0, differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                inked += Inked(once, x, y) ? 1 : 0;
                differing += Inked(once, x, y) != Inked(twice, x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 0) << height;
        // If both Ws went into one alternating fill, the area they share would be covered twice
        // and left white. Equal pictures show that they were filled one after the other.
        EXPECT_EQ(differing, 0) << height;
    }
}

} // namespace
