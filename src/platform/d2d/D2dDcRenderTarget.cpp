#include "platform/d2d/D2dDcRenderTarget.h"

#include <cmath>
#include <new>

#include "platform/d2d/D2dPathGeometry.h"
#include "platform/d2d/D2dRaster.h"
#include "platform/d2d/D2dSolidColorBrush.h"
#include "platform/d2d/D2dStrokeStyle.h"
#include "platform/d2d/DWriteTextServices.h"
#include "platform/gdi/GdiDc.h"

namespace {

bool WorksWithGdi(const D2D1_PIXEL_FORMAT& format) {
    return format.format == DXGI_FORMAT_B8G8R8A8_UNORM &&
           (format.alphaMode == D2D1_ALPHA_MODE_IGNORE ||
            format.alphaMode == D2D1_ALPHA_MODE_PREMULTIPLIED);
}

} // namespace

HRESULT D2dDcRenderTarget::Create(const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                  D2dDcRenderTarget** target) {
    *target = nullptr;
    if (!WorksWithGdi(properties.pixelFormat)) {
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    }
    if (properties.type > D2D1_RENDER_TARGET_TYPE_HARDWARE || !(properties.dpiX >= 0.0f) ||
        !(properties.dpiY >= 0.0f) || !std::isfinite(properties.dpiX) ||
        !std::isfinite(properties.dpiY)) {
        return E_INVALIDARG;
    }
    *target = new (std::nothrow) D2dDcRenderTarget();
    if (*target == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Device-independent pixels are 1/96 inch.
    (*target)->m_ScaleX = properties.dpiX > 0.0f ? properties.dpiX / 96.0f : 1.0f;
    (*target)->m_ScaleY = properties.dpiY > 0.0f ? properties.dpiY / 96.0f : 1.0f;
    return S_OK;
}

HRESULT D2dDcRenderTarget::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject,
                  {&IID_ID2D1Resource, &IID_ID2D1RenderTarget, &IID_ID2D1DCRenderTarget});
}

void D2dDcRenderTarget::Fail(HRESULT hr) {
    if (SUCCEEDED(m_Error)) {
        m_Error = hr;
    }
}

bool D2dDcRenderTarget::Drawing() {
    if (!m_InDraw || !m_IsBound) {
        Fail(D2DERR_WRONG_STATE);
        return false;
    }
    return true;
}

const D2dSolidColorBrush* D2dDcRenderTarget::OwnBrush(ID2D1Brush* brush) {
    const auto* own = dynamic_cast<const D2dSolidColorBrush*>(brush);
    if (own == nullptr) {
        Fail(E_INVALIDARG);
    }
    return own;
}

HRESULT D2dDcRenderTarget::CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                                 const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                 ID2D1SolidColorBrush** solidColorBrush) {
    if (solidColorBrush == nullptr) {
        return E_POINTER;
    }
    *solidColorBrush = nullptr;
    if (color == nullptr) {
        return E_INVALIDARG;
    }
    D2dSolidColorBrush* brush = D2dSolidColorBrush::Create(
        *color, brushProperties != nullptr ? brushProperties->opacity : 1.0f);
    if (brush == nullptr) {
        return E_OUTOFMEMORY;
    }
    *solidColorBrush = brush;
    return S_OK;
}

void D2dDcRenderTarget::Fill(const D2dPath& path, ID2D1Brush* brush) {
    if (!Drawing()) {
        return;
    }
    const D2dSolidColorBrush* own = OwnBrush(brush);
    D2dCanvas canvas;
    if (own == nullptr || !OpenCanvas(m_hDC, m_Bound, canvas)) {
        return;
    }
    canvas.transform = DeviceTransform();
    PaintPath(canvas, path, nullptr, own->PixelColor(), own->EffectiveOpacity());
}

void D2dDcRenderTarget::Stroke(const D2dPath& path, ID2D1Brush* brush, FLOAT width,
                               ID2D1StrokeStyle* style) {
    if (!Drawing()) {
        return;
    }
    const D2dSolidColorBrush* own = OwnBrush(brush);
    const auto* ownStyle = dynamic_cast<const D2dStrokeStyle*>(style);
    if (style != nullptr && ownStyle == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    D2dCanvas canvas;
    if (own == nullptr || !OpenCanvas(m_hDC, m_Bound, canvas)) {
        return;
    }
    canvas.transform = DeviceTransform();
    const D2dStroke stroke{width, ownStyle};
    PaintPath(canvas, path, &stroke, own->PixelColor(), own->EffectiveOpacity());
}

void D2dDcRenderTarget::DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush,
                                 FLOAT strokeWidth, ID2D1StrokeStyle* strokeStyle) {
    Stroke(LinePath(point0, point1), brush, strokeWidth, strokeStyle);
}

