// Direct2D and DirectWrite interfaces as the engine sees them. The engine reaches Direct2D only
// through D2D1.DLL loaded at run time (LoadLibraryW, GetProcAddress "D2D1CreateFactory"), as on
// a machine that may lack it. The objects behind these interfaces draw antialiased into the
// bitmap of the device context a render target is bound to, through the drawing stand-in's
// compositor. Only the members the engine calls are declared; names, argument orders and
// structure layouts are Direct2D's.
#pragma once

#include "vellmark/ComTypes.h"
#include "vellmark/IidOf.h"

typedef uint32_t UINT32;

// Errors of the render target and of the factory.
#define D2DERR_WRONG_STATE VM_HR(0x88990001)
#define D2DERR_NOT_INITIALIZED VM_HR(0x88990002)
#define D2DERR_UNSUPPORTED_PIXEL_FORMAT VM_HR(0x88982F80)

enum D2D1_FACTORY_TYPE : uint32_t {
    D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
    D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

enum D2D1_DEBUG_LEVEL : uint32_t {
    D2D1_DEBUG_LEVEL_NONE = 0,
    D2D1_DEBUG_LEVEL_ERROR = 1,
    D2D1_DEBUG_LEVEL_WARNING = 2,
    D2D1_DEBUG_LEVEL_INFORMATION = 3,
};

struct D2D1_FACTORY_OPTIONS {
    D2D1_DEBUG_LEVEL debugLevel;
};

typedef uint64_t D2D1_TAG;

struct D2D1_POINT_2F {
    FLOAT x;
    FLOAT y;
};

struct D2D1_RECT_F {
    FLOAT left;
    FLOAT top;
    FLOAT right;
    FLOAT bottom;
};

// Components from 0 to 1; a is the colour's own opacity.
struct D2D1_COLOR_F {
    FLOAT r;
    FLOAT g;
    FLOAT b;
    FLOAT a;
};

// Row vectors: x' = x * _11 + y * _21 + _31, y' = x * _12 + y * _22 + _32.
struct D2D1_MATRIX_3X2_F {
    FLOAT _11;
    FLOAT _12;
    FLOAT _21;
    FLOAT _22;
    FLOAT _31;
    FLOAT _32;
};

struct D2D1_ELLIPSE {
    D2D1_POINT_2F point;
    FLOAT radiusX;
    FLOAT radiusY;
};

struct D2D1_BEZIER_SEGMENT {
    D2D1_POINT_2F point1;
    D2D1_POINT_2F point2;
    D2D1_POINT_2F point3;
};

enum D2D1_CAP_STYLE : uint32_t {
    D2D1_CAP_STYLE_FLAT = 0,
    D2D1_CAP_STYLE_SQUARE = 1,
    D2D1_CAP_STYLE_ROUND = 2,
    D2D1_CAP_STYLE_TRIANGLE = 3,
};

enum D2D1_LINE_JOIN : uint32_t {
    D2D1_LINE_JOIN_MITER = 0,
    D2D1_LINE_JOIN_BEVEL = 1,
    D2D1_LINE_JOIN_ROUND = 2,
    D2D1_LINE_JOIN_MITER_OR_BEVEL = 3,
};

// Dash and gap lengths are in units of the stroke width.
enum D2D1_DASH_STYLE : uint32_t {
    D2D1_DASH_STYLE_SOLID = 0,
    D2D1_DASH_STYLE_DASH = 1,         // {2, 2}
    D2D1_DASH_STYLE_DOT = 2,          // {0, 2}
    D2D1_DASH_STYLE_DASH_DOT = 3,     // {2, 2, 0, 2}
    D2D1_DASH_STYLE_DASH_DOT_DOT = 4, // {2, 2, 0, 2, 0, 2}
    D2D1_DASH_STYLE_CUSTOM = 5,
};

struct D2D1_STROKE_STYLE_PROPERTIES {
    D2D1_CAP_STYLE startCap;
    D2D1_CAP_STYLE endCap;
    D2D1_CAP_STYLE dashCap;
    D2D1_LINE_JOIN lineJoin;
    FLOAT miterLimit;
    D2D1_DASH_STYLE dashStyle;
    FLOAT dashOffset;
};

enum D2D1_FIGURE_BEGIN : uint32_t {
    D2D1_FIGURE_BEGIN_FILLED = 0,
    D2D1_FIGURE_BEGIN_HOLLOW = 1,
};

enum D2D1_FIGURE_END : uint32_t {
    D2D1_FIGURE_END_OPEN = 0,
    D2D1_FIGURE_END_CLOSED = 1,
};

enum D2D1_FILL_MODE : uint32_t {
    D2D1_FILL_MODE_ALTERNATE = 0,
    D2D1_FILL_MODE_WINDING = 1,
};

enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

enum D2D1_ALPHA_MODE : uint32_t {
    D2D1_ALPHA_MODE_UNKNOWN = 0,
    D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
    D2D1_ALPHA_MODE_STRAIGHT = 2,
    D2D1_ALPHA_MODE_IGNORE = 3,
};

struct D2D1_PIXEL_FORMAT {
    DXGI_FORMAT format;
    D2D1_ALPHA_MODE alphaMode;
};

enum D2D1_RENDER_TARGET_TYPE : uint32_t {
    D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
    D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
    D2D1_RENDER_TARGET_TYPE_HARDWARE = 2,
};

enum D2D1_RENDER_TARGET_USAGE : uint32_t {
    D2D1_RENDER_TARGET_USAGE_NONE = 0,
    D2D1_RENDER_TARGET_USAGE_FORCE_BITMAP_REMOTING = 1,
    D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2,
};

enum D2D1_FEATURE_LEVEL : uint32_t {
    D2D1_FEATURE_LEVEL_DEFAULT = 0,
    D2D1_FEATURE_LEVEL_9 = 0x9100,
    D2D1_FEATURE_LEVEL_10 = 0xA000,
};

// dpiX and dpiY 0 mean the default of 96, at which a device-independent pixel is a pixel.
struct D2D1_RENDER_TARGET_PROPERTIES {
    D2D1_RENDER_TARGET_TYPE type;
    D2D1_PIXEL_FORMAT pixelFormat;
    FLOAT dpiX;
    FLOAT dpiY;
    D2D1_RENDER_TARGET_USAGE usage;
    D2D1_FEATURE_LEVEL minLevel;
};

struct D2D1_BRUSH_PROPERTIES {
    FLOAT opacity;
    D2D1_MATRIX_3X2_F transform;
};

enum D2D1_DRAW_TEXT_OPTIONS : uint32_t {
    D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
    D2D1_DRAW_TEXT_OPTIONS_NO_SNAP = 1,
    D2D1_DRAW_TEXT_OPTIONS_CLIP = 2,
};

enum DWRITE_MEASURING_MODE : uint32_t {
    DWRITE_MEASURING_MODE_NATURAL = 0,
    DWRITE_MEASURING_MODE_GDI_CLASSIC = 1,
    DWRITE_MEASURING_MODE_GDI_NATURAL = 2,
};

enum DWRITE_FACTORY_TYPE : uint32_t {
    DWRITE_FACTORY_TYPE_SHARED = 0,
    DWRITE_FACTORY_TYPE_ISOLATED = 1,
};

enum DWRITE_FONT_WEIGHT : uint32_t {
    DWRITE_FONT_WEIGHT_THIN = 100,
    DWRITE_FONT_WEIGHT_LIGHT = 300,
    DWRITE_FONT_WEIGHT_NORMAL = 400,
    DWRITE_FONT_WEIGHT_MEDIUM = 500,
    DWRITE_FONT_WEIGHT_BOLD = 700,
    DWRITE_FONT_WEIGHT_BLACK = 900,
};

enum DWRITE_FONT_STYLE : uint32_t {
    DWRITE_FONT_STYLE_NORMAL = 0,
    DWRITE_FONT_STYLE_OBLIQUE = 1,
    DWRITE_FONT_STYLE_ITALIC = 2,
};

enum DWRITE_FONT_STRETCH : uint32_t {
    DWRITE_FONT_STRETCH_UNDEFINED = 0,
    DWRITE_FONT_STRETCH_CONDENSED = 3,
    DWRITE_FONT_STRETCH_NORMAL = 5,
    DWRITE_FONT_STRETCH_EXPANDED = 7,
};

extern const IID IID_ID2D1Factory;
extern const IID IID_ID2D1Resource;
extern const IID IID_ID2D1StrokeStyle;
extern const IID IID_ID2D1Geometry;
extern const IID IID_ID2D1PathGeometry;
extern const IID IID_ID2D1SimplifiedGeometrySink;
extern const IID IID_ID2D1GeometrySink;
extern const IID IID_ID2D1Brush;
extern const IID IID_ID2D1SolidColorBrush;
extern const IID IID_ID2D1RenderTarget;
extern const IID IID_ID2D1DCRenderTarget;
extern const IID IID_IDWriteFactory;
extern const IID IID_IDWriteTextFormat;
extern const IID IID_IDWriteFontCollection;

struct ID2D1Factory;

struct ID2D1Resource : IUnknown {};

struct ID2D1StrokeStyle : ID2D1Resource {
    virtual D2D1_CAP_STYLE GetStartCap() const = 0;
    virtual D2D1_CAP_STYLE GetEndCap() const = 0;
    virtual D2D1_CAP_STYLE GetDashCap() const = 0;
    virtual FLOAT GetMiterLimit() const = 0;
    virtual D2D1_LINE_JOIN GetLineJoin() const = 0;
    virtual FLOAT GetDashOffset() const = 0;
    virtual D2D1_DASH_STYLE GetDashStyle() const = 0;
    // The dash lengths of a custom style; 0 for the built-in styles.
    virtual UINT32 GetDashesCount() const = 0;
    virtual void GetDashes(FLOAT* dashes, UINT32 dashesCount) const = 0;
};

struct ID2D1Geometry : ID2D1Resource {};

struct ID2D1SimplifiedGeometrySink : IUnknown {
    virtual void SetFillMode(D2D1_FILL_MODE fillMode) = 0;
    virtual void BeginFigure(D2D1_POINT_2F startPoint, D2D1_FIGURE_BEGIN figureBegin) = 0;
    virtual void AddLines(const D2D1_POINT_2F* points, UINT32 pointsCount) = 0;
    virtual void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 beziersCount) = 0;
    virtual void EndFigure(D2D1_FIGURE_END figureEnd) = 0;
    // Ends the geometry; the result of the whole description, D2DERR_WRONG_STATE for calls out
    // of order (a figure not ended, a segment outside a figure, a second Close).
    virtual HRESULT Close() = 0;
};

