// Measured labels of dimension lines, area polygons and length polylines: the number format,
// the unit texts, areas with cut-out rings, perimeters and volumes, and the rings themselves.
#include "element/Measurement.h"
#include "element/CRedElement.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include "support/AtlTestLocale.h"
#include "support/FakeElementPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One value, the decimals asked for, and the expected text in UTF-8.
struct NumberCase {
    double value;
    int decimals;
    const char* text;
};

// Rounding works on the value the double really holds, so 9.995 goes down and 0.125, which is
// exact, goes up. Doubles near 1.2e17 lie 16 apart, which is why the long number ends in 680.
// Decimals are held between 0 and 15, and a value that is not finite gives an empty text.
const NumberCase kNumberCases[] = {
    {1234.5, 2, "1234.50"},
    {0.5, 2, "0.50"},
    {0.05, 2, "0.05"},
    {7, 2, "7.00"},
    {0.4, 0, "0"},
    {0, 2, "0.00"},
    {0, 0, "0"},
    {0.125, 2, "0.13"}, // half away from zero
    {2.5, 0, "3"},
    {9.995, 2, "9.99"}, // 9.99499999999999921...
    {0.999, 2, "1.00"}, // the carry moves the point
    {99.96, 1, "100.0"},
    {0.006, 2, "0.01"},
    {0.0004, 3, "0.000"},
    {0.00123, 4, "0.0012"},
    {1e-20, 2, "0.00"},
    {-1.5, 1, "-1.5"},
    {-0.001, 2, "0.00"}, // no sign on a value that rounds to zero
    {123456789012345678.0, 2, "123456789012345680.00"},
    {1, -3, "1"},                 // negative decimals: none
    {1, 99, "1.000000000000000"}, // bounded to 15
    {1.5, 32767, "1.500000000000000"},
    {std::numeric_limits<double>::quiet_NaN(), 2, ""},
    {std::numeric_limits<double>::infinity(), 2, ""},
    {-std::numeric_limits<double>::infinity(), 2, ""},
};

TEST(FormatMeasureNumber, FixedPointWithBoundedDecimals) {
    for (const NumberCase& c : kNumberCases) {
        // The trace prints the value with six decimals, so 1e-20 appears as 0.000000 in a failure
        // message.
        SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.decimals));
        EXPECT_EQ(Utf16ToUtf8(FormatMeasureNumber(c.value, c.decimals)), c.text);
    }
}

TEST(FormatMeasureNumber, IgnoresTheProcessLocale) {
    // German number formats use a decimal comma, so formatting that followed the process locale
    // would give 1234,50 here. Without that locale on the machine the test would prove nothing,
    // hence the skip.
    ScopedGermanLocale german;
    if (!german.active())
        GTEST_SKIP() << "no German locale";
    EXPECT_EQ(Utf16ToUtf8(FormatMeasureNumber(1234.5, 2)), "1234.50");
    EXPECT_EQ(Utf16ToUtf8(FormatMeasureNumber(1e-3, 4)), "0.0010");
}

TEST(RingGeometry, DimensionLengthsBySubType) {
    // The differences are 30, 40 and 12: aligned gives sqrt(900 + 1600) = 50, and with depth
    // sqrt(900 + 1600 + 144) = sqrt(2644). The reversed arguments for horizontal and vertical show
    // that the length carries no sign.
    const Point3D a{10, 20, 1}, b{40, 60, 13};
    EXPECT_EQ(DimensionLength(LINE_DIMENSION_ALIGNED, a, b, false), 50);
    EXPECT_EQ(DimensionLength(LINE_DIMENSION_HORIZONTAL, b, a, false), 30);
    EXPECT_EQ(DimensionLength(LINE_DIMENSION_VERTICAL, b, a, false), 40);
    // In space for every sub-type on a page with depth.
    EXPECT_DOUBLE_EQ(DimensionLength(LINE_DIMENSION_HORIZONTAL, a, b, true), std::sqrt(2644.0));
}

