#include "ComTestObjects.h"
#include "platform/com/ComBase.h"
#include "vellmark/CComPtr.h"
#include "vellmark/ClassTable.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const CLSID kClsid = {0xFA2CC64F, 0x2B24, 0x4790, {0x82, 0x45, 0xA9, 0x5D, 0xAA, 0xDB, 0xD9, 0x08}};

// A factory that hands out one shared dispatch object and counts what it was asked.
class TestFactory : public IClassFactory {
public:
    virtual ~TestFactory() = default;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        ++created;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        return object.QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    ULONG refs = 1;
    int created = 0;
    CountedDispatch object;
};

} // namespace

TEST(ComClassTable, RegisterCreateRevoke) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    TestFactory factory;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);

    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(kClsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(factory.refs, 2u);
    {
        CComPtr<IDispatch> d;
        ASSERT_EQ(d.CoCreateInstance(kClsid), S_OK);
        EXPECT_EQ(static_cast<IDispatch*>(d), &factory.object);
        CComPtr<IUnknown> aggregated;
        EXPECT_EQ(CoCreateInstance(kClsid, d, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&aggregated)),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(factory.created, 2);
    }
    EXPECT_EQ(factory.object.refs, 1u);
    EXPECT_EQ(factory.refs, 2u); // the factory is not kept by a creation

    CComPtr<IClassFactory> cf;
    EXPECT_EQ(CoGetClassObject(kClsid, CLSCTX_ALL, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&cf)),
              S_OK);
    cf = nullptr;

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.refs, 1u);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_ALL, IID_IDispatch, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRegisterClassObject(kClsid, nullptr, CLSCTX_ALL, 0, &cookie), E_INVALIDARG);
    CoUninitialize();
}

TEST(ComClassTable, LaterRegistrationWinsUntilRevoked) {
    TestFactory first;
    TestFactory second;
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(CoRegisterClassObject(kClsid, &first, CLSCTX_ALL, REGCLS_MULTIPLEUSE, &c1), S_OK);
    ASSERT_EQ(CoRegisterClassObject(kClsid, &second, CLSCTX_ALL, REGCLS_MULTIPLEUSE, &c2), S_OK);
    EXPECT_NE(c1, c2);
    CComPtr<IDispatch> d;
    ASSERT_EQ(d.CoCreateInstance(kClsid), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(d), &second.object);
    CoRevokeClassObject(c2);
    ASSERT_EQ(d.CoCreateInstance(kClsid), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(d), &first.object);
    d = nullptr;
    CoRevokeClassObject(c1);
}

TEST(ComGuidText, FormatsUpperCaseAndReadsEitherCase) {
    OLECHAR buf[39];
    EXPECT_EQ(StringFromGUID2(kClsid, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{FA2CC64F-2B24-4790-8245-A95DAADBD908}");
    EXPECT_EQ(StringFromGUID2(kClsid, buf, 38), 0);
    CLSID back = {};
    EXPECT_EQ(CLSIDFromString(u"{fa2cc64f-2b24-4790-8245-a95daadbd908}", &back), S_OK);
    EXPECT_TRUE(back == kClsid);
    EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
    EXPECT_TRUE(back == kClsid);
    const char16_t* bad[] = {u"",
                             u"FA2CC64F-2B24-4790-8245-A95DAADBD908",
                             u"{FA2CC64F-2B24-4790-8245-A95DAADBD908",
                             u"{FA2CC64F-2B24-4790-8245-A95DAADBD908}x",
                             u"{FA2CC64F-2B24-4790-8245+A95DAADBD908}",
                             u"{FA2CC64G-2B24-4790-8245-A95DAADBD908}"};
    for (const char16_t* s : bad) {
        EXPECT_EQ(CLSIDFromString(s, &back), CO_E_CLASSSTRING);
        EXPECT_TRUE(back == IID_NULL);
    }
    EXPECT_EQ(CLSIDFromString(nullptr, &back), CO_E_CLASSSTRING);
    IID iid;
    EXPECT_EQ(IIDFromString(u"{00020400-0000-0000-C000-000000000046}", &iid), S_OK);
    EXPECT_TRUE(iid == IID_IDispatch);
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(IID_IUnknown, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{00000000-0000-0000-C000-000000000046}");
    CoTaskMemFree(text);
}