struct ID2D1GeometrySink : ID2D1SimplifiedGeometrySink {
    virtual void AddLine(D2D1_POINT_2F point) = 0;
    virtual void AddBezier(const D2D1_BEZIER_SEGMENT* bezier) = 0;
    void AddBezier(const D2D1_BEZIER_SEGMENT& bezier) { AddBezier(&bezier); }
};

struct ID2D1PathGeometry : ID2D1Geometry {
    // A path is described once: Open hands out its sink, a second Open fails.
    virtual HRESULT Open(ID2D1GeometrySink** geometrySink) = 0;
    virtual HRESULT GetSegmentCount(UINT32* count) const = 0;
    virtual HRESULT GetFigureCount(UINT32* count) const = 0;
};

struct ID2D1Brush : ID2D1Resource {
    virtual void SetOpacity(FLOAT opacity) = 0;
    virtual FLOAT GetOpacity() const = 0;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
    virtual void SetColor(const D2D1_COLOR_F* color) = 0;
    virtual D2D1_COLOR_F GetColor() const = 0;
    void SetColor(const D2D1_COLOR_F& color) { SetColor(&color); }
};

struct IDWriteFontCollection : IUnknown {};

// A text format: family, weight, style, stretch, size and locale of the texts drawn with it.
// DirectWrite's text services make it; the render target only passes it on to them.
struct IDWriteTextFormat : IUnknown {};

