// The Direct2D factory as the engine obtains it (loading "D2D1.DLL"), the properties of a render
// target over a GDI bitmap and of the engine's stroke styles, for the tests and benchmarks that
// draw through Direct2D.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/sys/Module.h"
#include "vellmark/CComPtr.h"

inline D2D1_RENDER_TARGET_PROPERTIES GdiTargetProperties() {
    return {D2D1_RENDER_TARGET_TYPE_DEFAULT,
            {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
            0.0f,
            0.0f,
            D2D1_RENDER_TARGET_USAGE_NONE,
            D2D1_FEATURE_LEVEL_DEFAULT};
}

// A stroke style as the engine makes its five: round caps and joins, miter limit 10.
inline D2D1_STROKE_STYLE_PROPERTIES RoundStrokeProperties(D2D1_DASH_STYLE dash) {
    return {D2D1_CAP_STYLE_ROUND,
            D2D1_CAP_STYLE_ROUND,
            D2D1_CAP_STYLE_ROUND,
            D2D1_LINE_JOIN_ROUND,
            10.0f,
            dash,
            0.0f};
}

// A single-threaded factory through the library's entry point; null when it cannot be had.
inline CComPtr<ID2D1Factory> LoadD2DFactory() {
    CComPtr<ID2D1Factory> factory;
    HMODULE module = LoadLibraryW(u"D2D1.DLL");
    if (module == nullptr) {
        return factory;
    }
    auto create = reinterpret_cast<PFN_D2D1CreateFactory>(
        reinterpret_cast<void*>(GetProcAddress(module, "D2D1CreateFactory")));
    void* made = nullptr;
    if (create != nullptr &&
        SUCCEEDED(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &made))) {
        factory.Attach(static_cast<ID2D1Factory*>(made));
    }
    FreeLibrary(module); // the factory lives on its own reference
    return factory;
}