TEST(RingGeometry, SignedAreaAndPathLength) {
    // The z of 5 on the second point must change neither the area nor the path length.
    const Point3D square[] = {{0, 0, 0}, {10, 0, 5}, {10, 10, 0}, {0, 10, 0}};
    EXPECT_DOUBLE_EQ(SignedArea(4, square), 100.0); // exact, turning from +x to +y
    const Point3D clockwise[] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    EXPECT_DOUBLE_EQ(SignedArea(4, clockwise), -100.0);
    EXPECT_DOUBLE_EQ(SignedArea(2, square), 0.0);
    EXPECT_DOUBLE_EQ(SignedArea(0, nullptr), 0.0);
    EXPECT_DOUBLE_EQ(PathLength(4, square, false), 30.0); // z is not measured
    // The flag adds the side from the last point back to the first, 30 + 10 = 40. In a ring that
    // already repeats its first point that side has length 0, so both calls agree.
    EXPECT_DOUBLE_EQ(PathLength(4, square, true), 40.0);
    const Point3D closedRing[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    EXPECT_DOUBLE_EQ(PathLength(4, closedRing, true), PathLength(4, closedRing, false));
    EXPECT_DOUBLE_EQ(PathLength(1, square, true), 0.0);
    EXPECT_DOUBLE_EQ(PathLength(0, nullptr, true), 0.0);
}

// Settings of one row of the label table.
struct Units {
    // An empty area or volume name means that the label uses the length unit with a raised 2 or 3.
    const char16_t* length = u"mm";
    const char16_t* area = u"";
    const char16_t* volume = u"";
    // Applies to lengths; areas take it squared and volumes cubed.
    double scale = 1.0;
    SHORT precision = 2;
};

// The element of one row.
struct Shape {
    // The defaults describe an area polygon, so helpers for other kinds must overwrite type or
    // subType.
    int16_t type = ELEMENT_POLYLINE;
    int16_t subType = POLYLINE_AREA;
    // The outer ring or the line's points. Lines and box shapes leave it empty and use box
    // instead.
    std::vector<Point3D> path;
    std::vector<std::vector<Point3D>> cutouts;
    Point3D box[2] = {};
    uint32_t flags = 0;
    double height = 0.0;
    double width = 0.0;
};

// Left open: measuring adds the closing side, which gives area 100 and perimeter 40.
const std::vector<Point3D> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
// Closed with its first point, hence five points for a 2 by 2 square of area 4 and perimeter 8.
const std::vector<Point3D> kHole = {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0}};
// 20 by 10 foot with a 10 by 20 upright: area 400, perimeter 100.
const std::vector<Point3D> kLShape = {{0, 0, 0},   {20, 0, 0},  {20, 10, 0},
                                      {10, 10, 0}, {10, 30, 0}, {0, 30, 0}};
const std::vector<Point3D> kRectangle = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}};
const std::vector<Point3D> kLengthPath = {{0, 0, 0}, {3, 4, 0}, {3, 16, 0}}; // 5 + 12

constexpr uint32_t kPerimeter = ELEMENT_FLAG_INCLUDE_PERIMETER;
constexpr uint32_t kVolume = ELEMENT_FLAG_INCLUDE_VOLUME;

Shape Area(std::vector<Point3D> path, std::vector<std::vector<Point3D>> cutouts = {},
           uint32_t flags = 0, double height = 0.0) {
    Shape s;
    s.path = std::move(path);
    s.cutouts = std::move(cutouts);
    s.flags = flags;
    s.height = height;
    return s;
}

// The path is always the 17 long one, so a volume is 17 * width * height, for example 17 * 0.5 * 3
// = 25.5.
Shape Length(uint32_t flags, double width, double height) {
    Shape s;
    s.subType = POLYLINE_LENGTH;
    s.path = kLengthPath;
    s.flags = flags;
    s.width = width;
    s.height = height;
    return s;
}

// Dimension lines are measured between the two box corners and get no points at all.
Shape Dimension(int16_t subType, Point3D from, Point3D to) {
    Shape s;
    s.type = ELEMENT_LINE;
    s.subType = subType;
    s.box[0] = from;
    s.box[1] = to;
    return s;
}

