// The engine object as a host meets it: creation, interfaces, aggregation, dispatch by name,
// events, construction defaults and the module's unload rule.
#include "engine/CKvRed.h"
#include "engine/Module.h"
#include "platform/sys/SystemMetrics.h"
#include "support/FakeDispatch.h"
#include "vellmark/CComPtr.h"
#include "vellmark/KvRedIds.h"
#include "vellmark/OleAuto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writing straight into red.p hands the reference from CreateInstance to the smart pointer, so no
// extra AddRef is needed. A failed creation is only recorded by EXPECT_EQ and does not stop the
// test, so callers go on with whatever pointer came back.
CComPtr<IKvRed> MakeEngine() {
    CComPtr<IKvRed> red;
    EXPECT_EQ(S_OK, CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)));
    return red;
}

// The downcast is unchecked, so pass only pointers that came from CKvRed::CreateInstance. It gives
// the tests the engine's State() and Events(), which they use directly on the class.
CKvRed* Engine(IKvRed* red) {
    return static_cast<CKvRed*>(red);
}

// An outer object that aggregates KvRed and hands out its inner IUnknown's interfaces.
struct Outer final : IUnknown {
    // IID_IUnknown is answered here and not forwarded, because the aggregate must show the outer
    // object's identity. Other interfaces go to the inner object, and until inner is set they get
    // E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, because the test keeps this object on its stack and only
    // reads the count.
    ULONG Release() override { return --refs; }
    // Borrowed: the test holds the reference and releases it itself.
    IUnknown* inner = nullptr;
    ULONG refs = 1;
};

// Records the events a sink receives; may rename or refuse the file of FileOpen.
struct RecordingSink final : FakeDispatch<IDispatch> {
    // Sinks can share one log, and the name prefix tells them apart, so a single vector shows the
    // order of calls across sinks.
    RecordingSink(std::vector<std::string>* log, std::string name)
        : FakeDispatch(DIID__IKvRedEvents, FakeLifetime::Owner), log(log), name(std::move(name)) {}
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        log->push_back(name + ":" + std::to_string(id));
        if (id == 1 && p->cArgs == 2) { // FileOpen(name, goAhead): args in reverse order
            if (!rename.empty()) {
                // The name is an in/out BSTR, so the old string is freed before its replacement is
                // stored. The caller then owns the new one.
                SysFreeString(*p->rgvarg[1].pbstrVal);
                *p->rgvarg[1].pbstrVal = SysAllocString(rename.c_str());
            }
            // The flag is written only to refuse; otherwise the caller's value stays as it was.
            if (refuse)
                *p->rgvarg[0].plVal = 0;
        }
        return S_OK;
    }
    std::vector<std::string>* log;
    std::string name;
    // An empty string leaves the file name alone.
    std::u16string rename;
    bool refuse = false;
};

// Subscribes the sink and returns the cookie that Unadvise needs later. The connection point goes
// back through the last parameter, so the caller can end the subscription on the same point.
DWORD Connect(IKvRed* red, IDispatch* sink, CComPtr<IConnectionPoint>& point) {
    CComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(S_OK, red->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(&container.p)));
    EXPECT_EQ(S_OK, container->FindConnectionPoint(DIID__IKvRedEvents, &point));
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, point->Advise(sink, &cookie));
    return cookie;
}

} // namespace

TEST(KvRedObject, AnswersExactlyItsFourInterfaces) {
    CComPtr<IKvRed> red = MakeEngine();
    const IID* answered[] = {&IID_IUnknown, &IID_IKvRed, &IID_IDispatch,
                             &IID_IConnectionPointContainer};
    for (const IID* iid : answered) {
        IUnknown* p = nullptr;
        EXPECT_EQ(S_OK, red->QueryInterface(*iid, reinterpret_cast<void**>(&p)));
        ASSERT_NE(nullptr, p);
        p->Release();
    }
    const IID* refused[] = {&IID_IClassFactory, &IID_IStream, &IID_IConnectionPoint,
                            &DIID__IKvRedEvents};
    for (const IID* iid : refused) {
        // Starting from a non-null value proves that a refused query itself clears the pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, red->QueryInterface(*iid, &p));
        EXPECT_EQ(nullptr, p);
    }
    // Every interface leads to the same identity.
    CComPtr<IUnknown> a, b;
    // COM identity is compared through IUnknown only: pointers to other interfaces of one object
    // may differ, but a query for IUnknown must give the same address from each of them.
    red->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a.p));
    CComPtr<IConnectionPointContainer> cpc;
    red->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc.p));
    cpc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b.p));
    EXPECT_EQ(a.p, b.p);
}

