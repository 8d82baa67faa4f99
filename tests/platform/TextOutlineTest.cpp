// GetGlyphOutlineW: the native buffer of a glyph and its metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/TextGlyphOutline.h"

namespace {

// Reads glyph outlines in the native TrueType format and checks both their record structure and
// their geometry. The fixture tests select a font with Use, fetch a glyph with Outline, which asks
// for the size and then for the data, and pass the bytes to WalkBuffer, which counts records and
// collects the bounds. The other tests build a GlyphShape in code and hand it to NativeOutline, so
// that the expected curve is known exactly; Records then unpacks the points for comparison. Glyph
// coordinates have y growing upward from the baseline.
MAT2 Identity() {
    MAT2 m{};
    m.eM11.value = 1;
    m.eM22.value = 1;
    return m;
}

// FIXED holds a 16-bit fraction followed by a signed 16-bit whole part, which together read as one
// little-endian 16.16 integer. Value 1 with fract 0x8000 is 98304, giving 1.5; value -1 with the
// same fraction is -32768, giving -0.5.
double Fx(const FIXED& f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v / 65536.0;
}

// The bounds start inverted so that the first tracked point sets all four. Once exact is false the
// counts and bounds may cover only part of the buffer, so tests check exact as well.
struct Walk {
    int polygons = 0;
    int lines = 0;
    int splines = 0;
    int points = 0;
    bool exact = true;
    double minY = 1e9, maxY = -1e9, minX = 1e9, maxX = -1e9;
};

// Spline control points are tracked like end points, so the bounds enclose the curve but can be
// larger than it.
void Track(Walk& w, const POINTFX& p) {
    w.minX = std::min(w.minX, Fx(p.x));
    w.maxX = std::max(w.maxX, Fx(p.x));
    w.minY = std::min(w.minY, Fx(p.y));
    w.maxY = std::max(w.maxY, Fx(p.y));
}

// Walks the records by their sizes; every size must land exactly on the next record.
Walk WalkBuffer(const std::vector<uint8_t>& buffer) {
    Walk w;
    size_t at = 0;
    while (at < buffer.size()) {
        TTPOLYGONHEADER h;
        if (buffer.size() - at < sizeof h) {
            w.exact = false;
            return w;
        }
        std::memcpy(&h, buffer.data() + at, sizeof h);
        // A cb smaller than the header would let the walk stand still or step into the header. The
        // upper limit is compared with the bytes left, so at never passes the end of the buffer.
        if (h.dwType != TT_POLYGON_TYPE || h.cb < sizeof h || h.cb > buffer.size() - at) {
            w.exact = false;
            return w;
        }
        ++w.polygons;
        Track(w, h.pfxStart);
        size_t c = at + sizeof h;
        while (c < at + h.cb) {
            WORD type, count;
            std::memcpy(&type, buffer.data() + c, 2);
            std::memcpy(&count, buffer.data() + c + 2, 2);
            // Type and count take 4 bytes and each POINTFX takes 8, so a curve of 3 points
            // occupies 28 bytes.
            const size_t size = 4 + 8 * size_t{count};
            if (c + size > at + h.cb || count == 0 ||
                (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE) ||
                (type == TT_PRIM_QSPLINE && count < 2)) {
                w.exact = false;
                return w;
            }
            (type == TT_PRIM_LINE ? w.lines : w.splines) += 1;
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                std::memcpy(&p, buffer.data() + c + 4 + 8 * i, 8);
                Track(w, p);
            }
            w.points += count;
            c += size;
        }
        if (c != at + h.cb) {
            w.exact = false;
        }
        at += h.cb;
    }
    // An empty buffer passes as exact with no polygons, so callers that expect a figure must check
    // the counts too.
    w.exact = w.exact && at == buffer.size();
    return w;
}