// The label is what BuildMeasureLabel must return. For an element that is no measurement it is
// empty, although the element's own text then stays unchanged.
struct LabelCase {
    const char* name;
    Shape shape;
    Units units;
    bool depth;
    const char* label; // "" for no text
};

const Units kMetres{u"m"};
// Named units only replace the unit text. The scale stays 1, so an area of 100 reads 100 ha
// without any conversion.
const Units kHectares{u"m", u"ha", u"l"};
const Units kHalf{u"mm", u"", u"", 0.5};
const Units kCentimetres{u"cm", u"", u"", 0.1, 1};
Units Precision(SHORT p) {
    Units u;
    u.precision = p;
    return u;
}

// In centimetres the square gives 100 * 0.1 * 0.1 = 1.0, its perimeter 40 * 0.1 = 4.0 and its
// volume 200 * 0.001 = 0.2. Cut-outs reduce area and volume but lengthen the perimeter, 40 + 8 =
// 48. Cut-outs larger than the ring give 0.00, whereas a ring without area gives no label. An area
// without height drops its volume line, but a length without width still shows 0.00.
const std::vector<LabelCase>& LabelCases() {
    static const std::vector<LabelCase> cases = {
        // Areas are exact: a 10 by 10 square reads 100, not 100.5.
        {"square", Area(kSquare), {}, false, "100.00 mm²"},
        {"square in m", Area(kSquare), kMetres, false, "100.00 m²"},
        {"square in ha", Area(kSquare, {}, kVolume, 2), kHectares, false, "100.00 ha\r\n200.00 l"},
        {"square in cm", Area(kSquare, {}, kPerimeter | kVolume, 2), kCentimetres, false,
         "1.0 cm²\r\n4.0 cm\r\n0.2 cm³"},
        {"square, 0 decimals", Area(kSquare), Precision(0), false, "100 mm²"},
        {"square, 3 decimals", Area(kSquare), Precision(3), false, "100.000 mm²"},
        {"square, negative decimals", Area(kSquare), Precision(-4), false, "100 mm²"},
        {"square, decimals beyond the bound", Area(kSquare), Precision(32767), false,
         "100.000000000000000 mm²"},
        {"clockwise square",
         Area({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}),
         {},
         false,
         "100.00 mm²"},
        {"L shape", Area(kLShape, {}, kPerimeter), {}, false, "400.00 mm²\r\n100.00 mm"},
        {"L shape in m, scale 0.5",
         Area(kLShape, {}, kPerimeter | kVolume, 3),
         {u"m", u"", u"", 0.5, 1},
         false,
         "100.0 m²\r\n50.0 m\r\n150.0 m³"},
        {"ring with a cut-out", Area(kSquare, {kHole}), {}, false, "96.00 mm²"},
        {"ring with a cut-out, perimeter and volume",
         Area(kSquare, {kHole}, kPerimeter | kVolume, 2),
         {},
         false,
         "96.00 mm²\r\n48.00 mm\r\n192.00 mm³"},
        {"ring with two cut-outs",
         Area(kSquare, {kHole, {{6, 6, 0}, {9, 6, 0}, {9, 9, 0}}}),
         {},
         false,
         "91.50 mm²"},
        {"cut-outs larger than the ring", Area(kHole, {kSquare}), {}, false, "0.00 mm²"},
        {"rectangle, both lines",
         Area(kRectangle, {}, kPerimeter | kVolume, 2),
         {},
         false,
         "5000.00 mm²\r\n300.00 mm\r\n10000.00 mm³"},
        {"rectangle, scale 0.5", Area(kRectangle, {}, kPerimeter), kHalf, false,
         "1250.00 mm²\r\n150.00 mm"},
        {"volume flag without a height", Area(kSquare, {}, kVolume, 0), {}, false, "100.00 mm²"},
        {"zero area", Area({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}), {}, false, ""},
        {"area of two points", Area({{0, 0, 0}, {0, 40, 0}}), {}, false, ""},
        {"coordinate not a number",
         Area({{0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}, {0, 10, 0}}),
         {},
         false,
         ""},
        // A first line that does not fit the label field gives no label; later lines that do not
        // fit are left off whole.
        {"area too long for the field",
         Area({{0, 0, 0}, {1e150, 0, 0}, {1e150, 1e150, 0}, {0, 1e150, 0}}), Precision(15), false,
         ""},
        {"length", Length(0, 0, 0), {}, false, "17.00 mm"},
        {"length with volume", Length(kVolume, 0.5, 3), {}, false, "17.00 mm\r\n25.50 mm³"},
        {"length with volume, no width", Length(kVolume, 0, 3), {}, false, "17.00 mm\r\n0.00 mm³"},
        {"length in l", Length(kVolume, 0.5, 3), kHectares, false, "17.00 m\r\n25.50 l"},
        {"length, scale 0.5", Length(kVolume, 0.5, 3), kHalf, false, "8.50 mm\r\n3.19 mm³"},
        {"length ignores its perimeter flag", Length(kPerimeter, 0, 0), {}, false, "17.00 mm"},
        {"horizontal",
         Dimension(LINE_DIMENSION_HORIZONTAL, {0, 0, 0}, {30, 40, 0}),
         {},
         false,
         "30.00 mm"},
        {"vertical",
         Dimension(LINE_DIMENSION_VERTICAL, {0, 0, 0}, {30, 40, 0}),
         {},
         false,
         "40.00 mm"},
        {"aligned",
         Dimension(LINE_DIMENSION_ALIGNED, {0, 0, 0}, {30, 40, 0}),
         {},
         false,
         "50.00 mm"},
        {"aligned in cm", Dimension(LINE_DIMENSION_ALIGNED, {0, 0, 0}, {30, 40, 0}), kCentimetres,
         false, "5.0 cm"},
        {"horizontal with depth",
         Dimension(LINE_DIMENSION_HORIZONTAL, {0, 0, 0}, {30, 40, 0}),
         {},
         true,
         "50.00 mm"},
        {"vertical in space",
         Dimension(LINE_DIMENSION_VERTICAL, {0, 0, 0}, {30, 40, 120}),
         {},
         true,
         "130.00 mm"},
        {"aligned, z ignored without depth",
         Dimension(LINE_DIMENSION_ALIGNED, {0, 0, 0}, {30, 40, 120}),
         {},
         false,
         "50.00 mm"},
        {"arrow", Dimension(LINE_ARROW, {0, 0, 0}, {30, 40, 0}), {}, false, ""},
    };
    return cases;
}

class MeasureLabelTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedElement> Make(const Shape& s) {
        auto e = std::make_unique<CRedElement>(nullptr, state.get(), &page);
        e->Type = s.type;
        e->SubType = s.subType;
        e->Box[0] = s.box[0];
        e->Box[1] = s.box[1];
        e->Flags = s.flags;
        e->SetElementHeight(s.height);
        e->SetElementWidth(s.width);
        // SetPoints takes one flat array, the outer ring first and then the cut-outs in order,
        // with the cut-out sizes beside it. The square with its hole becomes 9 points, an outer
        // count of 4 and the counts {5}.
        std::vector<Point3D> all = s.path;
        std::vector<uint32_t> counts;
        for (const auto& ring : s.cutouts) {
            all.insert(all.end(), ring.begin(), ring.end());
            counts.push_back(static_cast<uint32_t>(ring.size()));
        }
        EXPECT_TRUE(e->SetPoints(all.data(), static_cast<uint32_t>(s.path.size()), counts.data(),
                                 static_cast<uint32_t>(counts.size())));
        return e;
    }
    // Writes to the state that all elements of the test share. Labels already built stay as they
    // are until their next rebuild.
    void Apply(const Units& u) {
        CopyFixedText(state->m_DimensionName, u.length);
        CopyFixedText(state->m_AreaName, u.area);
        CopyFixedText(state->m_VolumeName, u.volume);
        state->m_DimensionScale = u.scale;
        state->m_DimensionPrecision = u.precision;
    }
    // TextLength includes the closing NUL, so "old" has length 4, and 0 means that the element has
    // no text.
    static std::string TextOf(const CRedElement& e) {
        if (e.TextLength == 0)
            return "";
        EXPECT_EQ(e.TextLength, std::u16string(e.GetText()).size() + 1) << "the NUL is counted";
        return Utf16ToUtf8(e.GetText());
    }

    // Fresh for each test. Tests that never call Apply rely on its defaults: mm, two decimals and
    // a scale of 1.
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    FakeElementPage page;
};

