#include "ComTestObjects.h"
#include "platform/atl/CComVariant.h"
#include "support/AtlTestLocale.h"
#include "vellmark/OleAuto.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

VARIANT R8(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}

// The text of a conversion to VT_BSTR, or "!hr" when it failed.
std::u16string AsText(const VARIANT& src, USHORT flags = 0) {
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = VariantChangeType(&out, &src, flags, VT_BSTR);
    if (FAILED(hr))
        return u"!";
    std::u16string s(out.bstrVal, SysStringLen(out.bstrVal));
    VariantClear(&out);
    return s;
}

} // namespace

TEST(ComVariant, ClearFreesWhatItOwnsAndCopyIsDeep) {
    CountedDispatch obj;
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_DISPATCH;
    a.pdispVal = &obj;
    obj.AddRef();
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(obj.refs, 3u);
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(obj.refs, 1u);
    EXPECT_EQ(a.vt, VT_EMPTY);

    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocString(u"text");
    VARIANT t;
    VariantInit(&t);
    ASSERT_EQ(VariantCopy(&t, &s), S_OK);
    EXPECT_NE(t.bstrVal, s.bstrVal);
    EXPECT_EQ(std::u16string(t.bstrVal), u"text");
    VariantClear(&s);
    VariantClear(&t);
}

struct ConversionCase {
    VARIANT src;
    VARTYPE to;
    HRESULT hr;
    double expect; // the numeric result, read back as a double
};

double NumberOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_UI2:
        return v.uiVal;
    case VT_I4:
    case VT_INT:
        return v.lVal;
    case VT_UI4:
    case VT_UINT:
        return v.ulVal;
    case VT_I8:
        return static_cast<double>(v.llVal);
    case VT_UI8:
        return static_cast<double>(v.ullVal);
    case VT_R4:
        return v.fltVal;
    case VT_R8:
    case VT_DATE:
        return v.dblVal;
    case VT_BOOL:
        return v.boolVal;
    default:
        return NAN;
    }
}

VARIANT Text(const char16_t* s) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(s);
    return x;
}

VARIANT Bool(bool b) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}

