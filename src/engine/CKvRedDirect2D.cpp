// The engine's Direct2D resources: made on the first OnDraw with Direct2D enabled, kept until
// the object is destroyed.
#include "engine/CKvRed.h"

#include "platform/d2d/D2D1.h"
#include "platform/sys/Module.h"

namespace {
template <class T> void ReleaseAndClear(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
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
    return s.m_pD2DFactory;
}

void CKvRed::ReleaseStrokeStyles() {
    for (ID2D1StrokeStyle*& style : m_State.m_pStrokeStyles)
        ReleaseAndClear(style);
}

void CKvRed::ReleaseDirect2D() {
    EngineState& s = m_State;
    ReleaseAndClear(s.m_pMemDCTarget);
    ReleaseAndClear(s.m_pHostDCTarget);
    s.m_pRenderTarget = nullptr; // one of the two above, not a reference of its own
    ReleaseAndClear(s.m_pDWriteFactory);
    ReleaseAndClear(s.m_pD2DFactory);
    if (s.m_hD2D1)
        FreeLibrary(s.m_hD2D1);
    s.m_hD2D1 = nullptr;
}
