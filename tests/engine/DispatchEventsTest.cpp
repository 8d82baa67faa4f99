// Raising the events of _IKvRedEvents on a sink: dispatch ids, argument types and the
// by-reference arguments of FileOpen that the host may change.
#include "engine/KvRedEventsSink.h"
#include "vellmark/KvRedDispIds.h"
#include "vellmark/OleAuto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SinkCall {
    DISPID id;
    WORD flags;
    std::vector<VARTYPE> types; // in DISPPARAMS order
    LONG handle;
};

// A host's sink: records each event; on FileOpen it renames the file and refuses it.
class RecordingSink : public IDispatch {
public:
    std::vector<SinkCall> calls;
    std::u16string seenName;
    LONG seenGo = -1;
    bool refuse = false;

    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                   EXCEPINFO*, UINT*) override {
        EXPECT_EQ(riid, IID_NULL);
        SinkCall call{id, flags, {}, 0};
        for (UINT i = 0; i < params->cArgs; ++i)
            call.types.push_back(params->rgvarg[i].vt);
        EXPECT_EQ(params->cNamedArgs, 0u);
        if (id == KvRedEventsDispId::FileOpen && params->cArgs == 2) {
            BSTR* name = params->rgvarg[1].pbstrVal;
            LONG* go = params->rgvarg[0].plVal;
            seenName = *name != nullptr ? *name : u"";
            seenGo = *go;
            if (refuse) {
                SysFreeString(*name);
                *name = SysAllocString(u"D:\\plans\\other.XCM");
                *go = 0;
            }
        } else if (params->cArgs == 1) {
            call.handle = params->rgvarg[0].lVal;
        }
        calls.push_back(call);
        return S_OK;
    }
};

TEST(DispatchEventsTest, FileOpenPassesNameAndFlagByReference) {
    RecordingSink sink;
    BSTR name = SysAllocString(u"D:\\plans\\hall.XCM");
    LONG go = 1;
    EXPECT_EQ(RaiseFileOpen(&sink, &name, &go), S_OK);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].id, 1);
    EXPECT_EQ(sink.calls[0].flags, DISPATCH_METHOD);
    EXPECT_EQ(sink.calls[0].types, (std::vector<VARTYPE>{VT_BYREF | VT_I4, VT_BYREF | VT_BSTR}));
    EXPECT_EQ(sink.seenName, u"D:\\plans\\hall.XCM");
    EXPECT_EQ(sink.seenGo, 1);
    EXPECT_EQ(std::u16string(name), u"D:\\plans\\hall.XCM");

    sink.refuse = true;
    EXPECT_EQ(RaiseFileOpen(&sink, &name, &go), S_OK);
    EXPECT_EQ(std::u16string(name), u"D:\\plans\\other.XCM");
    EXPECT_EQ(go, 0);
    SysFreeString(name);
}

TEST(DispatchEventsTest, ElementEventsCarryTheHandle) {
    struct Case {
        HRESULT (*raise)(IDispatch*, LONG);
        DISPID id;
    };
    const Case cases[] = {
        {RaiseNewElement, 2},
        {RaiseDeleteElement, 3},
        {RaiseChangeElement, 4},
        {RaisePickElement, 5},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(c.raise(&sink, 0x10000007), S_OK);
        ASSERT_EQ(sink.calls.size(), 1u);
        EXPECT_EQ(sink.calls[0].id, c.id);
        EXPECT_EQ(sink.calls[0].types, std::vector<VARTYPE>{VT_I4});
        EXPECT_EQ(sink.calls[0].handle, 0x10000007);
    }
}

TEST(DispatchEventsTest, NullArgumentsAreRefused) {
    RecordingSink sink;
    BSTR name = nullptr;
    LONG go = 1;
    EXPECT_EQ(RaiseFileOpen(nullptr, &name, &go), E_POINTER);
    EXPECT_EQ(RaiseFileOpen(&sink, nullptr, &go), E_POINTER);
    EXPECT_EQ(RaiseFileOpen(&sink, &name, nullptr), E_POINTER);
    EXPECT_EQ(RaisePickElement(nullptr, 1), E_POINTER);
    EXPECT_TRUE(sink.calls.empty());
    // An empty name is passed on as it is.
    EXPECT_EQ(RaiseFileOpen(&sink, &name, &go), S_OK);
    EXPECT_EQ(sink.seenName, u"");
}

} // namespace
