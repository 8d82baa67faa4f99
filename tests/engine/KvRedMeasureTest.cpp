// The measurement members as a host uses them: units, precision and scale of the labels, the
// page's measuring settings, an element's height and width, and the dimension queries.
#include "EngineFixture.h"

#include "platform/atl/Utf.h"
#include "shared/FixedText.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// The first corner is not repeated at the end. The queries still read a length of 40, so the
// closing edge from (0,10) back to (0,0) is counted.
const std::vector<Point3D> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
// A 2 by 2 ring wholly inside kSquare, so cutting it out takes exactly 4 from the area of 100.
const std::vector<Point3D> kHole = {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class KvRedMeasureTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenPage();
    }

    struct Dimensions {
        HRESULT result;
        double length, area, volume;
    };
    // The outputs start at -1 and the result at E_FAIL, so a call that returns without writing
    // them cannot pass for one that reported zeros. Tests that compare the sum of the three with 0
    // rely on this: untouched outputs would sum to -3.
    Dimensions Query(LONG handle) {
        Dimensions d{E_FAIL, -1, -1, -1};
        d.result = red->GetDimensionsEx(handle, &d.length, &d.area, &d.volume);
        return d;
    }

    // Takes a pointer to the interface member, so one helper drives the setters of the length,
    // area and volume names. The BSTR belongs to the local CComBSTR and is freed when the helper
    // returns, so a test that reads the name back sees what the engine kept.
    HRESULT PutName(HRESULT (IKvRed::*put)(BSTR), const std::u16string& text) {
        CComBSTR b(text.c_str());
        return (red.p->*put)(b);
    }
    // The getter writes its string straight into the empty CComBSTR, which then owns it and frees
    // it. A null string reads as empty text here, so a test using this helper cannot tell the two
    // apart.
    std::u16string GetName(HRESULT (IKvRed::*get)(BSTR*)) {
        CComBSTR b;
        EXPECT_EQ(S_OK, (red.p->*get)(&b.m_str));
        return std::u16string(b.m_str != nullptr ? b.m_str : u"");
    }

    // Converts to UTF-8 because the expected labels are narrow literals holding ² and ³. An
    // element without text gives an empty string.
    static std::string Label(const CRedElement* e) {
        return e->GetText() != nullptr ? Utf16ToUtf8(e->GetText()) : "";
    }

    // The flag is set directly on the element, so a test has the label rebuilt before it reads it,
    // through UpdateMeasureText or put_ElementHeight.
    CRedElement* AreaWithVolume() {
        CRedElement* e = Add(ELEMENT_POLYLINE, POLYLINE_AREA, kSquare);
        e->Flags |= ELEMENT_FLAG_INCLUDE_VOLUME;
        return e;
    }
};

// Areas are exact: the square reads 100, its volume at height 2 reads 200.
TEST_F(KvRedMeasureTest, AreaPolygonWithAndWithoutCutOut) {
    CRedElement* e = Add(ELEMENT_POLYLINE, POLYLINE_AREA, kSquare);
    Dimensions d = Query(HandleOf(e));
    EXPECT_EQ(d.result, S_OK);
    EXPECT_EQ(d.length, 40.0);
    EXPECT_EQ(d.area, 100.0);
    EXPECT_EQ(d.volume, 0.0);
    // Until a height is set the volume reads 0; with height 2 it is 100 * 2 = 200.
    ASSERT_EQ(S_OK, red->put_ElementHeight(HandleOf(e), 2));
    d = Query(HandleOf(e));
    EXPECT_EQ(d.volume, 200.0);

    // The cut-out lowers the area to 100 - 4 = 96 and the volume to 96 * 2 = 192. Its own outline
    // of 8 is not added to the length.
    ASSERT_EQ(S_OK, e->AddCutout(static_cast<uint32_t>(kHole.size()), kHole.data()));
    d = Query(HandleOf(e));
    EXPECT_EQ(d.area, 96.0);
    EXPECT_EQ(d.length, 40.0) << "the perimeter of the query is the main path's";
    EXPECT_EQ(d.volume, 192.0);

    LONG length = -1, area = -1;
    EXPECT_EQ(S_OK, red->GetDimensions(HandleOf(e), &length, &area));
    EXPECT_EQ(length, 40);
    EXPECT_EQ(area, 96);
    DOUBLE dl = -1, da = -1;
    EXPECT_EQ(S_OK, red->GetDimensionsD(HandleOf(e), &dl, &da));
    EXPECT_EQ(dl, 40.0);
    EXPECT_EQ(da, 96.0);
}

