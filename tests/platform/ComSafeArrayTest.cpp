#include "vellmark/OleAuto.h"

#include <gtest/gtest.h>
#include <string>

TEST(ComSafeArray, VectorBoundsAndElementSizes) {
    struct Case {
        VARTYPE vt;
        UINT size;
    };
    const Case cases[] = {{VT_UI1, 1},
                          {VT_I4, 4},
                          {VT_R8, 8},
                          {VT_BSTR, sizeof(BSTR)},
                          {VT_VARIANT, sizeof(VARIANT)}};
    for (const Case& c : cases) {
        SAFEARRAY* sa = SafeArrayCreateVector(c.vt, 0, 5);
        ASSERT_NE(sa, nullptr);
        EXPECT_EQ(SafeArrayGetDim(sa), 1u);
        EXPECT_EQ(SafeArrayGetElemsize(sa), c.size);
        LONG lb = -1, ub = -1;
        EXPECT_EQ(SafeArrayGetLBound(sa, 1, &lb), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(sa, 1, &ub), S_OK);
        EXPECT_EQ(lb, 0);
        EXPECT_EQ(ub, 4);
        EXPECT_EQ(SafeArrayGetUBound(sa, 2, &ub), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetLBound(sa, 0, &lb), DISP_E_BADINDEX);
        VARTYPE vt = 0;
        EXPECT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
        EXPECT_EQ(vt, c.vt);
        EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    }
    SAFEARRAY* empty = SafeArrayCreateVector(VT_R8, 0, 0);
    LONG ub = 0;
    SafeArrayGetUBound(empty, 1, &ub);
    EXPECT_EQ(ub, -1);
    SafeArrayDestroy(empty);
    EXPECT_EQ(SafeArrayCreateVector(VT_CY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_R8, 0, 0x40000000u), nullptr); // 8 GB is refused
    SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
}

TEST(ComSafeArray, RefusesDestroyWhileLocked) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, 3);
    double* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(sa, reinterpret_cast<void**>(&data)), S_OK);
    data[0] = 1.5;
    data[2] = -2;
    EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(sa), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(sa), E_UNEXPECTED);
    LONG i = 2;
    double got = 0;
    EXPECT_EQ(SafeArrayGetElement(sa, &i, &got), S_OK);
    EXPECT_EQ(got, -2);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(ComSafeArray, ElementsAreCopiedInAndOut) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR s = SysAllocString(u"first");
    LONG i = 0;
    ASSERT_EQ(SafeArrayPutElement(sa, &i, s), S_OK);
    SysFreeString(s); // the array keeps its own copy
    BSTR again = SysAllocString(u"again");
    ASSERT_EQ(SafeArrayPutElement(sa, &i, again), S_OK); // replaces and frees the first copy
    SysFreeString(again);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(sa, &i, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"again");
    SysFreeString(out);
    i = 2;
    EXPECT_EQ(SafeArrayGetElement(sa, &i, &out), DISP_E_BADINDEX);
    i = -1;
    EXPECT_EQ(SafeArrayPutElement(sa, &i, nullptr), DISP_E_BADINDEX);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(sa, &copy), S_OK);
    i = 0;
    ASSERT_EQ(SafeArrayGetElement(copy, &i, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"again");
    SysFreeString(out);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    SAFEARRAY* vars = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"in a variant");
    i = 0;
    ASSERT_EQ(SafeArrayPutElement(vars, &i, &v), S_OK);
    VariantClear(&v);
    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(vars, &i, &got), S_OK);
    EXPECT_EQ(std::u16string(got.bstrVal), u"in a variant");
    VariantClear(&got);
    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = vars;
    EXPECT_EQ(VariantClear(&holder), S_OK); // frees the array and its elements
}
