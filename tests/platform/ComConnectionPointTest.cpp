#include "ComTestObjects.h"
#include "platform/com/ConnectionPoint.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const IID kEventsIid = {
    0x434943E8, 0x15EE, 0x4E15, {0xBA, 0xA4, 0xC7, 0xF9, 0xE5, 0x99, 0x61, 0x2B}};

// An owner with one connection point, as an event source builds it.
class Source : public IConnectionPointContainer {
public:
    Source() : point(this, kEventsIid) {}
    virtual ~Source() = default;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IConnectionPointContainer) {
            *ppv = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        IConnectionPoint* points[] = {&point};
        return EnumConnectionPointsOf(points, ppEnum);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        IConnectionPoint* points[] = {&point};
        return FindConnectionPointIn(points, riid, ppCP);
    }

    ULONG refs = 1;
    CConnectionPoint point;
};

// A sink that unadvises a cookie of the same point when it is called.
class UnadvisingSink : public CountedDispatch {
public:
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* ei, UINT* argErr) override {
        if (point != nullptr)
            point->Unadvise(cookie);
        return CountedDispatch::Invoke(id, riid, lcid, flags, params, result, ei, argErr);
    }
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
};

} // namespace

TEST(ComConnectionPoint, AdviseUnadviseAndRaiseInOrder) {
    Source source;
    CComPtr<IConnectionPoint> cp;
    ASSERT_EQ(source.FindConnectionPoint(kEventsIid, &cp), S_OK);
    EXPECT_EQ(source.refs, 2u); // the point keeps its owner alive
    EXPECT_EQ(source.FindConnectionPoint(IID_IDispatch, &cp), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(source.FindConnectionPoint(kEventsIid, &cp), S_OK);

    CountedDispatch a, b;
    b.hasExtraIid = true;
    b.extraIid = kEventsIid;
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(cp->Advise(&a, &ca), S_OK); // answers IDispatch only
    ASSERT_EQ(cp->Advise(&b, &cb), S_OK); // answers the event interface
    EXPECT_EQ(ca, 1u);
    EXPECT_EQ(cb, 2u);
    EXPECT_EQ(a.refs, 2u);

    PlainUnknown plain;
    DWORD cp3 = 99;
    EXPECT_EQ(cp->Advise(&plain, &cp3), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cp3, 0u);
    EXPECT_EQ(plain.refs, 1u);

    std::vector<CComPtr<IDispatch>> sinks = source.point.DispatchSinks();
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_EQ(static_cast<IDispatch*>(sinks[0]), &a);
    EXPECT_EQ(static_cast<IDispatch*>(sinks[1]), &b);
    sinks.clear();

    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 5;
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    EXPECT_EQ(source.point.InvokeAll(3, &params), S_OK);
    EXPECT_EQ(a.invoked, std::vector<DISPID>{3});
    EXPECT_EQ(b.invoked, std::vector<DISPID>{3});
    EXPECT_EQ(b.lastArgCount, 1u);

    EXPECT_EQ(cp->Unadvise(ca), S_OK);
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(cp->Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cp->Unadvise(12345), CONNECT_E_NOCONNECTION);
    DWORD cc = 0;
    ASSERT_EQ(cp->Advise(&a, &cc), S_OK);
    EXPECT_EQ(cc, 3u); // cookies are not reused

    IID iid;
    EXPECT_EQ(cp->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(iid == kEventsIid);
    CComPtr<IConnectionPointContainer> back;
    EXPECT_EQ(cp->GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(static_cast<IConnectionPointContainer*>(back), &source);
    back = nullptr;
    cp = nullptr;
    source.point.UnadviseAll();
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(source.refs, 1u);
}

TEST(ComConnectionPoint, EnumeratesConnectionsAsASnapshot) {
    CountedDispatch a, b; // outlive the source, which releases them at its end
    Source source;
    DWORD ca = 0, cb = 0;
    source.point.Advise(&a, &ca);
    source.point.Advise(&b, &cb);
    CComPtr<IEnumConnections> e;
    ASSERT_EQ(source.point.EnumConnections(&e), S_OK);
    source.point.Unadvise(ca); // the enumerator keeps its own references
    CONNECTDATA cd[3] = {};
    ULONG got = 0;
    EXPECT_EQ(e->Next(3, cd, &got), S_FALSE);
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(cd[0].pUnk, static_cast<IUnknown*>(&a));
    EXPECT_EQ(cd[0].dwCookie, 1u);
    EXPECT_EQ(cd[1].dwCookie, 2u);
    cd[0].pUnk->Release();
    cd[1].pUnk->Release();
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    CComPtr<IEnumConnections> clone;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ASSERT_EQ(clone->Next(1, cd, nullptr), S_OK);
    EXPECT_EQ(cd[0].dwCookie, 2u);
    cd[0].pUnk->Release();
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(2, cd, nullptr), E_POINTER);
    e = nullptr;
    clone = nullptr;
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 2u);

    CComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(source.EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* p = nullptr;
    ASSERT_EQ(points->Next(1, &p, nullptr), S_OK);
    EXPECT_EQ(p, static_cast<IConnectionPoint*>(&source.point));
    p->Release();
    EXPECT_EQ(points->Next(1, &p, nullptr), S_FALSE);
    points = nullptr;
    EXPECT_EQ(source.refs, 1u);
}

TEST(ComConnectionPoint, ASinkThatUnadvisesDuringAnEventDoesNotDisturbIt) {
    Source source;
    UnadvisingSink first;
    CountedDispatch second;
    DWORD c1 = 0, c2 = 0;
    source.point.Advise(&first, &c1);
    source.point.Advise(&second, &c2);
    first.point = &source.point;
    first.cookie = c2; // removes the next sink while the event is under way
    EXPECT_EQ(source.point.InvokeAll(1, nullptr), S_OK);
    EXPECT_EQ(second.invoked.size(), 1u); // called from the snapshot
    EXPECT_EQ(source.point.Count(), 1u);
    EXPECT_EQ(second.refs, 1u);
    source.point.UnadviseAll();
}