class TextGlyphOutlineTest : public ::testing::Test {
protected:
    // Meant to be called once per test, since TearDown puts back and deletes only the font and old
    // object stored last.
    void Use(LONG height, const char16_t* face, LONG escapement = 0) {
        LOGFONTW f{};
        f.lfHeight = height;
        f.lfEscapement = escapement;
        for (int i = 0; face[i] != 0; ++i) {
            f.lfFaceName[i] = face[i];
        }
        font = CreateFontIndirectW(&f);
        // The assertion leaves only this method; font is then null and TearDown skips the font's
        // release.
        ASSERT_NE(font, nullptr);
        old = SelectObject(dc, font);
    }
    void TearDown() override {
        if (font != nullptr) {
            SelectObject(dc, old);
            DeleteObject(font);
        }
        ReleaseDC(nullptr, dc);
    }
    // The first call passes no buffer and returns the size needed; the second fills a buffer of
    // exactly that size. A blank glyph has size 0 and gives an empty vector without a second call,
    // while GDI_ERROR records a failure and also gives an empty vector.
    std::vector<uint8_t> Outline(UINT c, GLYPHMETRICS& gm) {
        const MAT2 m = Identity();
        const DWORD size = GetGlyphOutlineW(dc, c, GGO_NATIVE, &gm, 0, nullptr, &m);
        EXPECT_NE(size, GDI_ERROR);
        std::vector<uint8_t> buffer(size == GDI_ERROR ? 0 : size);
        if (size != 0 && size != GDI_ERROR) {
            EXPECT_EQ(GetGlyphOutlineW(dc, c, GGO_NATIVE, &gm, size, buffer.data(), &m), size);
        }
        return buffer;
    }
    HDC dc = GetDC(nullptr);
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(TextGlyphOutlineTest, LetterOIsTwoClosedSplineRingsInsideItsCell) {
    Use(1000, u"Arial");
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 1000);
    GLYPHMETRICS gm{};
    const std::vector<uint8_t> buffer = Outline(u'O', gm);
    const Walk w = WalkBuffer(buffer);
    EXPECT_TRUE(w.exact);
    // One ring is the outer edge of the letter and the other its hole.
    EXPECT_EQ(w.polygons, 2);
    EXPECT_GT(w.splines, 0);
    // The glyph lies above the baseline, below the ascent, and within its advance.
    EXPECT_GT(w.minY, -15.0);
    EXPECT_LT(w.maxY, tm.tmAscent);
    EXPECT_GT(w.minX, 0.0);
    EXPECT_LT(w.maxX, gm.gmCellIncX);
    EXPECT_GT(gm.gmCellIncX, 600);
    EXPECT_LT(gm.gmCellIncX, 800);
    EXPECT_EQ(gm.gmCellIncY, 0);
    // The origin is the top of the black box in whole units, while the outline keeps fractions,
    // hence a tolerance of one unit. The width below has two rounded edges and gets two.
    EXPECT_NEAR(gm.gmptGlyphOrigin.y, w.maxY, 1.0);
    EXPECT_NEAR(double(gm.gmBlackBoxX), w.maxX - w.minX, 2.0);
}

TEST_F(TextGlyphOutlineTest, StraightLetterHasOnlyLines) {
    Use(-100, u"Arial");
    GLYPHMETRICS gm{};
    const Walk w = WalkBuffer(Outline(u'L', gm));
    EXPECT_TRUE(w.exact);
    EXPECT_EQ(w.polygons, 1);
    EXPECT_EQ(w.splines, 0);
    // The starting corner lies in the polygon header and is not counted in points, so six corners
    // leave five.
    EXPECT_GE(w.points, 5); // six corners; the closing line back to the start is implied
}

TEST_F(TextGlyphOutlineTest, BlankHasNoOutlineButAnAdvance) {
    Use(-100, u"Arial");
    GLYPHMETRICS gm{};
    const MAT2 m = Identity();
    // Zero is a successful answer here, meaning no outline data, and differs from GDI_ERROR; the
    // metrics are filled all the same.
    EXPECT_EQ(GetGlyphOutlineW(dc, u' ', GGO_NATIVE, &gm, 0, nullptr, &m), 0u);
    EXPECT_GT(gm.gmCellIncX, 0);
    GLYPHMETRICS metricsOnly{};
    EXPECT_NE(GetGlyphOutlineW(dc, u'A', GGO_METRICS, &metricsOnly, 0, nullptr, &m), GDI_ERROR);
    EXPECT_GT(metricsOnly.gmCellIncX, 0);
}