TEST_F(KvRedMeasureTest, ShapesAndLengthPolylines) {
    CRedElement* box = Add(ELEMENT_SHAPE, SHAPE_RECTANGLE);
    box->Box[1] = {10, 5, 0};
    Dimensions d = Query(HandleOf(box));
    EXPECT_EQ(d.length, 30.0);
    EXPECT_EQ(d.area, 50.0);
    box->SubType = SHAPE_ELLIPSE;
    d = Query(HandleOf(box));
    // The expected value is 3.14159265 * 5 * 2.5, with pi cut to eight decimals. EXPECT_DOUBLE_EQ
    // allows only a few units in the last place, so computing with full pi (39.26990817) would
    // fail here.
    EXPECT_DOUBLE_EQ(d.area, 39.269908125);
    // This is 2 * 3.14159265 * sqrt((5² + 2.5²) / 2), the root-mean-square approximation of an
    // ellipse's outline, with the same shortened pi. The true circumference is about 24.22, so a
    // more exact formula would change the reported length and fail.
    EXPECT_NEAR(d.length, 24.83647063611, 1e-9);

    CRedElement* length = Add(ELEMENT_POLYLINE, POLYLINE_LENGTH, {{0, 0, 0}, {12, 0, 0}});
    // A length line gets its area from its width, 12 * 0.5 = 6, and its volume from that area and
    // the height, 6 * 3 = 18. With the width back at 0 both drop to 0, although the height is
    // still 3.
    EXPECT_EQ(S_OK, red->put_ElementWidth(HandleOf(length), 0.5));
    EXPECT_EQ(S_OK, red->put_ElementHeight(HandleOf(length), 3));
    d = Query(HandleOf(length));
    EXPECT_EQ(d.length, 12.0);
    EXPECT_EQ(d.area, 6.0);
    EXPECT_EQ(d.volume, 18.0);
    EXPECT_EQ(S_OK, red->put_ElementWidth(HandleOf(length), 0));
    d = Query(HandleOf(length));
    EXPECT_EQ(d.area, 0.0);
    EXPECT_EQ(d.volume, 0.0);
}

TEST_F(KvRedMeasureTest, UnknownDeletedAndPagelessElements) {
    CRedElement* e = Add(ELEMENT_POLYLINE, POLYLINE_AREA, kSquare);
    const LONG handle = HandleOf(e);
    // No element has this handle. GetDimensionsEx reports that as S_FALSE, while GetDimensions and
    // GetDimensionsD return S_OK; all three write zeros over the -1 they were given.
    Dimensions d = Query(handle + 1000);
    EXPECT_EQ(d.result, S_FALSE);
    EXPECT_EQ(d.length + d.area + d.volume, 0.0);
    LONG l = -1, a = -1;
    EXPECT_EQ(S_OK, red->GetDimensions(handle + 1000, &l, &a));
    EXPECT_EQ(l + a, 0);
    DOUBLE dl = -1, da = -1;
    EXPECT_EQ(S_OK, red->GetDimensionsD(handle + 1000, &dl, &da));
    EXPECT_EQ(dl + da, 0.0);
    EXPECT_EQ(E_POINTER, red->GetDimensionsEx(handle, nullptr, &dl, &da));

    // A deleted element is still found by its handle, so the result is S_OK and not S_FALSE, but
    // it measures zero.
    e->MarkDeleted(u"Ann");
    d = Query(handle);
    EXPECT_EQ(d.result, S_OK);
    EXPECT_EQ(d.length + d.area + d.volume, 0.0);

    CComBSTR name(u"drawing.dwg");
    // Once the page is closed the same handle counts as unknown. Only the saved number is used
    // from here on, not the element pointer.
    ASSERT_EQ(S_OK, red->CloseFile(name));
    EXPECT_EQ(Query(handle).result, S_FALSE);
}

