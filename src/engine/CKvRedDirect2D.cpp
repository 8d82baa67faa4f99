// The engine's Direct2D resources: made on the first OnDraw with Direct2D enabled, kept until
// the object is destroyed.
#include "engine/CKvRed.h"

#include "platform/d2d/D2D1.h"
#include "platform/d2d/DWriteText.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"

namespace {
template <class T> void ReleaseAndClear(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// The outlines of the line styles: round caps and joins, miter limit 10, in the slot order solid,
// dot, dash, dash-dot, dash-dot-dot. A style that cannot be made stays null (lines draw solid).
void CreateStrokeStyles(EngineState& s) {
    static constexpr D2D1_DASH_STYLE kSlots[EngineState::kStrokeStyleCount] = {
        D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DOT, D2D1_DASH_STYLE_DASH, D2D1_DASH_STYLE_DASH_DOT,
        D2D1_DASH_STYLE_DASH_DOT_DOT};
    for (int i = 0; i < EngineState::kStrokeStyleCount; ++i) {
        D2D1_STROKE_STYLE_PROPERTIES properties{};
        properties.startCap = D2D1_CAP_STYLE_ROUND;
        properties.endCap = D2D1_CAP_STYLE_ROUND;
        properties.dashCap = D2D1_CAP_STYLE_ROUND;
        properties.lineJoin = D2D1_LINE_JOIN_ROUND;
        properties.miterLimit = 10.0f;
        properties.dashStyle = kSlots[i];
        properties.dashOffset = 0.0f;
        ReleaseAndClear(s.m_pStrokeStyles[i]);
        s.m_pD2DFactory->CreateStrokeStyle(&properties, nullptr, 0, &s.m_pStrokeStyles[i]);
    }
}

ID2D1DCRenderTarget* CreateDcTarget(ID2D1Factory* factory) {
    D2D1_RENDER_TARGET_PROPERTIES properties{};
    properties.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE};
    properties.dpiX = 0.0f;
    properties.dpiY = 0.0f;
    properties.usage = D2D1_RENDER_TARGET_USAGE_NONE;
    properties.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
    ID2D1DCRenderTarget* target = nullptr;
    if (FAILED(factory->CreateDCRenderTarget(&properties, &target)))
        return nullptr;
    return target;
}

void CreateWriteFactory(EngineState& s) {
    InstallDWriteTextServices();
    IUnknown* factory = nullptr;
    if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &factory)))
        s.m_pDWriteFactory = static_cast<IDWriteFactory*>(factory);
}
} // namespace

ID2D1Factory* CKvRed::GetD2DFactory() {
    EngineState& s = m_State;
    if (s.m_pD2DFactory)
        return s.m_pD2DFactory;
    if (!s.m_hD2D1) {
        s.m_hD2D1 = LoadLibraryW(u"D2D1.DLL");
        if (!s.m_hD2D1)
            return nullptr;
    }
    FARPROC proc = GetProcAddress(s.m_hD2D1, "D2D1CreateFactory");
    auto create = reinterpret_cast<PFN_D2D1CreateFactory>(reinterpret_cast<void*>(proc));
    if (!create) {
        FreeLibrary(s.m_hD2D1);
        s.m_hD2D1 = nullptr;
        return nullptr;
    }
    void* factory = nullptr;
    if (FAILED(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &factory)) ||
        !factory)
        return nullptr;
    s.m_pD2DFactory = static_cast<ID2D1Factory*>(factory);
    CreateStrokeStyles(s);
    ReleaseAndClear(s.m_pDWriteFactory);
    CreateWriteFactory(s);
    return s.m_pD2DFactory;
}

// The memory context keeps its target and its binding while it holds the same bitmap at the same
// size; a host context is bound again at every repaint, as it may be another context each time.
ID2D1RenderTarget* CKvRed::BindRenderTarget(HDC hdc) {
    EngineState& s = m_State;
    if (!s.m_EnableDirect2D || hdc == nullptr)
        return nullptr;
    ID2D1Factory* factory = GetD2DFactory();
    if (factory == nullptr)
        return nullptr;
    const RECT area{0, 0, s.m_ScreenWidth, s.m_ScreenHeight};
    if (hdc != s.m_hMemDC) {
        if (s.m_pHostDCTarget == nullptr)
            s.m_pHostDCTarget = CreateDcTarget(factory);
        if (s.m_pHostDCTarget == nullptr || FAILED(s.m_pHostDCTarget->BindDC(hdc, &area)))
            return nullptr;
        return s.m_pHostDCTarget;
    }
    if (s.m_pMemDCTarget == nullptr) {
        s.m_pMemDCTarget = CreateDcTarget(factory);
        s.m_MemDCTargetBitmap = nullptr;
    }
    if (s.m_pMemDCTarget == nullptr)
        return nullptr;
    const HBITMAP held = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
    const bool stale = s.m_MemDCTargetBitmap == nullptr || s.m_MemDCTargetBitmap != held ||
                       s.m_MemDCTargetWidth != s.m_ScreenWidth ||
                       s.m_MemDCTargetHeight != s.m_ScreenHeight;
    if (stale) {
        s.m_MemDCTargetBitmap = nullptr;
        if (FAILED(s.m_pMemDCTarget->BindDC(hdc, &area)))
            return nullptr;
        s.m_MemDCTargetBitmap = held;
        s.m_MemDCTargetWidth = s.m_ScreenWidth;
        s.m_MemDCTargetHeight = s.m_ScreenHeight;
    }
    return s.m_pMemDCTarget;
}

void CKvRed::ReleaseStrokeStyles() {
    for (ID2D1StrokeStyle*& style : m_State.m_pStrokeStyles)
        ReleaseAndClear(style);
}

void CKvRed::ReleaseDirect2D() {
    EngineState& s = m_State;
    ReleaseAndClear(s.m_pMemDCTarget);
    s.m_MemDCTargetBitmap = nullptr;
    ReleaseAndClear(s.m_pHostDCTarget);
    s.m_pRenderTarget = nullptr; // one of the two above, not a reference of its own
    ReleaseAndClear(s.m_pDWriteFactory);
    ReleaseAndClear(s.m_pD2DFactory);
    if (s.m_hD2D1)
        FreeLibrary(s.m_hD2D1);
    s.m_hD2D1 = nullptr;
}