struct ID2D1RenderTarget : ID2D1Resource {
    virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                          const D2D1_BRUSH_PROPERTIES* brushProperties,
                                          ID2D1SolidColorBrush** solidColorBrush) = 0;
    virtual void DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush,
                          FLOAT strokeWidth = 1.0f, ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    virtual void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                               ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    virtual void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
    virtual void DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush,
                             FLOAT strokeWidth = 1.0f, ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    virtual void FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) = 0;
    virtual void DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                              ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    virtual void FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush,
                              ID2D1Brush* opacityBrush = nullptr) = 0;
    virtual void DrawText(const WCHAR* string, UINT32 stringLength, IDWriteTextFormat* textFormat,
                          const D2D1_RECT_F* layoutRect, ID2D1Brush* defaultFillBrush,
                          D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE,
                          DWRITE_MEASURING_MODE measuringMode = DWRITE_MEASURING_MODE_NATURAL) = 0;
    virtual void SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
    virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) const = 0;
    // Null clears to opaque black (the alpha of the target is ignored).
    virtual void Clear(const D2D1_COLOR_F* clearColor = nullptr) = 0;
    virtual void BeginDraw() = 0;
    // The first error since BeginDraw, or D2DERR_WRONG_STATE when no drawing was begun.
    virtual HRESULT EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;

    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color,
                                  ID2D1SolidColorBrush** solidColorBrush) {
        return CreateSolidColorBrush(&color, nullptr, solidColorBrush);
    }
    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color,
                                  const D2D1_BRUSH_PROPERTIES& brushProperties,
                                  ID2D1SolidColorBrush** solidColorBrush) {
        return CreateSolidColorBrush(&color, &brushProperties, solidColorBrush);
    }
    void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                       ID2D1StrokeStyle* strokeStyle = nullptr) {
        DrawRectangle(&rect, brush, strokeWidth, strokeStyle);
    }
    void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) { FillRectangle(&rect, brush); }
    void DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                     ID2D1StrokeStyle* strokeStyle = nullptr) {
        DrawEllipse(&ellipse, brush, strokeWidth, strokeStyle);
    }
    void FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) {
        FillEllipse(&ellipse, brush);
    }
    void DrawText(const WCHAR* string, UINT32 stringLength, IDWriteTextFormat* textFormat,
                  const D2D1_RECT_F& layoutRect, ID2D1Brush* defaultFillBrush,
                  D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE,
                  DWRITE_MEASURING_MODE measuringMode = DWRITE_MEASURING_MODE_NATURAL) {
        DrawText(string, stringLength, textFormat, &layoutRect, defaultFillBrush, options,
                 measuringMode);
    }
    void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
    void Clear(const D2D1_COLOR_F& clearColor) { Clear(&clearColor); }
};