TEST_F(MeasureLabelTest, LabelsInEveryUnitAndPrecision) {
    for (const LabelCase& c : LabelCases()) {
        SCOPED_TRACE(c.name);
        Apply(c.units);
        page.Depth = c.depth;
        auto e = Make(c.shape);
        // Old text is set first so that a row with an empty label proves the text is cleared, and
        // the arrow row proves that other elements are left alone.
        e->SetText(u"old", true);
        e->UpdateMeasureText();
        if (IsMeasureElement(*e)) {
            EXPECT_EQ(TextOf(*e), c.label);
            // With the NUL counted in TextLength, this means the text itself is shorter than
            // kMeasureLabelSize.
            EXPECT_LT(e->TextLength, kMeasureLabelSize + 1);
        } else {
            EXPECT_EQ(TextOf(*e), "old") << "not a measurement: left as it is";
        }
        // The builder is also called directly, since it must give the row's label without going
        // through the element's stored text.
        EXPECT_EQ(Utf16ToUtf8(BuildMeasureLabel(*e, *state, c.depth)), c.label);
    }
}

// Lines after the first that would not fit the label field whole are left off.
TEST_F(MeasureLabelTest, LinesBeyondTheFieldAreLeftOff) {
    auto e = Make(Area({{0, 0, 0}, {1e80, 0, 0}, {1e80, 1e80, 0}, {0, 1e80, 0}}, {}, kPerimeter));
    e->UpdateMeasureText();
    const double corner = 1e80;
    // Every digit of a number near 1e160 is compared, so a difference in the last bit would show.
    // AreaUnitText scales a side length and leaves the squaring to its caller, so the expected
    // area is likewise formed as the square of a root.
    const double side = std::sqrt(corner * corner);
    const std::u16string area = FormatMeasureNumber(side * side, 2) + u" mm\u00B2";
    // Guards the premise: the area line must fit on its own, so that only the perimeter line is
    // too much.
    ASSERT_LT(area.size(), kMeasureLabelSize);
    EXPECT_EQ(std::u16string(e->GetText()), area);
    // Without the flag the label must be identical, which shows that the perimeter line was
    // dropped whole, with no line break or partial number left behind.
    e->Flags &= ~kPerimeter;
    e->UpdateMeasureText();
    EXPECT_EQ(std::u16string(e->GetText()), area);
}

TEST_F(MeasureLabelTest, UnitTextsFollowTheSettings) {
    Apply({u"m"});
    // Passed by reference and multiplied by the scale, so it is reset before each call whose
    // result is checked. At scale 2 the volume call gives 3 * 2 * 2 * 2 = 24.
    double v = 3;
    EXPECT_EQ(Utf16ToUtf8(AreaUnitText(*state, v)), "m²");
    v = 3;
    EXPECT_EQ(Utf16ToUtf8(VolumeUnitText(*state, v)), "m³");
    Apply({u"m", u"ha", u"", 2.0});
    v = 3;
    EXPECT_EQ(Utf16ToUtf8(AreaUnitText(*state, v)), "ha");
    EXPECT_DOUBLE_EQ(v, 6.0); // once: the caller squares
    v = 3;
    EXPECT_EQ(Utf16ToUtf8(VolumeUnitText(*state, v)), "m³");
    EXPECT_DOUBLE_EQ(v, 24.0);
    v = 3;
    EXPECT_EQ(Utf16ToUtf8(LengthUnitText(*state, v)), "m");
    EXPECT_DOUBLE_EQ(v, 6.0);
    // A unit of the whole field width still carries its superscript.
    const std::u16string wide(EngineState::kUnitNameSize - 1, u'u');
    CopyFixedText(state->m_DimensionName, wide);
    CopyFixedText(state->m_AreaName, u"");
    EXPECT_EQ(AreaUnitText(*state, v), wide + u"\u00B2");
}