TEST(ComVariant, ChangeTypeNumbersTable) {
    const ConversionCase cases[] = {
        // rounding half to even
        {R8(2.5), VT_I4, S_OK, 2},
        {R8(3.5), VT_I4, S_OK, 4},
        {R8(-2.5), VT_I4, S_OK, -2},
        {R8(-3.5), VT_I2, S_OK, -4},
        {R8(2.4999), VT_I4, S_OK, 2},
        {R8(0.5), VT_UI1, S_OK, 0},
        {R8(1.5), VT_UI1, S_OK, 2},
        // ranges
        {I4(255), VT_UI1, S_OK, 255},
        {I4(256), VT_UI1, DISP_E_OVERFLOW, 0},
        {I4(-1), VT_UI1, DISP_E_OVERFLOW, 0},
        {I4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
        {I4(32767), VT_I2, S_OK, 32767},
        {I4(32768), VT_I2, DISP_E_OVERFLOW, 0},
        {I4(-129), VT_I1, DISP_E_OVERFLOW, 0},
        {I4(-128), VT_I1, S_OK, -128},
        {R8(255.5), VT_UI1, DISP_E_OVERFLOW, 0}, // rounds to 256
        {R8(2147483647.4), VT_I4, S_OK, 2147483647},
        {R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
        {R8(-2147483648.0), VT_I4, S_OK, -2147483648.0},
        {R8(4294967295.0), VT_UI4, S_OK, 4294967295.0},
        {R8(9.3e18), VT_I8, DISP_E_OVERFLOW, 0},
        {R8(1e300), VT_R4, DISP_E_OVERFLOW, 0},
        {R8(NAN), VT_I4, DISP_E_OVERFLOW, 0},
        {I4(70000), VT_UI2, DISP_E_OVERFLOW, 0},
        {I4(7), VT_R8, S_OK, 7},
        {I4(7), VT_INT, S_OK, 7},
        // booleans: true is -1
        {Bool(true), VT_I4, S_OK, -1},
        {Bool(true), VT_UI1, DISP_E_OVERFLOW, 0},
        {Bool(false), VT_UI1, S_OK, 0},
        {I4(5), VT_BOOL, S_OK, -1},
        {R8(0.0), VT_BOOL, S_OK, 0},
        // text parses
        {Text(u" 42 "), VT_I4, S_OK, 42},
        {Text(u"-17"), VT_I2, S_OK, -17},
        {Text(u"2.5"), VT_I4, S_OK, 2},
        {Text(u"1.25e2"), VT_R8, S_OK, 125},
        {Text(u"3.75"), VT_R4, S_OK, 3.75},
        {Text(u"+8"), VT_UI1, S_OK, 8},
        {Text(u"300"), VT_UI1, DISP_E_OVERFLOW, 0},
        {Text(u"18446744073709551615"), VT_UI8, S_OK, 18446744073709551615.0},
        {Text(u"1e-400"), VT_R8, S_OK, 0}, // below the range of a double: zero
        {Text(u"0.0000e-400"), VT_I4, S_OK, 0},
        {Text(u"1e400"), VT_R8, DISP_E_OVERFLOW, 0},
        {Text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Text(u""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Text(u"1,5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {Text(u"12abc"), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {Text(u"True"), VT_BOOL, S_OK, -1},
        {Text(u"false"), VT_BOOL, S_OK, 0},
        {Text(u"0"), VT_BOOL, S_OK, 0},
        {Text(u"maybe"), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
        {Text(nullptr), VT_I4, DISP_E_TYPEMISMATCH, 0},
        // dates are numbers of days
        {R8(36526.5), VT_DATE, S_OK, 36526.5},
        {R8(3e6), VT_DATE, DISP_E_OVERFLOW, 0},
        {Text(u"2000-01-01"), VT_DATE, S_OK, 36526},
        {Text(u"1/2/1900 6:00 PM"), VT_DATE, S_OK, 3.75},
        {Text(u"2000-13-01"), VT_DATE, DISP_E_TYPEMISMATCH, 0},
    };
    int row = 0;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(row++);
        VARIANT out;
        VariantInit(&out);
        VARIANT src = c.src;
        EXPECT_EQ(VariantChangeType(&out, &src, 0, c.to), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.to);
            EXPECT_EQ(NumberOf(out), c.expect);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY); // a failed conversion leaves the destination alone
        }
        VariantClear(&out);
        VariantClear(&src);
    }
}

TEST(ComVariant, NumbersToTextUseAPointWhateverTheLocale) {
    ScopedGermanLocale german; // when it can be had; the results are the same either way
    EXPECT_EQ(AsText(R8(2.5)), u"2.5");
    EXPECT_EQ(AsText(R8(0.1)), u"0.1");
    EXPECT_EQ(AsText(R8(-1234567.125)), u"-1234567.125");
    EXPECT_EQ(AsText(R8(1e20)), u"1E+20");
    EXPECT_EQ(AsText(R8(-0.0)), u"0");
    EXPECT_EQ(AsText(R8(1.0 / 3.0)), u"0.333333333333333");
    EXPECT_EQ(AsText(I4(-42)), u"-42");
    VARIANT f;
    VariantInit(&f);
    f.vt = VT_R4;
    f.fltVal = 0.1f;
    EXPECT_EQ(AsText(f), u"0.1");
    EXPECT_EQ(AsText(Bool(true)), u"-1");
    EXPECT_EQ(AsText(Bool(false), VARIANT_ALPHABOOL), u"False");
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(AsText(empty), u"");
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 36526.75;
    EXPECT_EQ(AsText(date), u"1/1/2000 6:00:00 PM");
    date.date = 36526;
    EXPECT_EQ(AsText(date), u"1/1/2000");
    date.date = 0.5;
    EXPECT_EQ(AsText(date), u"12:00:00 PM");
    // Text to number also reads a point, never the locale's comma.
    VARIANT src = Text(u"2.75");
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &src, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 2.75);
    VariantClear(&src);
}

TEST(ComVariant, ChangeTypeInPlaceAndThroughReferences) {
    VARIANT v = Text(u"123");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK); // the old text is freed
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);

    LONG target = 77;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"77");
    VariantClear(&out);

    BSTR text = SysAllocString(u"9");
    VARIANT sref;
    VariantInit(&sref);
    sref.vt = VT_BYREF | VT_BSTR;
    sref.pbstrVal = &text;
    ASSERT_EQ(VariantChangeType(&out, &sref, 0, VT_UI1), S_OK);
    EXPECT_EQ(out.bVal, 9);
    VariantClear(&sref); // a reference owns nothing
    SysFreeString(text);
}

