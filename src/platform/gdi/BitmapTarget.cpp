#include "platform/gdi/BitmapTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/DevicePath.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/RasterOps.h"

namespace {

// Dash patterns (on, off, ...) of cosmetic pens, in pixels.
constexpr int kDash[] = {18, 6};
constexpr int kDot[] = {3, 3};
constexpr int kDashDot[] = {9, 6, 3, 6};
constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr int kAlternate[] = {1, 1};
// Dash patterns of geometric pens, in pen widths.
constexpr int kWideDash[] = {3, 1};
constexpr int kWideDot[] = {1, 1};
constexpr int kWideDashDot[] = {3, 1, 1, 1};
constexpr int kWideDashDotDot[] = {3, 1, 1, 1, 1, 1};

template <size_t N> DashPattern MakeDash(const int (&lengths)[N]) {
    int total = 0;
    for (int v : lengths) {
        total += v;
    }
    return DashPattern{lengths, static_cast<int>(N), total};
}

DashPattern DashFor(DWORD style, bool geometric) {
    switch (style) {
    case PS_DASH:
        return geometric ? MakeDash(kWideDash) : MakeDash(kDash);
    case PS_DOT:
        return geometric ? MakeDash(kWideDot) : MakeDash(kDot);
    case PS_DASHDOT:
        return geometric ? MakeDash(kWideDashDot) : MakeDash(kDashDot);
    case PS_DASHDOTDOT:
        return geometric ? MakeDash(kWideDashDotDot) : MakeDash(kDashDotDot);
    case PS_ALTERNATE:
        return MakeDash(kAlternate);
    default:
        return DashPattern{};
    }
}

// 8 by 8 hatch patterns, bit 7 of a row for x % 8 == 0.
constexpr uint8_t kHatchRows[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                      // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

struct ResolvedPen {
    bool null = true;
    bool thin = true;
    double width = 1.0;
    COLORREF color = 0;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    DashPattern dash;
};

ResolvedPen ResolvePen(const DcState& s) {
    ResolvedPen resolved;
    const GdiPen* pen = GdiHandleTable::Get().FindAs<GdiPen>(s.pen);
    if (pen == nullptr || pen->IsNull()) {
        return resolved;
    }
    resolved.null = false;
    resolved.color = pen->m_DcPen ? s.dcPenColor : pen->m_Color;
    const bool geometric =
        pen->m_Extended ? (pen->m_Style & PS_TYPE_MASK) == PS_GEOMETRIC : pen->m_Width > 1;
    resolved.width = geometric ? pen->m_Width * DeviceScale(s) : 1.0;
    resolved.thin = resolved.width <= 1.0;
    if (resolved.thin || pen->m_Extended) {
        // A wide pen made by CreatePen draws solid whatever its dash style.
        resolved.dash = DashFor(pen->DashStyle(), pen->m_Extended && geometric);
    }
    if (pen->m_Extended && geometric) {
        switch (pen->m_Style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            resolved.cap = CAIRO_LINE_CAP_SQUARE;
            break;
        case PS_ENDCAP_FLAT:
            resolved.cap = CAIRO_LINE_CAP_BUTT;
            break;
        default:
            break;
        }
        switch (pen->m_Style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            resolved.join = CAIRO_LINE_JOIN_BEVEL;
            break;
        case PS_JOIN_MITER:
            resolved.join = CAIRO_LINE_JOIN_MITER;
            break;
        default:
            break;
        }
    }
    return resolved;
}

void ApplyStroke(cairo_t* cr, const ResolvedPen& pen) {
    const double width = std::max(pen.width, 1.0);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, pen.cap);
    cairo_set_line_join(cr, pen.join);
    cairo_set_miter_limit(cr, 10.0);
    if (pen.dash.count > 0) {
        double dashes[8];
        const int n = std::min(pen.dash.count, 8);
        for (int i = 0; i < n; ++i) {
            dashes[i] = pen.dash.lengths[i] * width;
        }
        cairo_set_dash(cr, dashes, n, 0.0);
    }
}

int ClampToInt(double v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
}

POINT DevicePixel(const DcState& s, const POINT& p) {
    if (IsIdentityTransform(s)) {
        return POINT{static_cast<LONG>(int64_t{p.x} - s.windowOrg.x + s.viewportOrg.x),
                     static_cast<LONG>(int64_t{p.y} - s.windowOrg.y + s.viewportOrg.y)};
    }
    const DevicePoint d = ToDevice(s, p.x, p.y);
    return POINT{ClampToInt(std::floor(d.x + 0.5)), ClampToInt(std::floor(d.y + 0.5))};
}

struct DeviceBox {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();
    void Add(DevicePoint p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

MaskBox ToMaskBox(const DeviceBox& box, double margin) {
    if (!(box.x0 <= box.x1) || !(box.y0 <= box.y1)) {
        return MaskBox{};
    }
    return MaskBox{ClampToInt(std::floor(box.x0 - margin)), ClampToInt(std::floor(box.y0 - margin)),
                   ClampToInt(std::ceil(box.x1 + margin)) + 1,
                   ClampToInt(std::ceil(box.y1 + margin)) + 1};
}

MaskBox Clipped(const DcState& s, MaskBox box) {
    int64_t x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    ClipToState(s, x0, y0, x1, y1);
    if (x1 <= x0 || y1 <= y0) {
        return MaskBox{};
    }
    return MaskBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                   static_cast<int>(y1)};
}

double PenMargin(const ResolvedPen& pen) {
    if (pen.null) {
        return 1.0;
    }
    const double half = std::max(pen.width, 1.0) / 2.0;
    return (pen.join == CAIRO_LINE_JOIN_MITER ? half * 10.0 : half * 1.5) + 2.0;
}

// A clip of any shape trims the figure's coverage before it is written.
void ClipMask(const DcState& s, CoverageMask& mask) {
    if (s.region) {
        mask.ClipTo(*s.region);
    }
}

// A closed run of device pixels stepped one segment after another.
void ThinClosed(CoverageMask& mask, const std::vector<POINT>& pts, const DashPattern* dash,
                int64_t& phase) {
    bool moved = false;
    for (size_t i = 0; i < pts.size(); ++i) {
        const POINT& a = pts[i];
        const POINT& b = pts[(i + 1) % pts.size()];
        moved = moved || a.x != b.x || a.y != b.y;
        mask.ThinLine(a.x, a.y, b.x, b.y, dash, phase);
    }
    if (!moved && !pts.empty()) {
        mask.SetPixel(pts[0].x, pts[0].y);
    }
}

// The corners of a Rectangle or Ellipse box: GDI leaves out the right and bottom edge unless a
// world transform is in use (advanced mode), where the box is inclusive.
struct FigureBox {
    double l, t, r, b;
};
FigureBox FigureBoxOf(const DcState& s, const RECT& box) {
    double l = std::min(box.left, box.right);
    double r = std::max(box.left, box.right);
    double t = std::min(box.top, box.bottom);
    double b = std::max(box.top, box.bottom);
    if (s.graphicsMode != GM_ADVANCED) {
        r -= 1.0;
        b -= 1.0;
    }
    return {l, t, std::max(l, r), std::max(t, b)};
}

} // namespace

bool BitmapTarget::Ready(GdiDc& dc) {
    const GdiBitmap* bitmap = dc.SelectedBitmap();
    if (bitmap == nullptr) {
        return false;
    }
    m_Surface = bitmap->Surface();
    return m_Surface.Valid() && m_Pen.Fit(m_Surface.width, m_Surface.height) &&
           m_Fill.Fit(m_Surface.width, m_Surface.height);
}

const PixelSurface* BitmapTarget::Pixels(GdiDc& dc) {
    return Ready(dc) ? &m_Surface : nullptr;
}

const PixelSurface* BitmapTarget::SourcePixels(GdiDc& dc) {
    const GdiBitmap* bitmap = dc.SelectedBitmap();
    if (bitmap == nullptr) {
        return nullptr;
    }
    m_Surface = bitmap->Surface();
    return m_Surface.Valid() ? &m_Surface : nullptr;
}

Paint BitmapTarget::ColorPaint(const PixelSurface& s, COLORREF color) {
    Paint paint;
    paint.fore = ColorToPixel(s, color);
    return paint;
}

Paint BitmapTarget::BrushPaint(const DcState& state, const PixelSurface& s) {
    Paint paint;
    paint.originX = state.brushOrg.x;
    paint.originY = state.brushOrg.y;
    const GdiBrush* brush = GdiHandleTable::Get().FindAs<GdiBrush>(state.brush);
    if (brush == nullptr) {
        return paint;
    }
    paint.fore = ColorToPixel(s, brush->m_DcBrush ? state.dcBrushColor : brush->m_Color);
    if (brush->m_HasPattern) {
        paint.pattern = brush->m_Pattern.data();
        paint.fore = ColorToPixel(s, brush->m_MonoPattern ? state.bkColor : brush->m_Color);
        paint.back = ColorToPixel(s, brush->m_MonoPattern ? state.textColor : brush->m_Back);
    } else if (brush->m_Style == BS_HATCHED && brush->m_Hatch <= HS_DIAGCROSS) {
        paint.pattern = kHatchRows[brush->m_Hatch];
        paint.back = ColorToPixel(s, state.bkColor);
        paint.backTransparent = state.bkMode == TRANSPARENT;
    }
    return paint;
}

MaskBox BitmapTarget::Guard(double margin) const {
    const int m = ClampToInt(std::ceil(margin)) + 2;
    return MaskBox{-m, -m, m_Surface.width + m, m_Surface.height + m};
}

BOOL BitmapTarget::DrawFigure(GdiDc& dc, const DevicePath& path, bool fill,
                              const std::function<void(CoverageMask&, int64_t&)>& thinOutline) {
    if (!Ready(dc)) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const ResolvedPen pen = ResolvePen(s);
    const GdiBrush* brush = GdiHandleTable::Get().FindAs<GdiBrush>(s.brush);
    const bool doFill = fill && brush != nullptr && !brush->IsNull();
    DeviceBox dbox;
    if (!path.Bounds(dbox.x0, dbox.y0, dbox.x1, dbox.y1)) {
        return TRUE;
    }
    const double margin = PenMargin(pen);
    const MaskBox mbox = Clipped(s, ToMaskBox(dbox, margin));
    const MaskBox guard = Guard(margin);

    const bool doPen = !pen.null;
    if (doPen) {
        m_Pen.Begin(mbox);
        if (pen.thin && thinOutline) {
            int64_t phase = 0;
            thinOutline(m_Pen, phase);
        } else if (cairo_t* cr = m_Pen.Cairo(false)) {
            EmitPath(cr, path, guard, 0.5);
            ApplyStroke(cr, pen);
            cairo_stroke(cr);
        }
        ClipMask(s, m_Pen);
    }
    if (doFill) {
        m_Fill.Begin(mbox);
        if (cairo_t* cr = m_Fill.Cairo(false)) {
            EmitPath(cr, path, guard, 0.0);
            cairo_set_fill_rule(cr, s.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                              : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        ClipMask(s, m_Fill);
        CompositeMask(m_Surface, m_Fill, doPen ? &m_Pen : nullptr, BrushPaint(s, m_Surface),
                      s.rop2);
    }
    if (doPen) {
        CompositeMask(m_Surface, m_Pen, nullptr, ColorPaint(m_Surface, pen.color), s.rop2);
    }
    return TRUE;
}

BOOL BitmapTarget::Polyline(GdiDc& dc, const POINT* points, size_t count) {
    const DWORD counts[1] = {static_cast<DWORD>(count)};
    return PolyPolyline(dc, points, counts, 1);
}

BOOL BitmapTarget::PolyPolyline(GdiDc& dc, const POINT* points, const DWORD* counts,
                                size_t figures) {
    if (!Ready(dc)) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const ResolvedPen pen = ResolvePen(s);
    if (pen.null) {
        return TRUE;
    }
    DevicePath path;
    size_t at = 0;
    for (size_t f = 0; f < figures; ++f) {
        AddPointsPath(path, s, points + at, counts[f], false);
        at += counts[f];
    }
    DeviceBox dbox;
    if (!path.Bounds(dbox.x0, dbox.y0, dbox.x1, dbox.y1)) {
        return TRUE;
    }
    const double margin = PenMargin(pen);
    m_Pen.Begin(Clipped(s, ToMaskBox(dbox, margin)));
    if (pen.thin) {
        const DashPattern* dash = pen.dash.count > 0 ? &pen.dash : nullptr;
        at = 0;
        for (size_t f = 0; f < figures; ++f) {
            int64_t phase = 0;
            for (size_t i = 0; i + 1 < counts[f]; ++i) {
                const POINT a = DevicePixel(s, points[at + i]);
                const POINT b = DevicePixel(s, points[at + i + 1]);
                m_Pen.ThinLine(a.x, a.y, b.x, b.y, dash, phase);
            }
            at += counts[f];
        }
    } else if (cairo_t* cr = m_Pen.Cairo(false)) {
        EmitPath(cr, path, Guard(margin), 0.5);
        ApplyStroke(cr, pen);
        cairo_stroke(cr);
    }
    ClipMask(s, m_Pen);
    CompositeMask(m_Surface, m_Pen, nullptr, ColorPaint(m_Surface, pen.color), s.rop2);
    return TRUE;
}

BOOL BitmapTarget::PolyPolygon(GdiDc& dc, const POINT* points, const INT* counts, size_t figures) {
    const DcState& s = dc.State();
    DevicePath path;
    size_t at = 0;
    for (size_t f = 0; f < figures; ++f) {
        const size_t n = static_cast<size_t>(counts[f]);
        AddPointsPath(path, s, points + at, n, true);
        at += n;
    }
    auto thin = [&](CoverageMask& mask, int64_t& phase) {
        const ResolvedPen pen = ResolvePen(s);
        const DashPattern* dash = pen.dash.count > 0 ? &pen.dash : nullptr;
        std::vector<POINT> pts;
        size_t first = 0;
        for (size_t f = 0; f < figures; ++f) {
            const size_t n = static_cast<size_t>(counts[f]);
            pts.clear();
            for (size_t i = 0; i < n; ++i) {
                pts.push_back(DevicePixel(s, points[first + i]));
            }
            ThinClosed(mask, pts, dash, phase);
            first += n;
        }
    };
    return DrawFigure(dc, path, true, thin);
}

BOOL BitmapTarget::DrawDevicePath(GdiDc& dc, const DevicePath& path, bool fill) {
    return DrawFigure(dc, path, fill, nullptr);
}

BOOL BitmapTarget::Rectangle(GdiDc& dc, const RECT& rect) {
    const DcState& s = dc.State();
    const FigureBox f = FigureBoxOf(s, rect);
    DevicePath path;
    AddRectanglePath(path, s, f.l, f.t, f.r, f.b);
    auto thin = [&](CoverageMask& mask, int64_t& phase) {
        const ResolvedPen pen = ResolvePen(s);
        const DashPattern* dash = pen.dash.count > 0 ? &pen.dash : nullptr;
        auto at = [&](double x, double y) {
            return DevicePixel(s, POINT{ClampToInt(x), ClampToInt(y)});
        };
        ThinClosed(mask, {at(f.l, f.t), at(f.r, f.t), at(f.r, f.b), at(f.l, f.b)}, dash, phase);
    };
    return DrawFigure(dc, path, true, thin);
}

BOOL BitmapTarget::Ellipse(GdiDc& dc, const RECT& rect) {
    const DcState& s = dc.State();
    const FigureBox f = FigureBoxOf(s, rect);
    DevicePath path;
    AddEllipsePath(path, s, f.l, f.t, f.r, f.b);
    return DrawFigure(dc, path, true, nullptr);
}

BOOL BitmapTarget::RoundRect(GdiDc& dc, const RECT& rect, int width, int height) {
    const DcState& s = dc.State();
    const FigureBox f = FigureBoxOf(s, rect);
    DevicePath path;
    AddRoundRectPath(path, s, f.l, f.t, f.r, f.b, width, height);
    return DrawFigure(dc, path, true, nullptr);
}

BOOL BitmapTarget::FillRect(GdiDc& dc, const RECT& rect, COLORREF color) {
    if (!Ready(dc)) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const double l = std::min(rect.left, rect.right);
    const double r = std::max(rect.left, rect.right);
    const double t = std::min(rect.top, rect.bottom);
    const double b = std::max(rect.top, rect.bottom);
    if (IsIdentityTransform(s)) {
        const DevicePoint p0 = ToDevice(s, l, t);
        const DevicePoint p1 = ToDevice(s, r, b);
        m_Fill.Begin(Clipped(
            s, MaskBox{ClampToInt(p0.x), ClampToInt(p0.y), ClampToInt(p1.x), ClampToInt(p1.y)}));
        const MaskBox& box = m_Fill.Box();
        for (int y = box.y0; y < box.y1; ++y) {
            std::memset(m_Fill.Row(y) + box.x0, 0xFF, static_cast<size_t>(box.x1 - box.x0));
        }
    } else {
        DevicePath path;
        AddRectanglePath(path, s, l, t, r, b);
        DeviceBox dbox;
        path.Bounds(dbox.x0, dbox.y0, dbox.x1, dbox.y1);
        m_Fill.Begin(Clipped(s, ToMaskBox(dbox, 1.0)));
        if (cairo_t* cr = m_Fill.Cairo(false)) {
            EmitPath(cr, path, Guard(1.0), 0.0);
            cairo_fill(cr);
        }
    }
    ClipMask(s, m_Fill);
    CompositeMask(m_Surface, m_Fill, nullptr, ColorPaint(m_Surface, color), R2_COPYPEN);
    return TRUE;
}

COLORREF BitmapTarget::SetPixel(GdiDc& dc, int x, int y, COLORREF color) {
    const PixelSurface* s = SourcePixels(dc);
    const POINT p = DevicePixel(dc.State(), POINT{x, y});
    if (s == nullptr || p.x < 0 || p.y < 0 || p.x >= s->width || p.y >= s->height) {
        return CLR_INVALID;
    }
    const DcState& c = dc.State();
    if (c.clipped && (p.x < c.clip.left || p.x >= c.clip.right || p.y < c.clip.top ||
                      p.y >= c.clip.bottom || (c.region && !c.region->Contains(p.x, p.y)))) {
        return CLR_INVALID;
    }
    const uint32_t value = ColorToPixel(*s, color);
    const uint32_t keep = ~PixelValueMask(*s);
    WritePixel(*s, p.x, p.y, (ReadPixel(*s, p.x, p.y) & keep) | (value & ~keep));
    return PixelToColor(*s, value);
}

COLORREF BitmapTarget::GetPixel(GdiDc& dc, int x, int y) {
    const PixelSurface* s = SourcePixels(dc);
    const POINT p = DevicePixel(dc.State(), POINT{x, y});
    if (s == nullptr || p.x < 0 || p.y < 0 || p.x >= s->width || p.y >= s->height) {
        return CLR_INVALID;
    }
    return PixelToColor(*s, ReadPixel(*s, p.x, p.y) & PixelValueMask(*s));
}