// Lengths beyond what a LONG holds are held at its limit rather than wrapped.
TEST_F(KvRedMeasureTest, WholeNumberDimensionsStayWithinTheirRange) {
    CRedElement* e = Add(ELEMENT_LINE, LINE_ARROW);
    e->Box[1] = {1e12, 0, 0};
    LONG length = 0, area = -1;
    EXPECT_EQ(S_OK, red->GetDimensions(HandleOf(e), &length, &area));
    EXPECT_EQ(length, std::numeric_limits<LONG>::max());
    EXPECT_EQ(area, 0);
    // NaN has no whole-number value and is reported as 0. The output still holds the LONG maximum
    // from the call before, so reading 0 proves it was written.
    e->Box[1] = {kNaN, 0, 0};
    EXPECT_EQ(S_OK, red->GetDimensions(HandleOf(e), &length, &area));
    EXPECT_EQ(length, 0);
}

TEST_F(KvRedMeasureTest, ElementHeightRebuildsTheLabelAtOnce) {
    CRedElement* e = AreaWithVolume();
    // With no height set, the label has the area line alone. The volume line, 100 * 2.5 = 250,
    // joins it after a line break once a height is given, without another call to
    // UpdateMeasureText.
    e->UpdateMeasureText();
    EXPECT_EQ(Label(e), "100.00 mm²");
    EXPECT_EQ(S_OK, red->put_ElementHeight(HandleOf(e), 2.5));
    EXPECT_EQ(Label(e), "100.00 mm²\r\n250.00 mm³");
    DOUBLE h = 0;
    EXPECT_EQ(S_OK, red->get_ElementHeight(HandleOf(e), &h));
    EXPECT_EQ(h, 2.5);

    EXPECT_EQ(E_FAIL, red->put_ElementHeight(HandleOf(e) + 1000, 3));
    EXPECT_EQ(E_FAIL, red->get_ElementHeight(HandleOf(e) + 1000, &h));
    EXPECT_EQ(E_FAIL, red->put_ElementWidth(HandleOf(e) + 1000, 3));
    EXPECT_EQ(E_FAIL, red->get_ElementWidth(HandleOf(e) + 1000, &h));
    EXPECT_EQ(E_POINTER, red->get_ElementHeight(HandleOf(e), nullptr));
    // A height or width that is not finite is refused before anything is stored: the checks below
    // find the height still 2.5, the width still 0 and the label unchanged.
    for (double bad : {kNaN, kInfinity, -kInfinity}) {
        EXPECT_EQ(E_INVALIDARG, red->put_ElementHeight(HandleOf(e), bad));
        EXPECT_EQ(E_INVALIDARG, red->put_ElementWidth(HandleOf(e), bad));
    }
    EXPECT_EQ(e->Extra().ElementHeight, 2.5);
    EXPECT_EQ(e->Extra().ElementWidth, 0.0);
    EXPECT_EQ(Label(e), "100.00 mm²\r\n250.00 mm³");
}

// One row of settings and the label they give for area 100 and height 2. An empty area or volume
// name falls back to the length unit with ² or ³ added; a given name is used as it is. The scale
// applies squared to areas and cubed to volumes: at 0.1 the label shows 100 * 0.01 = 1 and 200 *
// 0.001 = 0.2, which prints as 0 without decimals. Precision is held between 0 and 15, so -7
// prints no decimals and 400 prints fifteen.
struct UnitCase {
    const char16_t* length;
    const char16_t* area;
    const char16_t* volume;
    SHORT precision;
    double scale;
    const char* label;
};