TEST(ComVariant, ObjectsConvertThroughTheirValueProperty) {
    CountedDispatch obj;
    obj.value.vt = VT_I4;
    obj.value.lVal = 12;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = &obj;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"12");
    VariantClear(&out);
    EXPECT_EQ(VariantChangeType(&out, &v, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(obj.refs, 2u);
    VariantClear(&out);
    EXPECT_EQ(obj.refs, 1u);

    PlainUnknown plain;
    VARIANT u;
    VariantInit(&u);
    u.vt = VT_UNKNOWN;
    u.punkVal = &plain;
    EXPECT_EQ(VariantChangeType(&out, &u, 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(VariantChangeType(&out, &u, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(plain.refs, 1u);
    VARIANT n = I4(3);
    EXPECT_EQ(VariantChangeType(&out, &n, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
}

TEST(ComVariant, ByteArraysAndTextExchangeTheirBytes) {
    VARIANT s = Text(u"AB");
    VARIANT arr;
    VariantInit(&arr);
    ASSERT_EQ(VariantChangeType(&arr, &s, 0, VT_ARRAY | VT_UI1), S_OK);
    LONG ub = -1;
    SafeArrayGetUBound(arr.parray, 1, &ub);
    EXPECT_EQ(ub, 3);
    const auto* bytes = static_cast<const BYTE*>(arr.parray->pvData);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[1], 0);
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(VariantChangeType(&back, &arr, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(back.bstrVal), u"AB");
    VariantClear(&s);
    VariantClear(&arr);
    VariantClear(&back);
}

TEST(ComVariant, UnknownTypesAreRefused) {
    VARIANT v = I4(1);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_CY), DISP_E_BADVARTYPE);
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x0FFF;
    EXPECT_EQ(VariantChangeType(&out, &odd, 0, VT_I4), DISP_E_BADVARTYPE);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeTypeEx(&out, &v, 0x0407, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 1.0);
}

TEST(ComVariant, WrapperOwnsItsValue) {
    CountedDispatch obj;
    {
        CComVariant a(static_cast<IDispatch*>(&obj));
        CComVariant b(a);
        EXPECT_EQ(obj.refs, 3u);
        CComVariant c(std::move(b));
        EXPECT_EQ(b.vt, VT_EMPTY);
        EXPECT_EQ(obj.refs, 3u);
    }
    EXPECT_EQ(obj.refs, 1u);
    CComVariant t(u"5");
    EXPECT_EQ(t.ChangeType(VT_I2), S_OK);
    EXPECT_EQ(t.vt, VT_I2);
    EXPECT_EQ(t.iVal, 5);
    CComVariant d(36526.0, VT_DATE);
    EXPECT_EQ(d.vt, VT_DATE);
    CComVariant b(true);
    EXPECT_EQ(b.boolVal, VARIANT_TRUE);
    CComVariant i(7);
    EXPECT_EQ(i.vt, VT_I4);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(i.Detach(&out), S_OK);
    EXPECT_EQ(i.vt, VT_EMPTY);
    EXPECT_EQ(out.lVal, 7);
}
