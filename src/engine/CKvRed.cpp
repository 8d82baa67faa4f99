#include "engine/CKvRed.h"

#include "engine/CKvRedGuarded.h"
#include "engine/InterfaceGuard.h"
#include "engine/KvRedDispatcher.h"
#include "engine/Module.h"
#include "engine/Resources.h"
#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"
#include "platform/sys/SystemMetrics.h"
#include "render/CRedDib.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kSysColorBtnFace = 15;
constexpr int kSysColorMenuText = 7;
constexpr int kSysColorBtnHighlight = 20;
constexpr int kSysColor3dDkShadow = 21;

// Positions in EngineState::m_Bitmaps of the resources, in the order they are loaded.
struct BitmapSlot {
    int resource;
    int slot;
};
constexpr BitmapSlot kBitmapSlots[] = {
    {201, EngineState::kBitmapText},  {212, EngineState::kBitmapNote},
    {235, EngineState::kBitmapGrip1}, {234, EngineState::kBitmapGrip2},
    {233, EngineState::kBitmapGrip3},
};

struct MonitorExtent {
    LONG width = 0;
    LONG height = 0;
};

BOOL CALLBACK GrowToMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    auto* extent = reinterpret_cast<MonitorExtent*>(data);
    extent->width = std::max(extent->width, rect->right - rect->left);
    extent->height = std::max(extent->height, rect->bottom - rect->top);
    return TRUE; // every monitor counts
}

// The largest width and, independently, the largest height of all monitors; the primary
// screen when the monitors cannot be enumerated.
MonitorExtent GetLargestMonitorSize() {
    MonitorExtent extent;
    if (!EnumDisplayMonitors(nullptr, nullptr, GrowToMonitor, reinterpret_cast<LPARAM>(&extent)))
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return extent;
}

} // namespace

HRESULT CKvRed::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    CKvRed* object = nullptr;
    // The class factory is an entry point too: nothing thrown while the object is made leaves it.
    const HRESULT made = GuardEntryPoint([&] {
        object = new CKvRedGuarded(outer);
        return S_OK;
    });
    if (FAILED(made))
        return made;
    // Hold the object while it is asked for the interface, so a refusal frees it.
    object->m_inner.AddRef();
    HRESULT hr = object->m_inner.QueryInterface(riid, ppv);
    object->m_inner.Release();
    return hr;
}

CKvRed::CKvRed(IUnknown* outer)
    : m_pOuter(outer ? outer : &m_inner),
      m_events(std::make_unique<KvRedEvents>(static_cast<IConnectionPointContainer*>(this))) {
    ModuleLock();
    try {
        Construct();
    } catch (...) {
        // A constructor that throws runs no destructor: what was made so far goes here.
        Destroy();
        ModuleUnlock();
        throw;
    }
}

CKvRed::~CKvRed() {
    Destroy();
    ModuleUnlock();
}

void CKvRed::Construct() {
    EngineState& s = m_State;
    s.m_pControl = this;
    s.m_pEvents = m_events.get();
    s.m_LastError = 0;

    s.m_SysColorFace = GetSysColor(kSysColorBtnFace);
    s.m_SysColorMenuText = GetSysColor(kSysColorMenuText);
    s.m_SysColorHighlight = GetSysColor(kSysColorBtnHighlight);
    s.m_SysColorDarkShadow = GetSysColor(kSysColor3dDkShadow);

    MonitorExtent screen = GetLargestMonitorSize();
    s.m_ScreenWidth = screen.width;
    s.m_ScreenHeight = screen.height;

    RegisterEngineBitmaps();
    for (const BitmapSlot& b : kBitmapSlots)
        s.m_Bitmaps[b.slot] = LoadBitmapW(GetCurrentModuleHandle(), MAKEINTRESOURCEW(b.resource));

    // A screen-sized scratch surface; without memory for it the pointer stays null.
    auto* dib = new (std::nothrow) CRedDib(s.m_ScreenWidth, s.m_ScreenHeight, 32);
    if (dib && !dib->m_hBitmap) {
        delete dib;
        dib = nullptr;
    }
    s.m_pScreenDib = dib;

    s.m_hMemDC = CreateCompatibleDC(nullptr);
    s.m_ClipboardFormat = RegisterClipboardFormatW(u"Vantrell XML Markup");
}

void CKvRed::Destroy() {
    EngineState& s = m_State;
    DestroyFiles();

    delete s.m_pScreenDib;
    s.m_pScreenDib = nullptr;
    for (HBITMAP& bitmap : s.m_Bitmaps) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
    }
    if (s.m_hOrgBitmap && s.m_hMemDC)
        SelectObject(s.m_hMemDC, s.m_hOrgBitmap);
    if (s.m_hSharedDib)
        DeleteObject(s.m_hSharedDib);
    s.m_hSharedDib = nullptr;

    ReleaseStrokeStyles();
    if (s.m_hMemDC)
        DeleteDC(s.m_hMemDC);
    s.m_hMemDC = nullptr;
    ReleaseDirect2D();

    s.m_pEvents = nullptr;
    m_events.reset(); // the connection point releases its sinks
}

// IUnknown ------------------------------------------------------------------------------------

HRESULT CKvRed::QueryInterface(REFIID riid, void** ppv) {
    return m_pOuter->QueryInterface(riid, ppv);
}
ULONG CKvRed::AddRef() {
    return m_pOuter->AddRef();
}
ULONG CKvRed::Release() {
    return m_pOuter->Release();
}

HRESULT CKvRed::InnerUnknown::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown)
        *ppv = static_cast<IUnknown*>(this);
    else if (riid == IID_IKvRed || riid == IID_IDispatch)
        *ppv = static_cast<IKvRed*>(self);
    else if (riid == IID_IConnectionPointContainer)
        *ppv = static_cast<IConnectionPointContainer*>(self);
    else
        return E_NOINTERFACE;
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

ULONG CKvRed::InnerUnknown::AddRef() {
    return ++self->m_refs;
}

ULONG CKvRed::InnerUnknown::Release() {
    ULONG left = --self->m_refs;
    if (left == 0)
        delete self;
    return left;
}

// IDispatch -----------------------------------------------------------------------------------

HRESULT CKvRed::GetTypeInfoCount(UINT* pctinfo) {
    return KvRedDispatcher::GetTypeInfoCount(pctinfo);
}

HRESULT CKvRed::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
    return KvRedDispatcher::GetTypeInfo(iTInfo, lcid, ppTInfo);
}

HRESULT CKvRed::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                              DISPID* rgDispId) {
    return KvRedDispatcher::GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
}

HRESULT CKvRed::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                       DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                       UINT* puArgErr) {
    return KvRedDispatcher::Invoke(this, dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult,
                                   pExcepInfo, puArgErr);
}

// IConnectionPointContainer -------------------------------------------------------------------

HRESULT CKvRed::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_events->EnumConnectionPoints(ppEnum);
}

HRESULT CKvRed::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_events->FindConnectionPoint(riid, ppCP);
}