TEST_F(MeasureLabelTest, CustomTextSurvivesEveryRebuild) {
    auto e = Make(Area(kSquare));
    // With this flag set, neither a direct update nor the rebuild that follows a cut-out change
    // may replace the text. The ring changes themselves still succeed.
    e->Flags |= ELEMENT_FLAG_CUSTOM_TEXT;
    e->SetText(u"host", true);
    e->UpdateMeasureText();
    EXPECT_EQ(e->AddCutout(static_cast<uint32_t>(kHole.size()), kHole.data()), S_OK);
    EXPECT_EQ(e->RemoveCutout(0), S_OK);
    EXPECT_EQ(TextOf(*e), "host");
}

TEST_F(MeasureLabelTest, ChangedSettingsReachAnElementOnlyAtItsNextRebuild) {
    auto e = Make(Area(kSquare));
    e->UpdateMeasureText();
    // The element keeps a finished text, not a link to the settings, so the new unit shows only
    // after UpdateMeasureText.
    Apply({u"m"});
    EXPECT_EQ(TextOf(*e), "100.00 mm²");
    e->UpdateMeasureText();
    EXPECT_EQ(TextOf(*e), "100.00 m²");
}

struct CutoutCase {
    const char* name;
    std::vector<Point3D> ring;
    HRESULT result;
    uint32_t stored; // points of the ring when added
};

// A ring whose last point differs from its first gets the first appended, and the result needs at
// least three points. Two different points therefore become 3 and pass, while two equal ones count
// as already closed and fail.
const std::vector<CutoutCase>& CutoutCases() {
    static const std::vector<CutoutCase> cases = {
        {"two points that differ", {{2, 2, 0}, {4, 4, 0}}, S_OK, 3},
        {"two equal points", {{2, 2, 0}, {2, 2, 0}}, E_FAIL, 0},
        {"three distinct points", {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}}, S_OK, 4},
        {"three points, closed", {{2, 2, 0}, {4, 2, 0}, {2, 2, 0}}, S_OK, 3},
        {"one point", {{2, 2, 0}}, E_FAIL, 0},
        {"no points", {}, E_FAIL, 0},
    };
    return cases;
}

TEST_F(MeasureLabelTest, AddCutoutClosesTheRingAndRebuildsTheLabel) {
    for (const CutoutCase& c : CutoutCases()) {
        SCOPED_TRACE(c.name);
        // Starting with one cut-out shows that a new ring goes after the existing one, and that a
        // refused ring leaves the old count and label of 96 intact.
        auto e = Make(Area(kSquare, {kHole}));
        e->UpdateMeasureText();
        EXPECT_EQ(e->AddCutout(static_cast<uint32_t>(c.ring.size()), c.ring.data()), c.result);
        const int32_t rings = c.result == S_OK ? 2 : 1;
        ASSERT_EQ(e->CutoutCount, rings);
        ASSERT_EQ(e->Attached().CutoutCounts.size(), size_t(rings));
        ASSERT_EQ(e->Points.size(), size_t(e->GetPointCount()));
        if (c.result != S_OK) {
            EXPECT_EQ(TextOf(*e), "96.00 mm²");
            continue;
        }
        EXPECT_EQ(e->Attached().CutoutCounts[1], c.stored);
        // The new ring starts behind the 4 points of the square and the 5 of the first hole.
        const Point3D* added = e->Points.data() + 4 + 5;
        EXPECT_EQ(added[0].x, c.ring[0].x);
        EXPECT_EQ(added[c.stored - 1].x, c.ring[0].x) << "closed with its first point";
        EXPECT_EQ(added[c.stored - 1].y, c.ring[0].y);
    }
    auto e = Make(Area(kSquare));
    // A missing array with a count above zero has its own error code, and the calls after it show
    // that the element is still usable.
    EXPECT_EQ(e->AddCutout(3, nullptr), E_POINTER);
    EXPECT_EQ(e->AddCutout(static_cast<uint32_t>(kHole.size()), kHole.data()), S_OK);
    EXPECT_EQ(TextOf(*e), "96.00 mm²");
}

