// The drawing-attribute properties as a host uses them: each reaches the edited element, the
// default for new elements or both, as its kind says, and converts its value on the way.
#include "EngineFixture.h"

#include "platform/atl/Utf.h"
#include "shared/FixedText.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

enum class Reach { Either, Both, Default };

using PutLong = HRESULT (IKvRed::*)(LONG);
using GetLong = HRESULT (IKvRed::*)(LONG*);

struct LongProperty {
    const char* name;
    PutLong put;
    GetLong get;
    Reach reach;
    LONG (*element)(const CRedElement&);  // the element's attribute as get reports it
    LONG (*fallback)(const EngineState&); // the default as get reports it
    bool flag = false;                    // reads back 1 for any value that is not 0
};

LONG ReadBack(const LongProperty& p, LONG value) {
    return p.flag ? LONG(value != 0) : value;
}

const LongProperty kLongProperties[] = {
    {"Rotation", &IKvRed::put_Rotation, &IKvRed::get_Rotation, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Rotation); },
     [](const EngineState& s) { return LONG(s.m_Rotation); }},
    {"LineSize", &IKvRed::put_LineSize, &IKvRed::get_LineSize, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Width); },
     [](const EngineState& s) { return s.m_LineSize; }},
    {"RubberSize", &IKvRed::put_RubberSize, &IKvRed::get_RubberSize, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Width); },
     [](const EngineState& s) { return s.m_RubberSize; }},
    {"Marker", &IKvRed::put_Marker, &IKvRed::get_Marker, Reach::Both,
     [](const CRedElement& e) { return LONG(e.Marker); },
     [](const EngineState& s) { return s.m_Marker; }},
    {"Color", &IKvRed::put_Color, &IKvRed::get_Color, Reach::Both,
     [](const CRedElement& e) { return LONG(e.Color); },
     [](const EngineState& s) { return LONG(s.m_Color); }},
    {"Layer", &IKvRed::put_Layer, &IKvRed::get_Layer, Reach::Both,
     [](const CRedElement& e) { return LONG(e.Layer); },
     [](const EngineState& s) { return LONG(s.m_Layer); }},
    {"FontHeight", &IKvRed::put_FontHeight, &IKvRed::get_FontHeight, Reach::Either,
     [](const CRedElement& e) { return -e.Font.lfHeight; },
     [](const EngineState& s) { return -s.m_LogFont.lfHeight; }},
    {"FontItalic", &IKvRed::put_FontItalic, &IKvRed::get_FontItalic, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Font.lfItalic != 0); },
     [](const EngineState& s) { return LONG(s.m_LogFont.lfItalic != 0); }, true},
    {"FontUnderline", &IKvRed::put_FontUnderline, &IKvRed::get_FontUnderline, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Font.lfUnderline != 0); },
     [](const EngineState& s) { return LONG(s.m_LogFont.lfUnderline != 0); }, true},
    {"FontWeight", &IKvRed::put_FontWeight, &IKvRed::get_FontWeight, Reach::Either,
     [](const CRedElement& e) { return e.Font.lfWeight; },
     [](const EngineState& s) { return s.m_LogFont.lfWeight; }},
    {"FontCharSet", &IKvRed::put_FontCharSet, &IKvRed::get_FontCharSet, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Font.lfCharSet); },
     [](const EngineState& s) { return LONG(s.m_LogFont.lfCharSet); }},
    {"FontPitch", &IKvRed::put_FontPitch, &IKvRed::get_FontPitch, Reach::Either,
     [](const CRedElement& e) { return LONG(e.Font.lfPitchAndFamily); },
     [](const EngineState& s) { return LONG(s.m_LogFont.lfPitchAndFamily); }},
    {"RevCloudStyle", &IKvRed::put_RevCloudStyle, &IKvRed::get_RevCloudStyle, Reach::Default,
     nullptr, [](const EngineState& s) { return s.m_RevCloudStyle; }},
    {"LineStyle", &IKvRed::put_LineStyle, &IKvRed::get_LineStyle, Reach::Both,
     [](const CRedElement& e) { return LONG(e.LineStyle); },
     [](const EngineState& s) { return s.m_LineStyle; }},
    {"HatchStyle", &IKvRed::put_HatchStyle, &IKvRed::get_HatchStyle, Reach::Both,
     [](const CRedElement& e) { return LONG(e.HatchStyle); },
     [](const EngineState& s) { return s.m_HatchStyle; }},
    {"FillColor", &IKvRed::put_FillColor, &IKvRed::get_FillColor, Reach::Both,
     [](const CRedElement& e) { return LONG(e.FillColor); },
     [](const EngineState& s) { return LONG(s.m_FillColor); }},
};

class KvRedAttributesTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenPage();
    }

    LONG GetValue(GetLong get) {
        LONG v = -12345;
        EXPECT_EQ(S_OK, (red.p->*get)(&v));
        return v;
    }

    std::u16string GetText(HRESULT (IKvRed::*get)(BSTR*)) {
        CComBSTR b;
        EXPECT_EQ(S_OK, (red.p->*get)(&b.m_str));
        return std::u16string(b.m_str != nullptr ? b.m_str : u"");
    }
    HRESULT PutText(HRESULT (IKvRed::*put)(BSTR), const std::u16string& text) {
        CComBSTR b(text.c_str());
        return (red.p->*put)(b);
    }
};

// Each property reaches the edited element, the default or both, and reads the element while
// one is being edited.
TEST_F(KvRedAttributesTest, EveryPropertyReachesItsTargets) {
    for (const LongProperty& p : kLongProperties) {
        SCOPED_TRACE(p.name);
        // A value distinct from every default and from a new element's attributes.
        const LONG value = 6;
        const LONG readBack = ReadBack(p, value);

        CRedElement* e = Add(ELEMENT_SHAPE, SHAPE_RECTANGLE);
        ASSERT_NE(nullptr, e);
        Edit();
        const LONG elementBefore = p.element ? p.element(*e) : 0;
        const LONG defaultBefore = p.fallback(State());
        ASSERT_NE(elementBefore, readBack);
        ASSERT_NE(defaultBefore, readBack);

        EXPECT_EQ(S_OK, (red.p->*p.put)(value));
        const bool toElement = p.reach != Reach::Default;
        const bool toDefault = p.reach != Reach::Either;
        if (p.element != nullptr) {
            EXPECT_EQ(p.element(*e), toElement ? readBack : elementBefore);
        }
        EXPECT_EQ(p.fallback(State()), toDefault ? readBack : defaultBefore);
        EXPECT_EQ(GetValue(p.get), readBack);

        // Without an edited element the default is both written and read.
        Edit(false);
        EXPECT_EQ(S_OK, (red.p->*p.put)(0));
        EXPECT_EQ(GetValue(p.get), 0);
        EXPECT_EQ(p.fallback(State()), 0);
        if (p.element != nullptr) {
            EXPECT_EQ(p.element(*e), toElement ? readBack : elementBefore);
        }
        (red.p->*p.put)(defaultBefore);
    }
}

struct ConversionCase {
    const char* name;
    PutLong put;
    GetLong get;
    LONG value;
    LONG readBack;
};

// Values outside a field's width are taken as the Part's conversions say: the low 16 or 8 bits,
// the sign widened, heights negated; every one answers S_OK.
const ConversionCase kConversions[] = {
    {"Rotation, low 16 bits", &IKvRed::put_Rotation, &IKvRed::get_Rotation, 0x12345, 0x2345},
    {"Rotation, sign widened", &IKvRed::put_Rotation, &IKvRed::get_Rotation, 0x18000, -32768},
    {"Rotation, negative", &IKvRed::put_Rotation, &IKvRed::get_Rotation, -90, -90},
    {"Layer, low 16 bits", &IKvRed::put_Layer, &IKvRed::get_Layer, 70000, 4464},
    {"Layer, sign widened", &IKvRed::put_Layer, &IKvRed::get_Layer, 0xFFFF, -1},
    {"FontHeight", &IKvRed::put_FontHeight, &IKvRed::get_FontHeight, 20, 20},
    {"FontHeight, negative", &IKvRed::put_FontHeight, &IKvRed::get_FontHeight, -12, -12},
    {"FontHeight, least", &IKvRed::put_FontHeight, &IKvRed::get_FontHeight,
     std::numeric_limits<LONG>::min(), -std::numeric_limits<LONG>::max()},
    {"FontItalic, low byte", &IKvRed::put_FontItalic, &IKvRed::get_FontItalic, 0x100, 0},
    {"FontItalic, any bit", &IKvRed::put_FontItalic, &IKvRed::get_FontItalic, 0x180, 1},
    {"FontUnderline", &IKvRed::put_FontUnderline, &IKvRed::get_FontUnderline, 2, 1},
    {"FontCharSet, low byte", &IKvRed::put_FontCharSet, &IKvRed::get_FontCharSet, 0x1FF, 255},
    {"FontCharSet, negative", &IKvRed::put_FontCharSet, &IKvRed::get_FontCharSet, -2, 254},
    {"FontPitch", &IKvRed::put_FontPitch, &IKvRed::get_FontPitch, 0x122, 0x22},
    {"Color, any value", &IKvRed::put_Color, &IKvRed::get_Color, -1, -1},
    {"HatchStyle, any value", &IKvRed::put_HatchStyle, &IKvRed::get_HatchStyle, 99, 99},
};

