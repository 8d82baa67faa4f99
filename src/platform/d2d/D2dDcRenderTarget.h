// A render target bound to a device context: between BeginDraw and EndDraw its figures are drawn
// antialiased into the bitmap selected into the context, inside the bound rectangle. Drawing
// outside a BeginDraw and EndDraw pair, or with objects this stand-in did not make, draws
// nothing and is reported by the next EndDraw.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"
#include "platform/d2d/D2dPath.h"

class D2dSolidColorBrush;
class D2dStrokeStyle;

class D2dDcRenderTarget final : public D2dObject<ID2D1DCRenderTarget> {
public:
    // D2DERR_UNSUPPORTED_PIXEL_FORMAT unless the pixel format is one that works with GDI.
    static HRESULT Create(const D2D1_RENDER_TARGET_PROPERTIES& properties,
                          D2dDcRenderTarget** target);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;

    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                  const D2D1_BRUSH_PROPERTIES* brushProperties,
                                  ID2D1SolidColorBrush** solidColorBrush) override;
    void DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush, FLOAT strokeWidth,
                  ID2D1StrokeStyle* strokeStyle) override;
    void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
                       ID2D1StrokeStyle* strokeStyle) override;
    void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override;
    void DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT strokeWidth,
                     ID2D1StrokeStyle* strokeStyle) override;
    void FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) override;
    void DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT strokeWidth,
                      ID2D1StrokeStyle* strokeStyle) override;
    void FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush,
                      ID2D1Brush* opacityBrush) override;
    void DrawText(const WCHAR* string, UINT32 stringLength, IDWriteTextFormat* textFormat,
                  const D2D1_RECT_F* layoutRect, ID2D1Brush* defaultFillBrush,
                  D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE measuringMode) override;
    void SetTransform(const D2D1_MATRIX_3X2_F* transform) override;
    void GetTransform(D2D1_MATRIX_3X2_F* transform) const override;
    void Clear(const D2D1_COLOR_F* clearColor) override;
    void BeginDraw() override;
    HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
    HRESULT BindDC(const HDC hDC, const RECT* pSubRect) override;

private:
    D2dDcRenderTarget() = default;

    // The first error of a drawing pass is the one EndDraw reports.
    void Fail(HRESULT hr);
    // False (and the error kept) when no drawing pass is open or the target is not bound.
    bool Drawing();
    // Fills the filled figures of a path, or strokes every figure, with a brush.
    void Fill(const D2dPath& path, ID2D1Brush* brush);
    void Stroke(const D2dPath& path, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style);
    const D2dSolidColorBrush* OwnBrush(ID2D1Brush* brush);
    // The transform from target coordinates to device pixels of the bound rectangle.
    D2D1_MATRIX_3X2_F DeviceTransform() const;

    HDC m_hDC = nullptr;
    RECT m_Bound{};
    bool m_IsBound = false;
    bool m_InDraw = false;
    HRESULT m_Error = S_OK;
    D2D1_MATRIX_3X2_F m_Transform{1, 0, 0, 1, 0, 0};
    FLOAT m_ScaleX = 1.0f; // pixels per device-independent pixel
    FLOAT m_ScaleY = 1.0f;
};