// The settings reach the label at its next rebuild, here through ElementHeight.
const UnitCase kUnitCases[] = {
    {u"mm", u"", u"", 2, 1.0, "100.00 mm²\r\n200.00 mm³"},
    {u"m", u"", u"", 2, 1.0, "100.00 m²\r\n200.00 m³"},
    {u"m", u"ha", u"", 2, 1.0, "100.00 ha\r\n200.00 m³"},
    {u"m", u"ha", u"kl", 3, 1.0, "100.000 ha\r\n200.000 kl"},
    {u"cm", u"", u"", 0, 0.1, "1 cm²\r\n0 cm³"},
    {u"cm", u"", u"", 1, 0.1, "1.0 cm²\r\n0.2 cm³"},
    {u"in", u"", u"", 4, 2.0, "400.0000 in²\r\n1600.0000 in³"},
    {u"mm", u"", u"", -7, 1.0, "100 mm²\r\n200 mm³"},
    {u"mm", u"", u"", 400, 1.0, "100.000000000000000 mm²\r\n200.000000000000000 mm³"},
};

TEST_F(KvRedMeasureTest, UnitsPrecisionAndScaleReachTheLabel) {
    CRedElement* e = AreaWithVolume();
    // The engine keeps its settings from row to row, so each row sets all five of them, empty
    // names included.
    for (const UnitCase& c : kUnitCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(S_OK, PutName(&IKvRed::put_DimensionName, c.length));
        EXPECT_EQ(S_OK, PutName(&IKvRed::put_AreaName, c.area));
        EXPECT_EQ(S_OK, PutName(&IKvRed::put_VolumeName, c.volume));
        EXPECT_EQ(S_OK, red->put_DimensionPrecision(c.precision));
        EXPECT_EQ(S_OK, red->put_DimensionScale(c.scale));
        // The height is already 2 from the second row on, yet setting the same value again must
        // rebuild the label, or the new units would not show.
        EXPECT_EQ(S_OK, red->put_ElementHeight(HandleOf(e), 2));
        EXPECT_EQ(Label(e), c.label);
        EXPECT_LT(e->TextLength, 200u);
        // The queries stay in stored units.
        EXPECT_EQ(Query(HandleOf(e)).area, 100.0);
    }
}

TEST_F(KvRedMeasureTest, UnitNamesAreCutToTheirField) {
    // Six characters longer than the names' limit of 24; the surplus is dropped and the call still
    // succeeds.
    const std::u16string longName(30, u'u');
    EXPECT_EQ(S_OK, PutName(&IKvRed::put_AreaName, longName));
    EXPECT_EQ(GetName(&IKvRed::get_AreaName), longName.substr(0, 24));
    EXPECT_EQ(S_OK, PutName(&IKvRed::put_VolumeName, longName));
    EXPECT_EQ(GetName(&IKvRed::get_VolumeName), longName.substr(0, 24));
    EXPECT_EQ(S_OK, PutName(&IKvRed::put_DimensionName, longName));
    EXPECT_EQ(std::u16string(FixedTextView(State().m_DimensionName)), longName.substr(0, 24));
    // A null name is accepted and clears the unit, unlike a null output pointer, which gives
    // E_POINTER.
    EXPECT_EQ(S_OK, red->put_AreaName(nullptr));
    EXPECT_EQ(GetName(&IKvRed::get_AreaName), u"");
    EXPECT_EQ(E_POINTER, red->get_VolumeName(nullptr));
}