TEST_F(MeasureLabelTest, RemoveCutoutKeepsTheOtherRingsWhole) {
    const std::vector<Point3D> r0 = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}};
    const std::vector<Point3D> r1 = {{3, 3, 0}, {5, 3, 0}, {5, 5, 0}, {3, 5, 0}, {3, 3, 0}};
    const std::vector<Point3D> r2 = {{6, 6, 0}, {9, 6, 0}, {9, 9, 0}, {6, 6, 0}};
    auto e = Make(Area(kSquare, {r0, r1, r2}));
    EXPECT_EQ(e->RemoveCutout(3), E_INVALIDARG);
    // The index is unsigned; treated as a signed number this one would be -1 and could slip past a
    // check against the upper bound only.
    EXPECT_EQ(e->RemoveCutout(UINT32_MAX), E_INVALIDARG);
    EXPECT_EQ(e->CutoutCount, 3);
    ASSERT_EQ(e->RemoveCutout(0), S_OK);
    ASSERT_EQ(e->CutoutCount, 2);
    // Removing a ring must take out its count and its points together. Otherwise the later rings
    // would be read from the wrong offsets: r1 now starts at 4 and r2 at 4 + 5 = 9.
    EXPECT_EQ(e->Attached().CutoutCounts, (std::vector<uint32_t>{5, 4}));
    ASSERT_EQ(e->Points.size(), size_t(4 + 5 + 4));
    for (size_t i = 0; i < r1.size(); ++i)
        EXPECT_EQ(e->Points[4 + i].x, r1[i].x);
    for (size_t i = 0; i < r2.size(); ++i)
        EXPECT_EQ(e->Points[9 + i].y, r2[i].y);
    EXPECT_EQ(TextOf(*e), "91.50 mm²"); // 100 - 4 - 4.5
    // The indexes have moved down, so 1 is now r2 and 0 is r1. Once both are gone, index 0 is
    // refused as well.
    ASSERT_EQ(e->RemoveCutout(1), S_OK);
    ASSERT_EQ(e->RemoveCutout(0), S_OK);
    EXPECT_EQ(e->RemoveCutout(0), E_INVALIDARG);
    EXPECT_EQ(TextOf(*e), "100.00 mm²");
}

// A ring count that the stored points do not carry is measured only as far as the points go.
TEST_F(MeasureLabelTest, RingsBeyondThePointsAreNotRead) {
    auto e = Make(Area(kSquare, {kHole}));
    // Makes the counts disagree with the 9 stored points: the second ring claims a million points
    // that do not exist, so it must add nothing and the area stays 100 - 4.
    e->EditAttached().CutoutCounts.push_back(1000000);
    e->CutoutCount = 2;
    e->UpdateMeasureText();
    EXPECT_EQ(TextOf(*e), "96.00 mm²");
    // Now the ring count also exceeds the two entries in CutoutCounts, so reading must stop at the
    // shorter of the two.
    e->CutoutCount = 7;
    EXPECT_EQ(MeasureDimensions(*e).area, 96.0);
    // The false ring owns no points, so removing it leaves the 4 + 5 real ones.
    EXPECT_EQ(e->RemoveCutout(1), S_OK);
    EXPECT_EQ(e->Points.size(), size_t(9));
}

// Expected values are in the order length, area, volume.
struct DimensionCase {
    const char* name;
    Shape shape;
    int16_t alternative;
    ElementDimensions expected;
};

// Uses Dimension for the two corners, then replaces the line type it sets.
Shape Box(int16_t type, int16_t subType, Point3D a, Point3D b) {
    Shape s = Dimension(subType, a, b);
    s.type = type;
    return s;
}

Shape Path(int16_t type, int16_t subType, std::vector<Point3D> path) {
    Shape s;
    s.type = type;
    s.subType = subType;
    s.path = std::move(path);
    return s;
}