TEST_F(TextGlyphOutlineTest, RefusesWhatItCannotServe) {
    Use(-100, u"Arial");
    GLYPHMETRICS gm{};
    const MAT2 m = Identity();
    const DWORD size = GetGlyphOutlineW(dc, u'A', GGO_NATIVE, &gm, 0, nullptr, &m);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> small(size - 1);
    // A buffer one byte short must be refused as a whole instead of receiving a cut outline.
    EXPECT_EQ(GetGlyphOutlineW(dc, u'A', GGO_NATIVE, &gm, size - 1, small.data(), &m), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc, u'A', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc, u'A', GGO_NATIVE, nullptr, 0, nullptr, &m), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc, u'A', GGO_BITMAP, &gm, 0, nullptr, &m), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(nullptr, u'A', GGO_NATIVE, &gm, 0, nullptr, &m), GDI_ERROR);
}

TEST_F(TextGlyphOutlineTest, EscapementTurnsGlyphAndAdvance) {
    // Escapement counts tenths of a degree counter-clockwise, so 2700 is 270 degrees and the text
    // runs downward. A point (x, y) becomes (y, -x): (100, 700) turns into (700, -100), which is
    // why the letter's height now reaches to the right.
    Use(1000, u"Arial", 2700);
    GLYPHMETRICS gm{};
    const Walk w = WalkBuffer(Outline(u'L', gm));
    EXPECT_TRUE(w.exact);
    EXPECT_EQ(gm.gmCellIncX, 0);
    EXPECT_LT(gm.gmCellIncY, -400); // turned to point down the page
    EXPECT_LT(w.maxY, 1.0);         // the glyph now hangs below the baseline origin
    EXPECT_GT(w.maxX, 300.0);       // and stands to the right of it
}

TEST_F(TextGlyphOutlineTest, MatrixScalesTheOutline) {
    Use(-100, u"Arial");
    GLYPHMETRICS plain{}, doubled{};
    const MAT2 id = Identity();
    MAT2 twice = id;
    twice.eM11.value = 2;
    twice.eM22.value = 2;
    // The size found for the plain glyph serves both buffers, because scaling changes coordinates
    // but not the number of records.
    const DWORD size = GetGlyphOutlineW(dc, u'H', GGO_NATIVE, &plain, 0, nullptr, &id);
    std::vector<uint8_t> a(size), b(size);
    ASSERT_EQ(GetGlyphOutlineW(dc, u'H', GGO_NATIVE, &plain, size, a.data(), &id), size);
    ASSERT_EQ(GetGlyphOutlineW(dc, u'H', GGO_NATIVE, &doubled, size, b.data(), &twice), size);
    EXPECT_NEAR(WalkBuffer(b).maxX, 2.0 * WalkBuffer(a).maxX, 0.01);
    EXPECT_EQ(doubled.gmCellIncX, 2 * plain.gmCellIncX);
}

// The records of a buffer as (type, points) in units, for shapes made in code.
struct Record {
    WORD type;
    std::vector<std::pair<double, double>> points;
};

// Unpacks the first polygon only and without bounds checks, so the buffer must be non-empty and
// already found exact by WalkBuffer. The start point comes back separately because the curve
// records do not repeat it.
std::vector<Record> Records(const std::vector<uint8_t>& buffer, std::pair<double, double>& start) {
    std::vector<Record> records;
    TTPOLYGONHEADER h;
    std::memcpy(&h, buffer.data(), sizeof h);
    start = {Fx(h.pfxStart.x), Fx(h.pfxStart.y)};
    for (size_t c = sizeof h; c < h.cb;) {
        Record r;
        WORD count;
        std::memcpy(&r.type, buffer.data() + c, 2);
        std::memcpy(&count, buffer.data() + c + 2, 2);
        for (WORD i = 0; i < count; ++i) {
            POINTFX p;
            std::memcpy(&p, buffer.data() + c + 4 + 8 * i, 8);
            r.points.push_back({Fx(p.x), Fx(p.y)});
        }
        records.push_back(r);
        c += 4 + 8 * size_t{count};
    }
    return records;
}

