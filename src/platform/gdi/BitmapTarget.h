// The target of a memory context: figures are rasterised into coverage masks (cairo for fills
// and wide pens, the GDI line stepper for one-pixel pens) and the compositor writes them into the
// selected bitmap through the context's raster operation.
#pragma once

#include <functional>

#include "platform/gdi/Compositor.h"
#include "platform/gdi/CoverageMask.h"
#include "platform/gdi/DcTarget.h"
#include "platform/gdi/DevicePath.h"
#include "platform/gdi/PolygonSpans.h"

struct GdiBrush;

class BitmapTarget : public DcTarget {
public:
    BOOL Polyline(GdiDc& dc, const POINT* points, size_t count) override;
    BOOL PolyPolyline(GdiDc& dc, const POINT* points, const DWORD* counts, size_t figures) override;
    BOOL PolyPolygon(GdiDc& dc, const POINT* points, const INT* counts, size_t figures) override;
    BOOL DrawDevicePath(GdiDc& dc, const DevicePath& path, bool fill) override;
    BOOL Rectangle(GdiDc& dc, const RECT& box) override;
    BOOL Ellipse(GdiDc& dc, const RECT& box) override;
    BOOL RoundRect(GdiDc& dc, const RECT& box, int width, int height) override;
    BOOL FillRect(GdiDc& dc, const RECT& box, const GdiBrush& brush) override;
    COLORREF SetPixel(GdiDc& dc, int x, int y, COLORREF color) override;
    COLORREF GetPixel(GdiDc& dc, int x, int y) override;
    BOOL StretchBlt(GdiDc& dc, const BlitRect& dst, const BlitSource* src, const BlitRect& from,
                    DWORD rop) override;
    BOOL AlphaBlend(GdiDc& dc, const BlitRect& dst, const BlitSource& src, const BlitRect& from,
                    const BLENDFUNCTION& blend) override;
    BitmapTarget* Raster() override { return this; }
    const PixelSurface* SourcePixels(GdiDc& dc) override;

    // For the helpers that rasterise on their own (text outlines, Direct2D figures): the pixels
    // of the selected bitmap and a mask sized for them, or null. Draw into the mask after
    // CoverageMask::Begin, then call CompositeMask or BlendMask with the surface.
    const PixelSurface* Pixels(GdiDc& dc);
    CoverageMask& FigureMask() { return m_Fill; }
    CoverageMask& OutlineMask() { return m_Pen; }
    // The paint of a brush, of a pen (a styled one paints its gaps in OPAQUE mode) or of a plain
    // colour, in the target's pixel values.
    static Paint BrushPaint(const DcState& state, const PixelSurface& s, const GdiBrush* brush);
    static Paint PenPaint(const DcState& state, const PixelSurface& s, COLORREF color, bool styled);
    static Paint ColorPaint(const PixelSurface& s, COLORREF color);

private:
    // The box cairo may draw in: the bitmap with room for the pen around it.
    MaskBox Guard(double margin) const;
    // A closed figure, in device coordinates at pixel centres: the brush fills its inside, the
    // pen strokes it. `thinOutline` lights the one-pixel outline when the pen is thin, and
    // `interior` marks the inside; either left empty falls back on cairo with the path.
    struct Figure {
        DevicePath path;
        std::function<void(CoverageMask&, const DashPattern*)> thinOutline;
        std::function<void(CoverageMask&)> interior;
        bool fill = true; // false: the outline alone (a stroked path)
    };
    BOOL DrawFigure(GdiDc& dc, const Figure& figure);
    // A solid fill with no pen and no clip region, written from the runs of its rows without a
    // mask; false when the figure must go through the mask.
    bool FillRuns(const DcState& s, const Figure& figure, const Paint& paint, const MaskBox& box,
                  const MaskBox& guard);
    bool Ready(GdiDc& dc);

    PixelSurface m_Surface;
    CoverageMask m_Pen;
    CoverageMask m_Fill;
    PolygonSpans m_Spans;
};
