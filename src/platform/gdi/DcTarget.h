// Where the figures of a device context go. A context on a bitmap rasterises them into the
// selected bitmap (BitmapTarget); the screen context drops them (NullTarget); a metafile context
// plugs in a recorder that writes them as records. Each call arrives with the context, whose state
// (pen, brush, raster operation, modes, transform) is current, and with logical coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelSurface.h"

class GdiDc;
class BitmapTarget;
struct GdiBrush;
struct DevicePath;

// The source of a block transfer, already resolved to pixels (null bits for a source without
// pixels, which reads as black). Monochrome device-dependent sources turn 0 into the destination's
// text colour and 1 into its background colour, as GDI does.
struct BlitSource {
    const PixelSurface* surface = nullptr;
    bool monochrome = false;
};

struct BlitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What changed in a context's state, for a recorder that writes state records.
enum class DcChange {
    Rop2,
    BkMode,
    BkColor,
    TextColor,
    StretchMode,
    MapMode,
    PolyFillMode,
    GraphicsMode,
    WorldTransform,
    ViewportOrigin,
    WindowOrigin,
    CurrentPosition,
    Saved,
    Restored,
    TextAlign, // for the text services
    Clip,
};

// What ExtTextOutW adds to a line of text: its options, rectangle and advances (each may be
// absent).
struct TextExtras {
    UINT options = 0;
    const RECT* rect = nullptr;
    const INT* dx = nullptr;
};

class DcTarget {
public:
    virtual ~DcTarget() = default;

    virtual BOOL Polyline(GdiDc& dc, const POINT* points, size_t count) = 0;
    // LineTo and PolylineTo start at the current position; recorders keep them as they are.
    virtual BOOL LineTo(GdiDc& dc, const POINT& from, const POINT& to) {
        const POINT points[2] = {from, to};
        return Polyline(dc, points, 2);
    }
    // Cubic curves (1 + 3n points); by default flattened and drawn as a polyline.
    virtual BOOL PolyBezier(GdiDc& dc, const POINT* points, size_t count);
    virtual BOOL PolyPolyline(GdiDc& dc, const POINT* points, const DWORD* counts,
                              size_t figures) = 0;
    virtual BOOL PolyPolygon(GdiDc& dc, const POINT* points, const INT* counts, size_t figures) = 0;
    // A path already in device coordinates (curves flattened at the device's resolution): filled
    // with the brush when `fill`, and stroked with the pen. By default it goes back to logical
    // points, rounded, as polygons (when filled) or polylines.
    virtual BOOL DrawDevicePath(GdiDc& dc, const DevicePath& path, bool fill);
    virtual BOOL Rectangle(GdiDc& dc, const RECT& box) = 0;
    virtual BOOL Ellipse(GdiDc& dc, const RECT& box) = 0;
    virtual BOOL RoundRect(GdiDc& dc, const RECT& box, int width, int height) = 0;
    // Fills a rectangle, left and top in, right and bottom out, with a brush (no pen): its colour,
    // or its hatch over the background colour in OPAQUE mode.
    virtual BOOL FillRect(GdiDc& dc, const RECT& box, const GdiBrush& brush) = 0;
    virtual COLORREF SetPixel(GdiDc& dc, int x, int y, COLORREF color) = 0;
    virtual COLORREF GetPixel(GdiDc& dc, int x, int y) = 0;
    // Copies (or stretches) source pixels through a ternary raster operation; a null source for
    // operations that read none.
    virtual BOOL StretchBlt(GdiDc& dc, const BlitRect& dst, const BlitSource* src,
                            const BlitRect& from, DWORD rop) = 0;

    // Blends source pixels over the target (AlphaBlend); targets that cannot blend refuse.
    virtual BOOL AlphaBlend(GdiDc& /*dc*/, const BlitRect& /*dst*/, const BlitSource& /*src*/,
                            const BlitRect& /*from*/, const BLENDFUNCTION& /*blend*/) {
        return FALSE;
    }

    // Text for recorders: TextOutW's, ExtTextOutW's and DrawTextW's lines in logical
    // coordinates, with the context's font, alignment and colours current. False leaves the
    // text to the text services, which draw it into Raster()'s pixels.
    virtual bool RecordText(GdiDc& /*dc*/, int /*x*/, int /*y*/, const WCHAR* /*text*/,
                            size_t /*count*/, const TextExtras& /*extras*/) {
        return false;
    }

    // Notices for recorders; a raster target needs none of them.
    virtual void StateChanged(GdiDc& /*dc*/, DcChange /*what*/) {}
    virtual void ObjectSelected(GdiDc& /*dc*/, uint32_t /*handle*/) {}

    // The pixels under this target, for helpers that rasterise on their own (text, the
    // antialiased Direct2D figures): null for a target without pixels.
    virtual BitmapTarget* Raster() { return nullptr; }
    // The pixels this context shows, as a block-transfer source (null: reads as black).
    virtual const PixelSurface* SourcePixels(GdiDc& /*dc*/) { return nullptr; }
};
