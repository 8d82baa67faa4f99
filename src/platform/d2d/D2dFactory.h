// The Direct2D factory: maker of path geometries, stroke styles and device-context targets.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"
#include "platform/sys/Module.h"

class D2dFactory final : public D2dObject<ID2D1Factory> {
public:
    static D2dFactory* Create();

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    HRESULT CreatePathGeometry(ID2D1PathGeometry** pathGeometry) override;
    HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* strokeStyleProperties,
                              const FLOAT* dashes, UINT32 dashesCount,
                              ID2D1StrokeStyle** strokeStyle) override;
    HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                 ID2D1DCRenderTarget** dcRenderTarget) override;

private:
    D2dFactory() = default;
};

// What D2D1.DLL exports, by name: "D2D1CreateFactory", or null.
FARPROC D2D1ModuleProc(const char* procName);