struct ID2D1DCRenderTarget : ID2D1RenderTarget {
    // Binds the target to a device context; the sub-rectangle (device pixels of the context) is
    // the target's area: its top-left is the target's origin and drawing is clipped to it.
    virtual HRESULT BindDC(const HDC hDC, const RECT* pSubRect) = 0;
};

struct ID2D1Factory : IUnknown {
    virtual HRESULT CreatePathGeometry(ID2D1PathGeometry** pathGeometry) = 0;
    virtual HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* strokeStyleProperties,
                                      const FLOAT* dashes, UINT32 dashesCount,
                                      ID2D1StrokeStyle** strokeStyle) = 0;
    // The pixel format must be DXGI_FORMAT_B8G8R8A8_UNORM with the alpha ignored or
    // premultiplied, as for a render target that works with GDI.
    virtual HRESULT
    CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                         ID2D1DCRenderTarget** dcRenderTarget) = 0;

    HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& strokeStyleProperties,
                              const FLOAT* dashes, UINT32 dashesCount,
                              ID2D1StrokeStyle** strokeStyle) {
        return CreateStrokeStyle(&strokeStyleProperties, dashes, dashesCount, strokeStyle);
    }
    HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties,
                                 ID2D1DCRenderTarget** dcRenderTarget) {
        return CreateDCRenderTarget(&renderTargetProperties, dcRenderTarget);
    }
};

struct IDWriteFactory : IUnknown {
    // E_NOTIMPL while no text service has joined DirectWrite (see DWriteTextServices.h).
    virtual HRESULT CreateTextFormat(const WCHAR* fontFamilyName,
                                     IDWriteFontCollection* fontCollection,
                                     DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
                                     DWRITE_FONT_STRETCH fontStretch, FLOAT fontSize,
                                     const WCHAR* localeName, IDWriteTextFormat** textFormat) = 0;
};

// The entry point "D2D1CreateFactory" of the loaded library.
typedef HRESULT(WINAPI* PFN_D2D1CreateFactory)(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                                               const D2D1_FACTORY_OPTIONS* pFactoryOptions,
                                               void** ppIFactory);

// DirectWrite is linked, not loaded: a shared or isolated factory for IID_IDWriteFactory.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE factoryType, REFIID iid, IUnknown** factory);

VM_DEFINE_IIDOF(ID2D1Factory, IID_ID2D1Factory)
VM_DEFINE_IIDOF(ID2D1Resource, IID_ID2D1Resource)
VM_DEFINE_IIDOF(ID2D1StrokeStyle, IID_ID2D1StrokeStyle)
VM_DEFINE_IIDOF(ID2D1Geometry, IID_ID2D1Geometry)
VM_DEFINE_IIDOF(ID2D1PathGeometry, IID_ID2D1PathGeometry)
VM_DEFINE_IIDOF(ID2D1SimplifiedGeometrySink, IID_ID2D1SimplifiedGeometrySink)
VM_DEFINE_IIDOF(ID2D1GeometrySink, IID_ID2D1GeometrySink)
VM_DEFINE_IIDOF(ID2D1Brush, IID_ID2D1Brush)
VM_DEFINE_IIDOF(ID2D1SolidColorBrush, IID_ID2D1SolidColorBrush)
VM_DEFINE_IIDOF(ID2D1RenderTarget, IID_ID2D1RenderTarget)
VM_DEFINE_IIDOF(ID2D1DCRenderTarget, IID_ID2D1DCRenderTarget)
VM_DEFINE_IIDOF(IDWriteFactory, IID_IDWriteFactory)
VM_DEFINE_IIDOF(IDWriteTextFormat, IID_IDWriteTextFormat)
VM_DEFINE_IIDOF(IDWriteFontCollection, IID_IDWriteFontCollection)