TEST_F(KvRedAttributesTest, OutOfRangeValuesAreConverted) {
    for (bool editing : {false, true}) {
        Add(ELEMENT_TEXT, TEXT_BOX);
        Edit(editing);
        for (const ConversionCase& c : kConversions) {
            SCOPED_TRACE(std::string(c.name) + (editing ? " (element)" : " (default)"));
            EXPECT_EQ(S_OK, (red.p->*c.put)(c.value));
            EXPECT_EQ(GetValue(c.get), c.readBack);
        }
    }
}

TEST_F(KvRedAttributesTest, FontHeightIsStoredNegated) {
    EXPECT_EQ(S_OK, red->put_FontHeight(20));
    EXPECT_EQ(GetValue(&IKvRed::get_FontHeight), 20);
    EXPECT_EQ(State().m_LogFont.lfHeight, -20);
}

TEST_F(KvRedAttributesTest, EditedElementTakesItsOwnFontAndColour) {
    CRedElement* e = Add(ELEMENT_TEXT, TEXT_BOX);
    Edit();
    EXPECT_EQ(S_OK, red->put_FontWeight(700));
    EXPECT_EQ(e->Font.lfWeight, 700);
    EXPECT_EQ(State().m_LogFont.lfWeight, 400);
    EXPECT_EQ(S_OK, red->put_FontItalic(1));
    EXPECT_EQ(e->Font.lfItalic, 1);
    EXPECT_EQ(State().m_LogFont.lfItalic, 0);
    EXPECT_EQ(GetValue(&IKvRed::get_FontItalic), 1);
    EXPECT_EQ(S_OK, red->put_Color(0x00FF00));
    EXPECT_EQ(e->Color, 0x00FF00u);
    EXPECT_EQ(State().m_Color, 0x00FF00u);
}

TEST_F(KvRedAttributesTest, ColourReachesLineAndFillUntilTheElementHasItsOwn) {
    CRedElement* e = Add(ELEMENT_SHAPE, SHAPE_RECTANGLE);
    Edit();
    e->LineColor = e->FillColor = 7;
    EXPECT_EQ(S_OK, red->put_Color(0x0000FF));
    EXPECT_EQ(e->LineColor, 0x0000FFu);
    EXPECT_EQ(e->FillColor, 0x0000FFu);

    EXPECT_EQ(S_OK, red->put_FillColor(0x00FFFF));
    EXPECT_NE(e->Flags & ELEMENT_FLAG_COLORS, 0u);
    EXPECT_EQ(State().m_FillColor, 0x00FFFFu);
    EXPECT_EQ(S_OK, red->put_Color(0xFF0000));
    EXPECT_EQ(e->Color, 0xFF0000u);
    EXPECT_EQ(e->FillColor, 0x00FFFFu);
    EXPECT_EQ(e->LineColor, 0x0000FFu);
}

TEST_F(KvRedAttributesTest, ColourIsAlsoTheFillIn360Mode) {
    State().m_FillColor = 1;
    EXPECT_EQ(S_OK, red->put_Color(0x123456));
    EXPECT_EQ(State().m_FillColor, 1u);
    State().m_Enable360Mode = 1;
    EXPECT_EQ(S_OK, red->put_Color(0x654321));
    EXPECT_EQ(State().m_FillColor, 0x654321u);
}

TEST_F(KvRedAttributesTest, WidthsReadAsWholeNumbers) {
    CRedElement* e = Add(ELEMENT_POLYLINE, POLYLINE_CLICKED);
    Edit();
    const struct {
        double width;
        LONG size;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {1e12, std::numeric_limits<LONG>::max()},
        {-1e12, std::numeric_limits<LONG>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        e->Width = c.width;
        EXPECT_EQ(GetValue(&IKvRed::get_LineSize), c.size);
        EXPECT_EQ(GetValue(&IKvRed::get_RubberSize), c.size);
        DOUBLE shape = -1;
        EXPECT_EQ(S_OK, red->get_ShapeSize(&shape));
        EXPECT_EQ(shape, double(c.size));
    }
    EXPECT_EQ(S_OK, red->put_ShapeSize(4.75));
    EXPECT_EQ(e->Width, 4.75);
    EXPECT_EQ(State().m_ShapeSize, 5.0);
    EXPECT_EQ(S_OK, red->put_LineSize(3));
    EXPECT_EQ(e->Width, 3.0);
    EXPECT_EQ(State().m_LineSize, 1);
}

TEST_F(KvRedAttributesTest, ShapeSizeThatIsNotANumberIsRefused) {
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(E_INVALIDARG, red->put_ShapeSize(bad));
        EXPECT_EQ(State().m_ShapeSize, 5.0);
    }
    EXPECT_EQ(S_OK, red->put_ShapeSize(7.5));
    DOUBLE v = 0;
    EXPECT_EQ(S_OK, red->get_ShapeSize(&v));
    EXPECT_EQ(v, 7.5);
}