TEST(KvRedObject, AggregationFollowsTheRules) {
    Outer outer;
    void* p = reinterpret_cast<void*>(1);
    // An aggregated object may be created only through IID_IUnknown, since the outer object needs
    // the inner's own, non-delegating IUnknown. Asking for IID_IKvRed must therefore fail and null
    // the output.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CKvRed::CreateInstance(&outer, IID_IKvRed, &p));
    EXPECT_EQ(nullptr, p);

    IUnknown* inner = nullptr;
    ASSERT_EQ(S_OK, CKvRed::CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)));
    outer.inner = inner;
    IKvRed* red = nullptr;
    // The reference behind red is already counted on the outer object when the baseline is read
    // below, so the later check sees just the one added by the identity query.
    ASSERT_EQ(S_OK, inner->QueryInterface(IID_IKvRed, reinterpret_cast<void**>(&red)));
    // References taken through the aggregated interface count on the outer object.
    ULONG before = outer.refs;
    IUnknown* identity = nullptr;
    red->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    EXPECT_EQ(before + 1, outer.refs);
    identity->Release();
    // red is released before inner because its Release is forwarded to the outer object. The inner
    // count then holds only the test's reference, and the last Release returns 0.
    red->Release();
    EXPECT_EQ(0u, inner->Release());
}

