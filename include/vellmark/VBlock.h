// The host's vector block: the object a host hands to ExportFile, into which every element is
// written as one entity of figures, texts and pictures. A host answers IVBlock (coordinates,
// lengths and widths as 32-bit whole numbers) or IVBlockD (doubles); the engine asks for IVBlock
// first. The engine reads no result of these calls.
//
// Points are page coordinates with y turned upward (the media height minus y). Colours are
// three bytes red, green, blue. A filled flag is VARIANT_TRUE (0xFFFF) for an area and
// VARIANT_FALSE (0) for an outline.
#pragma once

#include "vellmark/ComTypes.h"

// {242BEDCC-1695-4BA0-B89E-0326DE0C6895}
inline constexpr IID IID_IVBlock = {
    0x242BEDCC, 0x1695, 0x4BA0, {0xB8, 0x9E, 0x03, 0x26, 0xDE, 0x0C, 0x68, 0x95}};
// {90069BBB-E46D-4AD5-B61E-81A43439DF60}
inline constexpr IID IID_IVBlockD = {
    0x90069BBB, 0xE46D, 0x4AD5, {0xB6, 0x1E, 0x81, 0xA4, 0x34, 0x39, 0xDF, 0x60}};

// The raster operations of IVBlock::SetRasterOp.
inline constexpr LONG kVBlockRopHighlight = 9; // R2_MASKPEN: a highlighter over what lies below
inline constexpr LONG kVBlockRopCopy = 13;     // R2_COPYPEN
// The raster operation of IVBlock::Bitmap: SRCCOPY.
inline constexpr DWORD kVBlockBitmapRop = 0xCC0020;
// The third argument of SetEntityProperty.
inline constexpr LONG kVBlockPropertyFlags = 2;

// Whole-number coordinates.
struct VELLMARK_API IVBlock : IUnknown {
    // Opens the entity of one element, by its handle; its properties and figures follow.
    virtual HRESULT BeginEntity(LONG handle) = 0;
    // A named property of the open entity ("User", "Created", "Name", "Custom", "Modified").
    virtual HRESULT SetEntityProperty(BSTR name, VARIANT value, LONG flags) = 0;
    virtual HRESULT EndEntity() = 0;
    // Width, colours and dashes of what follows; Reset gives the host's own colours again.
    virtual HRESULT SetLineWidth(LONG width) = 0;
    virtual HRESULT SetLineColor(BYTE red, BYTE green, BYTE blue) = 0;
    virtual HRESULT SetFillColor(BYTE red, BYTE green, BYTE blue) = 0;
    virtual HRESULT ResetLineColor() = 0;
    virtual HRESULT ResetFillColor() = 0;
    virtual HRESULT SetLineStyle(LONG lineStyle) = 0; // the GDI pen style numbers; 0 solid
    virtual HRESULT SetRasterOp(LONG rop) = 0;
    virtual HRESULT Line(LONG x1, LONG y1, LONG x2, LONG y2) = 0;
    virtual HRESULT Rectangle(LONG x1, LONG y1, LONG x2, LONG y2, VARIANT_BOOL filled) = 0;
    virtual HRESULT Circle(LONG x, LONG y, LONG radius, VARIANT_BOOL filled) = 0;
    // A polyline of `count` points, or a polygon when filled.
    virtual HRESULT Polyline(LONG count, const POINT* points, VARIANT_BOOL filled) = 0;
    // `ringCount` rings of `ringCounts[i]` points each, `totalCount` points in all, as one figure.
    virtual HRESULT PolyPolygon(LONG ringCount, const LONG* ringCounts, LONG totalCount,
                                const POINT* points, VARIANT_BOOL filled) = 0;
    // The font of the texts that follow: `size` is sizeof(LOGFONTW), 92.
    virtual HRESULT SetFont(LONG size, const LOGFONTW* font) = 0;
    virtual HRESULT Text(LONG x, LONG y, BSTR line) = 0;
    // A packed device-independent bitmap (header, colour table, rows) of `byteCount` bytes.
    virtual HRESULT Bitmap(LONG left, LONG top, LONG right, LONG bottom, LONG byteCount,
                           const BYTE* packedDib, DWORD rop) = 0;
};

// Real coordinates: points are x, y pairs of doubles.
struct VELLMARK_API IVBlockD : IUnknown {
    virtual HRESULT BeginEntity(LONG handle) = 0;
    virtual HRESULT SetEntityProperty(BSTR name, VARIANT value, LONG flags) = 0;
    virtual HRESULT EndEntity() = 0;
    virtual HRESULT SetLineWidth(double width) = 0;
    virtual HRESULT SetLineColor(BYTE red, BYTE green, BYTE blue) = 0;
    virtual HRESULT SetFillColor(BYTE red, BYTE green, BYTE blue) = 0;
    virtual HRESULT ResetLineColor() = 0;
    virtual HRESULT ResetFillColor() = 0;
    virtual HRESULT SetLineStyle(LONG lineStyle) = 0;
    virtual HRESULT SetRasterOp(LONG rop) = 0;
    virtual HRESULT Line(double x1, double y1, double x2, double y2) = 0;
    virtual HRESULT Rectangle(double x1, double y1, double x2, double y2, VARIANT_BOOL filled) = 0;
    virtual HRESULT Circle(double x, double y, double radius, VARIANT_BOOL filled) = 0;
    virtual HRESULT Polyline(LONG count, const double* points, VARIANT_BOOL filled) = 0;
    virtual HRESULT PolyPolygon(LONG ringCount, const LONG* ringCounts, LONG totalCount,
                                const double* points, VARIANT_BOOL filled) = 0;
    virtual HRESULT Text(double x, double y, BSTR line) = 0;
    virtual HRESULT Bitmap(double left, double top, double right, double bottom, LONG byteCount,
                           const BYTE* packedDib, DWORD rop) = 0;
};