TEST_F(KvRedAttributesTest, TypeSubtypeAndAlternative) {
    EXPECT_EQ(S_OK, red->put_DrawType(ELEMENT_POLYLINE));
    EXPECT_EQ(S_OK, red->put_DrawSubType(POLYLINE_AREA));
    EXPECT_EQ(S_OK, red->put_DrawAlternative(POLYLINE_FILL_HATCH));
    SHORT type = 0, subType = 0, alternative = 0;
    red->get_DrawType(&type);
    red->get_DrawSubType(&subType);
    red->get_DrawAlternative(&alternative);
    EXPECT_EQ(type, ELEMENT_POLYLINE);
    EXPECT_EQ(subType, POLYLINE_AREA);
    EXPECT_EQ(alternative, POLYLINE_FILL_HATCH);

    // While an element is edited, subtype and alternative are its own; its type is only read.
    CRedElement* e = Add(ELEMENT_LINE, LINE_ARROW);
    Edit();
    EXPECT_EQ(S_OK, red->put_DrawSubType(LINE_DIMENSION_ALIGNED));
    EXPECT_EQ(S_OK, red->put_DrawAlternative(DIMENSION_END_DOT));
    EXPECT_EQ(e->SubType, LINE_DIMENSION_ALIGNED);
    EXPECT_EQ(e->Alternative, DIMENSION_END_DOT);
    EXPECT_EQ(State().m_DrawSubType, POLYLINE_AREA);
    red->get_DrawType(&type);
    EXPECT_EQ(type, ELEMENT_LINE);
    EXPECT_EQ(S_OK, red->put_DrawType(ELEMENT_TEXT));
    EXPECT_EQ(e->Type, ELEMENT_LINE);
    EXPECT_EQ(State().m_DrawType, ELEMENT_TEXT);
}

TEST_F(KvRedAttributesTest, ANewToolCancelsTheRunningCreation) {
    State().m_DrawType = ELEMENT_POLYLINE;
    Add(ELEMENT_POLYLINE, POLYLINE_CLICKED);
    State().m_CreatingElement = 1;
    CRedUser* user = Engine().GetCurrentUser();
    EXPECT_EQ(S_OK, red->put_DrawType(ELEMENT_POLYLINE));
    EXPECT_EQ(State().m_CreatingElement, 1);
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(S_OK, red->put_DrawType(ELEMENT_SHAPE));
    EXPECT_EQ(State().m_CreatingElement, 0);
    EXPECT_EQ(user->GetElementCount(), 0);
    EXPECT_EQ(State().m_DrawType, ELEMENT_SHAPE);
}

TEST_F(KvRedAttributesTest, DrawTypeWithoutAPage) {
    CComBSTR name(u"drawing.dwg");
    ASSERT_EQ(S_OK, red->CloseFile(name));
    EXPECT_EQ(S_OK, red->put_DrawType(ELEMENT_NOTE));
    SHORT type = 0;
    EXPECT_EQ(S_OK, red->get_DrawType(&type));
    EXPECT_EQ(type, ELEMENT_NOTE);
}

TEST_F(KvRedAttributesTest, FontNameIsCutToItsField) {
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_FontName, u"Courier New"));
    EXPECT_EQ(GetText(&IKvRed::get_FontName), u"Courier New");
    const std::u16string longName(40, u'F');
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_FontName, longName));
    EXPECT_EQ(GetText(&IKvRed::get_FontName), longName.substr(0, 31));
    CRedElement* e = Add(ELEMENT_TEXT, TEXT_BOX);
    Edit();
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_FontName, u"Times New Roman"));
    EXPECT_EQ(std::u16string(FixedTextView(e->Font.lfFaceName)), u"Times New Roman");
    EXPECT_EQ(GetText(&IKvRed::get_FontName), u"Times New Roman");
    EXPECT_EQ(std::u16string(FixedTextView(State().m_LogFont.lfFaceName)), longName.substr(0, 31));
}