TEST(KvRedObject, InvokeByNameReachesTheEngineState) {
    CComPtr<IKvRed> red = MakeEngine();
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"monocolor")};
    DISPID id = 0;
    ASSERT_EQ(S_OK, red->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id));

    VARIANT arg;
    VariantInit(&arg);
    // The value is put as text, yet the state and the later get hold a number, so this also covers
    // the conversion from "65280" to 65280.
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"65280");
    // A property put must pass its new value as a named argument with this DISPID, hence one
    // argument and one name in the DISPPARAMS.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&arg, &named, 1, 1};
    EXPECT_EQ(S_OK,
              red->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
    // The caller still owns its arguments after Invoke, so the BSTR is freed here.
    VariantClear(&arg);
    EXPECT_EQ(65280u, Engine(red)->State().m_MonoColor);

    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(S_OK,
              red->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(65280, result.lVal);
}

TEST(KvRedObject, EventsReachEverySinkInOrderUntilUnadvise) {
    std::vector<std::string> log;
    // Declared before the engine so that both sinks are destroyed after it.
    RecordingSink first(&log, "a"), second(&log, "b");
    CComPtr<IKvRed> red = MakeEngine();
    CComPtr<IConnectionPoint> point;
    DWORD c1 = Connect(red, &first, point);
    DWORD c2 = Connect(red, &second, point);

    Engine(red)->Events().NewElement(0x10000001);
    Engine(red)->Events().PickElement(0x10000002);
    // Each event reaches both sinks in the order they were advised before the next event is fired:
    // 2 is NewElement and 5 is PickElement.
    EXPECT_EQ((std::vector<std::string>{"a:2", "b:2", "a:5", "b:5"}), log);

    log.clear();
    // The cookie removes only the first sink, so the next two events are logged by "b" alone.
    EXPECT_EQ(S_OK, point->Unadvise(c1));
    Engine(red)->Events().DeleteElement(1);
    Engine(red)->Events().ChangeElement(1);
    EXPECT_EQ((std::vector<std::string>{"b:3", "b:4"}), log);
    EXPECT_EQ(S_OK, point->Unadvise(c2));
    log.clear();
    Engine(red)->Events().NewElement(1);
    EXPECT_TRUE(log.empty());
}

TEST(KvRedObject, FileOpenSinkMayRenameOrRefuse) {
    // The sink outlives the engine, which lets go of it when it is destroyed.
    std::vector<std::string> log;
    RecordingSink sink(&log, "s");
    CComPtr<IKvRed> red = MakeEngine();
    sink.rename = u"/other/markup.xcm";
    CComPtr<IConnectionPoint> point;
    Connect(red, &sink, point);

    std::u16string file = u"/drawings/a.xcm";
    BOOL go = 1;
    // Both arguments are passed by reference and carry the sink's answer back. With refuse still
    // false, the name changes and go stays 1.
    Engine(red)->Events().FileOpen(file, go);
    EXPECT_EQ(u"/other/markup.xcm", file);
    EXPECT_EQ(1, go);

    sink.refuse = true;
    Engine(red)->Events().FileOpen(file, go);
    EXPECT_EQ(0, go);
}

TEST(KvRedObject, ScreenSizeTakesTheLargestWidthAndHeight) {
    // The second monitor is 3200 - 1920 = 1280 wide and 1440 high. The expected 1920 comes from
    // the first monitor and 1440 from the second, so the result matches neither monitor nor the
    // 3200 wide desktop. The layout is set before the engine is created.
    SetDisplayMonitors({{0, 0, 1920, 1080}, {1920, 0, 3200, 1440}});
    CComPtr<IKvRed> red = MakeEngine();
    EXPECT_EQ(1920, Engine(red)->State().m_ScreenWidth);
    EXPECT_EQ(1440, Engine(red)->State().m_ScreenHeight);
    // The monitor layout is shared beyond this test, so it is put back for those that follow.
    ResetDisplaySettings();
}

TEST(KvRedObject, ConstructionMakesTheDrawingResources) {
    CComPtr<IKvRed> red = MakeEngine();
    const EngineState& s = Engine(red)->State();
    EXPECT_EQ(Engine(red), s.m_pControl);
    EXPECT_EQ(0, s.m_LastError);
    for (HBITMAP bitmap : s.m_Bitmaps)
        EXPECT_NE(nullptr, bitmap);
    EXPECT_NE(nullptr, s.m_pScreenDib);
    EXPECT_NE(nullptr, s.m_hMemDC);
    // Registered clipboard formats are numbered from 0xC000 up, so a failed registration, which
    // gives 0, is caught too.
    EXPECT_GE(s.m_ClipboardFormat, 0xC000u);
    EXPECT_EQ(GetSysColor(15), s.m_SysColorFace);
    // Direct2D is made only on the first draw that asks for it.
    EXPECT_EQ(nullptr, s.m_pD2DFactory);
    EXPECT_EQ(nullptr, s.m_hD2D1);
}

TEST(KvRedModule, CanUnloadOnlyWhenNoObjectLives) {
    // The count covers the whole module, so an object left alive by an earlier test would fail
    // here, before the S_FALSE checks could mislead.
    ASSERT_EQ(S_OK, ModuleCanUnloadNow());
    {
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, ModuleGetClassObject(CLSID_KvRed, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory.p)));
        EXPECT_EQ(S_FALSE, ModuleCanUnloadNow());
        CComPtr<IKvRed> red;
        ASSERT_EQ(S_OK,
                  factory->CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)));
        // With the factory gone, the next S_FALSE can come only from the engine object. Leaving
        // the block then releases that as well.
        factory.Release();
        EXPECT_EQ(S_FALSE, ModuleCanUnloadNow());
    }
    EXPECT_EQ(S_OK, ModuleCanUnloadNow());

    void* p = nullptr;
    // An interface ID stands in for an unknown class here, so the refusal is about the class and
    // not the requested interface.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              ModuleGetClassObject(IID_IDispatch, IID_IClassFactory, &p));
}