// Makes a single contour. The entry in contourEnds is the index of its last point, 3 for four
// points, so the points must not be empty or the subtraction would wrap.
GlyphShape Shape(std::vector<OutlinePoint> points, std::vector<uint8_t> tags) {
    GlyphShape s;
    s.points = std::move(points);
    s.tags = std::move(tags);
    s.contourEnds = {uint32_t(s.points.size() - 1)};
    return s;
}

TEST(TextNativeOutlineTest, CubicPiecesBecomeCloseQuadratics) {
    using T = GlyphShape::Tag;
    // A cubic arch from (0,0) to (100,0) whose top is at y = 75, closed by a straight line.
    const GlyphShape arch =
        Shape({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, {T::On, T::Cubic, T::Cubic, T::On});
    const std::vector<uint8_t> buffer = NativeOutline(arch, OutlineTransform{});
    const Walk w = WalkBuffer(buffer);
    ASSERT_TRUE(w.exact);
    EXPECT_EQ(w.polygons, 1);
    EXPECT_EQ(w.lines, 0); // the closing line back to the start is implied
    std::pair<double, double> start;
    const std::vector<Record> records = Records(buffer, start);
    ASSERT_GT(records.size(), 1u);
    // A spline record leaves out where it begins, so x and y carry the end of the previous piece,
    // starting from the polygon's start point.
    double x = start.first, y = start.second, top = 0.0, worst = 0.0;
    for (const Record& r : records) {
        ASSERT_EQ(r.type, TT_PRIM_QSPLINE);
        ASSERT_EQ(r.points.size(), 2u);
        const auto [cx, cy] = r.points[0];
        const auto [ex, ey] = r.points[1];
        // Each quadratic is sampled at 17 places, both ends included, from its start, one control
        // and its end.
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0, u = 1.0 - t;
            const double qx = u * u * x + 2 * u * t * cx + t * t * ex;
            const double qy = u * u * y + 2 * u * t * cy + t * t * ey;
            top = std::max(top, qy);
            // The distance to the arch: x = 300 s^2 - 200 s^3, y = 300 s (1 - s).
            double nearest = 1e9;
            // The nearest of 4001 points on the true cubic stands in for the distance to it. This
            // measures only from the pieces to the arch; the checks on the end point and the top
            // show that the arch was really followed.
            for (int k = 0; k <= 4000; ++k) {
                const double a = k / 4000.0;
                nearest = std::min(nearest, std::hypot(300 * a * a - 200 * a * a * a - qx,
                                                       300 * a * (1 - a) - qy));
            }
            worst = std::max(worst, nearest);
        }
        x = ex;
        y = ey;
    }
    EXPECT_NEAR(x, 100.0, 1e-4);
    EXPECT_NEAR(y, 0.0, 1e-4);
    EXPECT_NEAR(top, 75.0, 0.1);
    EXPECT_LT(worst, 0.1);
}

TEST(TextNativeOutlineTest, ContourOfControlsOnlyStartsAtAnImpliedPoint) {
    using T = GlyphShape::Tag;
    const GlyphShape ring =
        Shape({{50, 0}, {100, 50}, {50, 100}, {0, 50}}, {T::Conic, T::Conic, T::Conic, T::Conic});
    const std::vector<uint8_t> buffer = NativeOutline(ring, OutlineTransform{});
    ASSERT_TRUE(WalkBuffer(buffer).exact);
    std::pair<double, double> start;
    const std::vector<Record> records = Records(buffer, start);
    // Between two neighbouring controls lies an implied point at their midpoint. Here the last
    // control (0, 50) and the first (50, 0) give (25, 25).
    EXPECT_EQ(start, std::make_pair(25.0, 25.0));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, TT_PRIM_QSPLINE);
    ASSERT_EQ(records[0].points.size(), 5u); // four controls, then back at the start
    EXPECT_EQ(records[0].points[4], start);

    const GlyphShape dot = Shape({{5, 5}}, {T::On}); // a single point is no contour
    EXPECT_TRUE(NativeOutline(dot, OutlineTransform{}).empty());
}

} // namespace