TEST_F(KvRedAttributesTest, RedTextReplacesOnlyATextThatIsThere) {
    const std::u16string longText(9000, u'x');
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_RedText, longText));
    EXPECT_EQ(GetText(&IKvRed::get_RedText), longText.substr(0, 7999));

    // An edited element without a text keeps none.
    CRedElement* box = Add(ELEMENT_SHAPE, SHAPE_RECTANGLE);
    Edit();
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_RedText, u"default only"));
    EXPECT_EQ(box->TextLength, 0u);
    EXPECT_EQ(GetText(&IKvRed::get_RedText), u"default only");

    // An edited element with a text: read, then replaced, then emptied.
    CRedElement* text = Add(ELEMENT_TEXT, TEXT_BOX);
    ASSERT_TRUE(text->SetText(u"Hello", true));
    text->Font.lfCharSet = 238;
    EXPECT_EQ(GetText(&IKvRed::get_RedText), u"Hello");
    EXPECT_EQ(State().m_LogFont.lfCharSet, 238);
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_RedText, u"World!"));
    EXPECT_EQ(std::u16string(text->GetText()), u"World!");
    EXPECT_EQ(text->TextLength, 7u);
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_RedText, u""));
    EXPECT_EQ(text->TextLength, 0u);
    EXPECT_EQ(text->GetText(), nullptr);
    EXPECT_EQ(S_OK, red->put_RedText(nullptr));
}

TEST_F(KvRedAttributesTest, HyperlinkGoesOnlyToTheEditedElement) {
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_Hyperlink, u"https://example.org/a"));
    EXPECT_EQ(GetText(&IKvRed::get_Hyperlink), u"");

    CRedElement* e = Add(ELEMENT_SHAPE, SHAPE_RECTANGLE);
    EXPECT_TRUE(e->Extra().Hyperlink.empty()) << "new elements do not take the link";
    Edit();
    CopyFixedText(e->EditExtra().SymbolLink, u"symbol.svg");
    EXPECT_EQ(GetText(&IKvRed::get_Hyperlink), u"symbol.svg");
    Engine().GetActiveFile()->RedlinesChanged = 0;
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_Hyperlink, u"https://example.org/b"));
    EXPECT_EQ(std::u16string(e->Extra().Hyperlink.View()), u"https://example.org/b");
    EXPECT_EQ(Engine().GetActiveFile()->RedlinesChanged, 1u);
    EXPECT_EQ(GetText(&IKvRed::get_Hyperlink), u"https://example.org/b");

    const std::u16string longLink(5000, u'l');
    EXPECT_EQ(S_OK, PutText(&IKvRed::put_Hyperlink, longLink));
    EXPECT_EQ(e->Extra().Hyperlink.size(), 3999u);
    EXPECT_EQ(GetText(&IKvRed::get_Hyperlink), longLink.substr(0, 3999));
}

TEST_F(KvRedAttributesTest, NoOutputPointer) {
    EXPECT_EQ(E_POINTER, red->get_Color(nullptr));
    EXPECT_EQ(E_POINTER, red->get_FontHeight(nullptr));
    EXPECT_EQ(E_POINTER, red->get_FontName(nullptr));
    EXPECT_EQ(E_POINTER, red->get_RedText(nullptr));
    EXPECT_EQ(E_POINTER, red->get_Hyperlink(nullptr));
    EXPECT_EQ(E_POINTER, red->get_DrawType(nullptr));
    EXPECT_EQ(E_POINTER, red->get_ShapeSize(nullptr));
}

// The properties as a script host reaches them: by name through IDispatch.
TEST_F(KvRedAttributesTest, PropertiesByName) {
    auto idOf = [&](const char16_t* name) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        EXPECT_EQ(S_OK, red->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
        return id;
    };
    auto put = [&](DISPID id, VARIANT value) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        return red->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                           nullptr);
    };
    auto get = [&](DISPID id, VARIANT* result) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        return red->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
    };
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 24;
    EXPECT_EQ(S_OK, put(idOf(u"FontHeight"), v));
    EXPECT_EQ(State().m_LogFont.lfHeight, -24);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(S_OK, get(idOf(u"FontHeight"), &r));
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, 24);

    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"Courier New");
    EXPECT_EQ(S_OK, put(idOf(u"FontName"), v));
    VariantClear(&v);
    EXPECT_EQ(S_OK, get(idOf(u"FontName"), &r));
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(r.bstrVal), u"Courier New");
    VariantClear(&r);
}

} // namespace