void D2dDcRenderTarget::DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
                                      ID2D1StrokeStyle* strokeStyle) {
    if (rect == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    Stroke(RectanglePath(*rect), brush, strokeWidth, strokeStyle);
}

void D2dDcRenderTarget::FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) {
    if (rect == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    Fill(RectanglePath(*rect), brush);
}

void D2dDcRenderTarget::DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush,
                                    FLOAT strokeWidth, ID2D1StrokeStyle* strokeStyle) {
    if (ellipse == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    Stroke(EllipsePath(*ellipse), brush, strokeWidth, strokeStyle);
}

void D2dDcRenderTarget::FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) {
    if (ellipse == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    Fill(EllipsePath(*ellipse), brush);
}

void D2dDcRenderTarget::DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT strokeWidth,
                                     ID2D1StrokeStyle* strokeStyle) {
    const auto* own = dynamic_cast<const D2dPathGeometry*>(geometry);
    if (own == nullptr || own->Path() == nullptr) {
        Fail(own == nullptr ? E_INVALIDARG : D2DERR_WRONG_STATE);
        return;
    }
    Stroke(*own->Path(), brush, strokeWidth, strokeStyle);
}

void D2dDcRenderTarget::FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush,
                                     ID2D1Brush* opacityBrush) {
    const auto* own = dynamic_cast<const D2dPathGeometry*>(geometry);
    // An opacity mask needs a bitmap brush, which this target does not offer.
    if (own == nullptr || opacityBrush != nullptr || own->Path() == nullptr) {
        Fail(own != nullptr && own->Path() == nullptr ? D2DERR_WRONG_STATE : E_INVALIDARG);
        return;
    }
    Fill(*own->Path(), brush);
}

void D2dDcRenderTarget::DrawText(const WCHAR* string, UINT32 stringLength,
                                 IDWriteTextFormat* textFormat, const D2D1_RECT_F* layoutRect,
                                 ID2D1Brush* defaultFillBrush, D2D1_DRAW_TEXT_OPTIONS options,
                                 DWRITE_MEASURING_MODE measuringMode) {
    if ((string == nullptr && stringLength != 0) || textFormat == nullptr ||
        layoutRect == nullptr) {
        Fail(E_INVALIDARG);
        return;
    }
    const DWriteTextServices* services = GetDWriteTextServices();
    if (stringLength == 0 || services == nullptr || services->layoutText == nullptr || !Drawing()) {
        return;
    }
    D2dPath outlines;
    const HRESULT hr = services->layoutText(string, stringLength, textFormat, *layoutRect, options,
                                            measuringMode, outlines);
    if (FAILED(hr)) {
        Fail(hr);
        return;
    }
    Fill(outlines, defaultFillBrush);
}

D2D1_MATRIX_3X2_F D2dDcRenderTarget::DeviceTransform() const {
    D2D1_MATRIX_3X2_F m = m_Transform;
    m._11 *= m_ScaleX;
    m._21 *= m_ScaleX;
    m._31 *= m_ScaleX;
    m._12 *= m_ScaleY;
    m._22 *= m_ScaleY;
    m._32 *= m_ScaleY;
    return m;
}

void D2dDcRenderTarget::SetTransform(const D2D1_MATRIX_3X2_F* transform) {
    if (transform != nullptr) {
        m_Transform = *transform;
    }
}

void D2dDcRenderTarget::GetTransform(D2D1_MATRIX_3X2_F* transform) const {
    if (transform != nullptr) {
        *transform = m_Transform;
    }
}

void D2dDcRenderTarget::Clear(const D2D1_COLOR_F* clearColor) {
    if (!Drawing()) {
        return;
    }
    D2dCanvas canvas;
    if (!OpenCanvas(m_hDC, m_Bound, canvas)) {
        return;
    }
    // The target's alpha is ignored: a clear colour covers what was there, whatever its own.
    ClearArea(canvas, clearColor != nullptr ? PixelColorOf(*clearColor) : RGB(0, 0, 0));
}

void D2dDcRenderTarget::BeginDraw() {
    if (m_InDraw) {
        Fail(D2DERR_WRONG_STATE);
        return;
    }
    m_InDraw = true;
}

HRESULT D2dDcRenderTarget::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
    if (tag1 != nullptr) {
        *tag1 = 0;
    }
    if (tag2 != nullptr) {
        *tag2 = 0;
    }
    if (!m_InDraw) {
        m_Error = S_OK;
        return D2DERR_WRONG_STATE;
    }
    m_InDraw = false;
    const HRESULT hr = m_Error;
    m_Error = S_OK;
    return hr;
}

HRESULT D2dDcRenderTarget::BindDC(const HDC hDC, const RECT* pSubRect) {
    if (pSubRect == nullptr || FindGdiDc(hDC) == nullptr || pSubRect->right < pSubRect->left ||
        pSubRect->bottom < pSubRect->top) {
        return E_INVALIDARG;
    }
    m_hDC = hDC;
    m_Bound = *pSubRect;
    m_IsBound = true;
    return S_OK;
}
