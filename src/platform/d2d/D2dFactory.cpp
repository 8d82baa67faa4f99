#include "platform/d2d/D2dFactory.h"

#include <cstring>
#include <new>

#include "platform/d2d/D2dDcRenderTarget.h"
#include "platform/d2d/D2dPathGeometry.h"
#include "platform/d2d/D2dStrokeStyle.h"

namespace {

HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                                 const D2D1_FACTORY_OPTIONS* pFactoryOptions, void** ppIFactory) {
    if (ppIFactory == nullptr) {
        return E_POINTER;
    }
    *ppIFactory = nullptr;
    if (factoryType > D2D1_FACTORY_TYPE_MULTI_THREADED ||
        (pFactoryOptions != nullptr &&
         pFactoryOptions->debugLevel > D2D1_DEBUG_LEVEL_INFORMATION)) {
        return E_INVALIDARG;
    }
    if (riid != IID_ID2D1Factory && riid != IID_IUnknown) {
        return E_NOINTERFACE;
    }
    D2dFactory* factory = D2dFactory::Create();
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    *ppIFactory = static_cast<ID2D1Factory*>(factory);
    return S_OK;
}

} // namespace

FARPROC D2D1ModuleProc(const char* procName) {
    if (procName != nullptr && std::strcmp(procName, "D2D1CreateFactory") == 0) {
        // Callers cast the address back to PFN_D2D1CreateFactory before they call it.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&D2D1CreateFactory));
    }
    return nullptr;
}

// Direct2D answers LoadLibraryW("D2D1.DLL") from the program's start on; a test may withdraw it
// to play a machine without it. The build keeps this object in every program that links the
// platform (the linker is told vellmark_d2d1_module is needed).
extern "C" const bool vellmark_d2d1_module =
    (RegisterBuiltinModule(u"D2D1.DLL", &D2D1ModuleProc), true);

D2dFactory* D2dFactory::Create() {
    return new (std::nothrow) D2dFactory();
}

HRESULT D2dFactory::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject, {&IID_ID2D1Factory});
}

HRESULT D2dFactory::CreatePathGeometry(ID2D1PathGeometry** pathGeometry) {
    if (pathGeometry == nullptr) {
        return E_POINTER;
    }
    *pathGeometry = D2dPathGeometry::Create();
    return *pathGeometry != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT D2dFactory::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* strokeStyleProperties,
                                      const FLOAT* dashes, UINT32 dashesCount,
                                      ID2D1StrokeStyle** strokeStyle) {
    if (strokeStyle == nullptr) {
        return E_POINTER;
    }
    *strokeStyle = nullptr;
    if (strokeStyleProperties == nullptr) {
        return E_INVALIDARG;
    }
    *strokeStyle = D2dStrokeStyle::Create(*strokeStyleProperties, dashes, dashesCount);
    return *strokeStyle != nullptr ? S_OK : E_INVALIDARG;
}

HRESULT
D2dFactory::CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                 ID2D1DCRenderTarget** dcRenderTarget) {
    if (dcRenderTarget == nullptr) {
        return E_POINTER;
    }
    *dcRenderTarget = nullptr;
    if (renderTargetProperties == nullptr) {
        return E_INVALIDARG;
    }
    D2dDcRenderTarget* target = nullptr;
    const HRESULT hr = D2dDcRenderTarget::Create(*renderTargetProperties, &target);
    *dcRenderTarget = target;
    return hr;
}
