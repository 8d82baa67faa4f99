// Direct2D and DirectWrite interfaces as the engine sees them. The engine reaches Direct2D only
// through "D2D1.DLL" loaded at run time (LoadLibraryW), as on a machine that may lack it.
#pragma once

#include "vellmark/ComTypes.h"

enum D2D1_FACTORY_TYPE : uint32_t {
    D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
    D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

struct D2D1_FACTORY_OPTIONS {
    uint32_t debugLevel;
};

extern const IID IID_ID2D1Factory;

struct ID2D1Resource : IUnknown {};
struct ID2D1StrokeStyle : ID2D1Resource {};
struct ID2D1RenderTarget : ID2D1Resource {};
struct ID2D1DCRenderTarget : ID2D1RenderTarget {};
struct ID2D1Factory : IUnknown {};
struct IDWriteFactory : IUnknown {};

// The entry point "D2D1CreateFactory" of the loaded library.
typedef HRESULT(WINAPI* PFN_D2D1CreateFactory)(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                                               const D2D1_FACTORY_OPTIONS* pFactoryOptions,
                                               void** ppIFactory);
