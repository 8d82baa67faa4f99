// The automation object behind the creatable class KvRed: the table of open pages with the active
// index, the engine state, and the connection point that raises _IKvRedEvents to the host's sinks.
// The IKvRed members are defined by topic in the KvRed*.cpp files of this folder; a host reaches
// them through CKvRedGuarded, which runs each inside the interface guard.
#pragma once

#include "engine/KvRedEvents.h"
#include "engine/KvRedMembers.h"
#include "shared/EngineState.h"
#include "vellmark/IKvRed.h"

#include <memory>

class CRedElement;
class CRedUser;

class CKvRed : public IKvRed, public IConnectionPointContainer {
public:
    // Makes one object, aggregated when outer is given (riid must then be IID_IUnknown).
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    CKvRed(const CKvRed&) = delete;
    CKvRed& operator=(const CKvRed&) = delete;

    // IUnknown: delegates to the outer object when aggregated.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch, driven by the dispatch table (there is no type library to ask).
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    // IConnectionPointContainer: one connection point, _IKvRedEvents.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // IKvRed: every member of the interface, declared from the one member list.
#define KVRED_DECLARE_MEMBER(name, params, args) HRESULT name params override;
    KVRED_MEMBERS(KVRED_DECLARE_MEMBER)
#undef KVRED_DECLARE_MEMBER

    // Lookups of the interface members; each answers none rather than failing.
    CRedFile* GetActiveFile();
    CRedUser* GetCurrentUser();
    CRedElement* FindElement(DWORD handle);
    BOOL FindElementAndUser(DWORD handle, CRedElement** element, int* userIndex);
    CRedElement* FindUserElement(int userIndex, DWORD handle);
    BOOL HitTest(double x, double y, CRedElement** element, int* userIndex);
    void SelectFileDib(int fileIndex);
    ID2D1Factory* GetD2DFactory();
    // The Direct2D target of one repaint into hdc, bound to it, or null when Direct2D is off or
    // cannot be had (the repaint then draws with GDI).
    ID2D1RenderTarget* BindRenderTarget(HDC hdc);

    // Events, raised synchronously to every connected sink in the order they connected.
    KvRedEvents& Events() {
        return *m_events;
    }

    EngineState& State() {
        return m_State;
    }

protected:
    explicit CKvRed(IUnknown* outer);
    ~CKvRed() override;

private:
    // The object's own IUnknown, which an aggregating outer object holds.
    struct InnerUnknown final : IUnknown {
        explicit InnerUnknown(CKvRed* self) : self(self) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        CKvRed* self;
    };

    void Construct();
    void Destroy();
    // Deletes every open page with its authors and elements.
    void DestroyFiles();
    // The Direct2D objects go in two steps of the teardown: the stroke styles before the memory
    // device context, the render targets, factories and library after it.
    void ReleaseStrokeStyles();
    void ReleaseDirect2D();

    InnerUnknown m_inner{this};
    IUnknown* m_pOuter;
    ULONG m_refs = 0;
    std::unique_ptr<KvRedEvents> m_events;
    EngineState m_State;
};