// The dimension scale calibrates stored units to measured ones: a factor that is not a
// positive number is refused and the one in force kept.
TEST_F(KvRedMeasureTest, Calibration) {
    CRedElement* dimension = Add(ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
    dimension->Box[1] = {30, 40, 0};
    // The host measured this line of 50 stored units as 1.25 m.
    ASSERT_EQ(S_OK, PutName(&IKvRed::put_DimensionName, u"m"));
    ASSERT_EQ(S_OK, red->put_DimensionScale(1.25 / 50));
    ASSERT_EQ(S_OK, red->put_DimensionPrecision(3));
    dimension->UpdateMeasureText();
    EXPECT_EQ(Label(dimension), "1.250 m");
    // Zero of either sign is refused along with negative and non-finite factors, and the
    // comparison with 1.25 / 50 is exact because the kept value must not change at all.
    for (double bad : {0.0, -0.0, -2.0, kNaN, kInfinity, -kInfinity}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(E_INVALIDARG, red->put_DimensionScale(bad));
        EXPECT_EQ(State().m_DimensionScale, 1.25 / 50);
    }
    dimension->UpdateMeasureText();
    EXPECT_EQ(Label(dimension), "1.250 m");

    // The page keeps the host's own calibration and drawing scale; the labels do not use them.
    ASSERT_EQ(S_OK, red->put_CalibrationValue(0.025));
    ASSERT_EQ(S_OK, red->put_DrawingScale(100));
    DOUBLE v = 0;
    EXPECT_EQ(S_OK, red->get_CalibrationValue(&v));
    EXPECT_EQ(v, 0.025);
    EXPECT_EQ(S_OK, red->get_DrawingScale(&v));
    EXPECT_EQ(v, 100.0);
    EXPECT_EQ(Engine().GetActiveFile()->m_Settings.CalibrationValue, 0.025);
    dimension->UpdateMeasureText();
    EXPECT_EQ(Label(dimension), "1.250 m");
    EXPECT_EQ(E_INVALIDARG, red->put_CalibrationValue(kNaN));
    EXPECT_EQ(E_INVALIDARG, red->put_DrawingScale(kInfinity));
    EXPECT_EQ(S_OK, red->get_CalibrationValue(&v));
    EXPECT_EQ(v, 0.025);
    // Zero is a valid calibration value, although put_DimensionScale refuses it.
    ASSERT_EQ(S_OK, red->put_CalibrationValue(0)); // the host's "not calibrated"
    EXPECT_EQ(S_OK, red->get_CalibrationValue(&v));
    EXPECT_EQ(v, 0.0);
}

TEST_F(KvRedMeasureTest, PageMeasuringUnits) {
    LONG unit = 0;
    EXPECT_EQ(S_OK, red->get_MeasureUnit(&unit));
    EXPECT_EQ(unit, -1);
    EXPECT_EQ(S_OK, red->get_MeasureSubUnit(&unit));
    EXPECT_EQ(unit, -1);
    // The page keeps the low 16 bits as a signed number: 0x10005 reads back as 5 and 0xFFFE as -2.
    // A new page starts with -1 for both units.
    EXPECT_EQ(S_OK, red->put_MeasureUnit(0x10005));
    EXPECT_EQ(S_OK, red->get_MeasureUnit(&unit));
    EXPECT_EQ(unit, 5);
    EXPECT_EQ(S_OK, red->put_MeasureSubUnit(0xFFFE));
    EXPECT_EQ(S_OK, red->get_MeasureSubUnit(&unit));
    EXPECT_EQ(unit, -2);
    EXPECT_EQ(E_POINTER, red->get_MeasureUnit(nullptr));
}

// Without a page the settings are neither kept nor read.
TEST_F(KvRedMeasureTest, PageSettingsWithoutAPage) {
    CComBSTR name(u"drawing.dwg");
    ASSERT_EQ(S_OK, red->CloseFile(name));
    EXPECT_EQ(S_OK, red->put_MeasureUnit(3));
    EXPECT_EQ(S_OK, red->put_CalibrationValue(2.0));
    // The getters succeed without writing their output, so 77 must survive; a caller cannot learn
    // from the result that nothing was read.
    LONG unit = 77;
    EXPECT_EQ(S_OK, red->get_MeasureUnit(&unit));
    EXPECT_EQ(unit, 77);
    DOUBLE v = 77;
    EXPECT_EQ(S_OK, red->get_CalibrationValue(&v));
    EXPECT_EQ(v, 77.0);
    EXPECT_EQ(S_OK, red->get_DrawingScale(&v));
    EXPECT_EQ(v, 77.0);
    // The new page starts at -1, which shows that the unit 3 set while no page was open was not
    // held back for it.
    OpenPage(u"other.dwg");
    EXPECT_EQ(S_OK, red->get_MeasureUnit(&unit));
    EXPECT_EQ(unit, -1);
}

} // namespace