// These figures differ from the labels on purpose: a vertical dimension gives its straight length
// of 50, not 40, and an area's length is the outer ring alone, 40 rather than 48. The ellipse has
// half axes 5 and 2.5, so its length is 2 pi * sqrt((25 + 6.25) / 2), with 15.625 under the root.
// Clicked and curved paths close when Alternative is not 0; dragged and freehand ones stay open
// and have no area.
TEST_F(MeasureLabelTest, DimensionsOfEveryKindAreExact) {
    Shape area = Area(kSquare, {}, 0, 2);
    Shape lengthShape = Length(0, 0.5, 3);
    // A straight path of 12 makes the products easy to follow: area 12 * 0.5 = 6 and volume 6 * 3
    // = 18. Without a width both are 0, even though the height is still set.
    const std::vector<Point3D> twelve = {{0, 0, 0}, {12, 0, 0}};
    Shape length12 = Path(ELEMENT_POLYLINE, POLYLINE_LENGTH, twelve);
    length12.width = 0.5;
    length12.height = 3;
    Shape lengthNoWidth = length12;
    lengthNoWidth.width = 0;
    const DimensionCase cases[] = {
        {"rectangle", Box(ELEMENT_SHAPE, SHAPE_RECTANGLE, {0, 0, 0}, {10, 5, 0}), 0, {30, 50, 0}},
        {"revision cloud",
         Box(ELEMENT_SHAPE, SHAPE_REVISION_CLOUD, {10, 5, 0}, {0, 0, 0}),
         0,
         {30, 50, 0}},
        {"ellipse",
         Box(ELEMENT_SHAPE, SHAPE_ELLIPSE, {0, 0, 0}, {10, 5, 0}),
         0,
         {6.2831853 * std::sqrt(15.625), 39.269908125, 0}},
        {"rounded rectangle",
         Box(ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE, {0, 0, 0}, {10, 5, 0}),
         0,
         {0, 0, 0}},
        {"cloud", Box(ELEMENT_SHAPE, SHAPE_CLOUD, {0, 0, 0}, {10, 5, 0}), 0, {0, 0, 0}},
        {"arrow", Box(ELEMENT_LINE, LINE_ARROW, {0, 0, 0}, {30, 40, 9}), 0, {50, 0, 0}},
        {"vertical dimension",
         Box(ELEMENT_LINE, LINE_DIMENSION_VERTICAL, {0, 0, 0}, {30, 40, 0}),
         0,
         {50, 0, 0}},
        {"square area with height", area, 0, {40, 100, 200}},
        {"area with a cut-out", Area(kSquare, {kHole}), 0, {40, 96, 0}},
        {"L shape", Area(kLShape), 0, {100, 400, 0}},
        {"length 12", length12, 0, {12, 6, 18}},
        {"length without width", lengthNoWidth, 0, {12, 0, 0}},
        {"length path", lengthShape, 0, {17, 8.5, 25.5}},
        {"clicked, open", Path(ELEMENT_POLYLINE, POLYLINE_CLICKED, kSquare), 0, {30, 100, 0}},
        {"clicked, closed", Path(ELEMENT_POLYLINE, POLYLINE_CLICKED, kSquare), 1, {40, 100, 0}},
        {"curve", Path(ELEMENT_POLYLINE, POLYLINE_CURVE, kSquare), 2, {40, 100, 0}},
        {"dragged", Path(ELEMENT_POLYLINE, POLYLINE_DRAGGED, kSquare), 1, {30, 0, 0}},
        {"freehand", Path(ELEMENT_FREEHAND, 0, kSquare), 0, {30, 0, 0}},
        {"text", Box(ELEMENT_TEXT, TEXT_BOX, {0, 0, 0}, {10, 5, 0}), 0, {0, 0, 0}},
    };
    for (const DimensionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Make(c.shape);
        // Make does not set Alternative, so it must be set here before measuring.
        e->Alternative = c.alternative;
        const ElementDimensions d = MeasureDimensions(*e);
        EXPECT_DOUBLE_EQ(d.length, c.expected.length);
        EXPECT_DOUBLE_EQ(d.area, c.expected.area);
        EXPECT_DOUBLE_EQ(d.volume, c.expected.volume);
    }
}

} // namespace
