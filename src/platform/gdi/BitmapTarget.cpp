/*
 * Draws GDI lines, polygons, rectangles, ellipses, rounded rectangles, filled boxes and single
 * pixels into the bitmap selected in a device context. Closed shapes become a Figure, a device
 * path with optional exact routines for its interior and thin outline, which DrawFigure turns into
 * coverage and composites with the brush and pen paints. Open lines and FillRect build their mask
 * themselves, while SetPixel and GetPixel work on the surface without one. The drawing calls share
 * m_Surface, m_Pen and m_Fill, so Ready has to succeed first: it takes the surface of the current
 * bitmap and fits both masks to it.
 */
#include "platform/gdi/BitmapTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/DevicePath.h"
#include "platform/gdi/EllipseRaster.h"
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

// The pattern refers to the array instead of copying it, so the array has to outlive the pattern,
// as the constants above do. The total is one full period: kDashDot gives 9 + 6 + 3 + 6 = 24.
template <size_t N> DashPattern MakeDash(const int (&lengths)[N]) {
    int total = 0;
    for (int v : lengths) {
        total += v;
    }
    return DashPattern{lengths, static_cast<int>(N), total};
}

// Solid and inside-frame styles end in the default case, and the empty pattern it returns is what
// callers read as an unbroken line. PS_ALTERNATE has one pattern for both kinds of pen.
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

// 8 by 8 hatch patterns from the brush origin, bit 7 of a row for x % 8 == 0. All six share one
// phase: the straight lines run through row 3 and column 3, where the diagonals cross.
constexpr uint8_t kHatchRows[6][8] = {
    {0, 0, 0, 0xFF, 0, 0, 0, 0},                      // HS_HORIZONTAL
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

// The defaults describe a pen that draws nothing, so ResolvePen can return early without setting a
// field. The width is in device pixels, already scaled.
struct ResolvedPen {
    bool null = true;
    bool thin = true;
    bool insideFrame = false; // a wide pen kept inside the box of the figure it outlines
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
    // An extended pen states its type; a pen from CreatePen counts as geometric only when wider
    // than 1. Only geometric widths follow the transform: width 3 at scale 2 gives 6 pixels, and
    // at scale 0.25 gives 0.75, which is then treated as thin. Other pens stay one pixel wide at
    // any scale.
    const bool geometric =
        pen->m_Extended ? (pen->m_Style & PS_TYPE_MASK) == PS_GEOMETRIC : pen->m_Width > 1;
    resolved.width = geometric ? pen->m_Width * DeviceScale(s) : 1.0;
    resolved.thin = resolved.width <= 1.0;
    resolved.insideFrame = !resolved.thin && pen->DashStyle() == PS_INSIDEFRAME;
    if (resolved.thin || pen->m_Extended) {
        // A wide pen made by CreatePen draws solid whatever its dash style.
        resolved.dash = DashFor(pen->DashStyle(), pen->m_Extended && geometric);
        // In OPAQUE mode the gaps of a styled pen take the background colour.
        resolved.dash.gap = s.bkMode == OPAQUE ? kGapCoverage : 0;
    }
    // Caps and joins are read from the style bits of extended geometric pens only; the rest keep
    // the round defaults of ResolvedPen.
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

// Pattern lengths are multiplied by the pen width, so kWideDash at width 4 becomes 12 on and 4
// off, while cosmetic lengths stay in pixels because their width is 1. The local array has room
// for 8 lengths and the longest pattern has 6. Without a pattern the dash is cleared explicitly,
// since a cairo context keeps the last one set.
void ApplyStroke(cairo_t* cr, const ResolvedPen& pen, bool dashed) {
    const double width = std::max(pen.width, 1.0);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, pen.cap);
    cairo_set_line_join(cr, pen.join);
    cairo_set_miter_limit(cr, 10.0);
    if (dashed && pen.dash.count > 0) {
        double dashes[8];
        const int n = std::min(pen.dash.count, 8);
        for (int i = 0; i < n; ++i) {
            dashes[i] = pen.dash.lengths[i] * width;
        }
        cairo_set_dash(cr, dashes, n, 0.0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

// A wide pen along the path, at pixel centres. A styled pen in OPAQUE mode first lays its whole
// line at gap coverage, then its dashes at full coverage over it.
void StrokeWide(cairo_t* cr, const DevicePath& path, const MaskBox& guard, const ResolvedPen& pen) {
    // The first stroke preserves the path because cairo_stroke would consume it and leave nothing
    // for the dashes. The source goes back to full alpha before the second stroke, and the
    // operator back to OVER at the end, so that later drawing in this context is not affected.
    EmitPath(cr, path, guard, 0.5);
    if (pen.dash.count > 0 && pen.dash.gap != 0) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, pen.dash.gap / 255.0);
        ApplyStroke(cr, pen, false);
        cairo_stroke_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    }
    ApplyStroke(cr, pen, true);
    cairo_stroke(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// NaN, the one value unequal to itself, becomes 0, since converting it to int is undefined. The
// limit is 2^30 rather than the int maximum, which leaves callers room to add a margin or a
// closing pixel without overflow. The cast truncates, so callers apply floor or ceil first.
int ClampToInt(double v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
}

// Without a world transform only the two origins matter, and the sum is formed in 64 bits so that
// it cannot overflow on the way. Otherwise the point is rounded to the nearest pixel with halves
// going up: 2.5 becomes 3 and -2.5 becomes -2.
POINT DevicePixel(const DcState& s, const POINT& p) {
    if (IsIdentityTransform(s)) {
        return POINT{static_cast<LONG>(int64_t{p.x} - s.windowOrg.x + s.viewportOrg.x),
                     static_cast<LONG>(int64_t{p.y} - s.windowOrg.y + s.viewportOrg.y)};
    }
    const DevicePoint d = ToDevice(s, p.x, p.y);
    return POINT{ClampToInt(std::floor(d.x + 0.5)), ClampToInt(std::floor(d.y + 0.5))};
}

// DevicePixel over a run of points, the transform tested once.
void DevicePixels(const DcState& s, const POINT* in, size_t n, POINT* out) {
    if (!IsIdentityTransform(s)) {
        std::transform(in, in + n, out, [&s](const POINT& p) { return DevicePixel(s, p); });
        return;
    }
    // The same shift as in DevicePixel, worked out once; the two must stay in step, or polygon
    // outlines would part from lines drawn through the same points.
    const int64_t dx = int64_t{s.viewportOrg.x} - s.windowOrg.x;
    const int64_t dy = int64_t{s.viewportOrg.y} - s.windowOrg.y;
    for (size_t i = 0; i < n; ++i) {
        out[i] = POINT{static_cast<LONG>(in[i].x + dx), static_cast<LONG>(in[i].y + dy)};
    }
}

// Starts inverted, so the first point added sets all four sides, and a box that never received a
// point is recognised by ToMaskBox as empty.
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

// The negated comparisons turn away NaN as well as inverted boxes. Left and top are inclusive,
// right and bottom exclusive, hence the extra 1: x from 2.3 to 5.2 with margin 1 gives floor(1.3)
// = 1 and ceil(6.2) + 1 = 8.
MaskBox ToMaskBox(const DeviceBox& box, double margin) {
    if (!(box.x0 <= box.x1) || !(box.y0 <= box.y1)) {
        return MaskBox{};
    }
    return MaskBox{ClampToInt(std::floor(box.x0 - margin)), ClampToInt(std::floor(box.y0 - margin)),
                   ClampToInt(std::ceil(box.x1 + margin)) + 1,
                   ClampToInt(std::ceil(box.y1 + margin)) + 1};
}

// Clipping may leave the sides crossed; such a result is replaced by the default box so that
// callers meet one form of empty.
MaskBox Clipped(const DcState& s, MaskBox box) {
    int64_t x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    ClipToState(s, x0, y0, x1, y1);
    if (x1 <= x0 || y1 <= y0) {
        return MaskBox{};
    }
    return MaskBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                   static_cast<int>(y1)};
}

// How far a stroke may reach from its path. A mitre tip extends up to half the width times the
// limit of 10 set in ApplyStroke, so the two numbers belong together; otherwise 1.5 covers the
// corner of a square cap, which lies 1.41 halves away. Width 4 gives 2 * 10 + 2 = 22 with mitre
// joins and 2 * 1.5 + 2 = 5 without. A null pen still leaves a pixel of room for the fill.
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
    // The last point is joined to the first by the wrapped index, and the phase is handed on by
    // reference so that dashes continue round the corners. When all points fall on one pixel no
    // segment has any length, and that pixel is set directly.
    bool moved = false;
    for (size_t i = 0; i < pts.size(); ++i) {
        const POINT& a = pts[i];
        const POINT& b = pts[i + 1 < pts.size() ? i + 1 : 0];
        moved = moved || a.x != b.x || a.y != b.y;
        mask.ThinLine(a.x, a.y, b.x, b.y, dash, phase);
    }
    if (!moved && !pts.empty()) {
        mask.SetPixel(pts[0].x, pts[0].y);
    }
}

// An exact test of the off-diagonal terms. A quarter turn also maps axes to axes, but its
// off-diagonal terms are not zero, so it is handled as a rotation.
bool KeepsAxes(const DcState& s) {
    return s.world.eM12 == 0.0f && s.world.eM21 == 0.0f;
}

// The box of a Rectangle, Ellipse or RoundRect as a box of pixel centres, edges included. Under
// a transform that keeps the axes (scaling, moving, flipping) the corners go to device pixels
// first, rounded to whole ones, and GDI's rule applies there: in the compatible mode the right
// and bottom pixel is left out, one pixel whatever the scale. Under a rotation the box stays
// logical and leaves out what one device pixel takes.
struct FigureFrame {
    bool device = false;
    double l = 0.0, t = 0.0, r = 0.0, b = 0.0;
    double pixel = 1.0; // one device pixel in the frame's units
};

double RoundToPixel(double v) {
    return ClampToInt(std::floor(v + 0.5));
}

FigureFrame FrameOf(const DcState& s, const RECT& box) {
    FigureFrame f;
    double x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
    if (KeepsAxes(s)) {
        const DevicePoint p0 = ToDevice(s, x0, y0);
        const DevicePoint p1 = ToDevice(s, x1, y1);
        x0 = RoundToPixel(p0.x);
        y0 = RoundToPixel(p0.y);
        x1 = RoundToPixel(p1.x);
        y1 = RoundToPixel(p1.y);
        f.device = true;
    } else {
        // At scale 2 a device pixel is 0.5 logical units. The lower bound keeps the division
        // finite when the transform collapses to scale 0.
        f.pixel = 1.0 / std::max(DeviceScale(s), 1e-9);
    }
    // A flipping transform or a box given backwards swaps the corners, so they are sorted before
    // the right and bottom pixel is dropped. A box from 10 to 20 at scale 2 becomes 20 to 40, then
    // 20 to 39 in the compatible mode. The max below keeps an empty box from turning inside out.
    f.l = std::min(x0, x1);
    f.t = std::min(y0, y1);
    f.r = std::max(x0, x1);
    f.b = std::max(y0, y1);
    if (s.graphicsMode != GM_ADVANCED) {
        f.r = std::max(f.l, f.r - f.pixel);
        f.b = std::max(f.t, f.b - f.pixel);
    }
    return f;
}

// PS_INSIDEFRAME: the figure shrinks so that the whole width of the pen lies inside the box.
// Returns the inset, in the frame's units.
double InsetForPen(FigureFrame& f, const ResolvedPen& pen) {
    if (!pen.insideFrame) {
        return 0.0;
    }
    // The frame runs through pixel centres, so half a pixel of the pen may lie beyond it. For a
    // pen 5 wide the inset is 2: a frame from 0 to 19 becomes 2 to 17, and the stroke then covers
    // -0.5 to 19.5, exactly pixels 0 to 19. A side shorter than two insets collapses to its
    // middle, yet the full inset is still returned.
    const double inset = (pen.width - 1.0) / 2.0 * f.pixel;
    auto shrink = [inset](double& lo, double& hi) {
        if (hi - lo >= 2.0 * inset) {
            lo += inset;
            hi -= inset;
        } else {
            lo = hi = (lo + hi) / 2.0;
        }
    };
    shrink(f.l, f.r);
    shrink(f.t, f.b);
    return inset;
}

// The state figures of a device frame are built with: device pixels, no transform.
DcState DeviceState(const DcState& s) {
    // FrameOf has already taken the corners to device pixels; building the path with the original
    // state would transform them a second time. Everything but the transform and the origins is
    // copied unchanged.
    DcState d = s;
    d.world = XFORM{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    d.windowOrg = POINT{0, 0};
    d.viewportOrg = POINT{0, 0};
    return d;
}

// Fills the whole-pixel box [x0, x1) x [y0, y1), clipped to the mask's box.
void FillBox(CoverageMask& mask, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // The column is added to the row pointer as it is, so rows are addressed by bitmap column and
    // not from the mask's left side. After the cut x1 may lie below x0; the loop condition stops
    // that case, whose negative width would become a huge size_t.
    const MaskBox& m = mask.Box();
    if (m.Empty()) {
        return;
    }
    x0 = std::max<int64_t>(x0, m.x0);
    y0 = std::max<int64_t>(y0, m.y0);
    x1 = std::min<int64_t>(x1, m.x1);
    y1 = std::min<int64_t>(y1, m.y1);
    for (int64_t y = y0; y < y1 && x0 < x1; ++y) {
        std::memset(mask.Row(static_cast<int>(y)) + x0, 0xFF, static_cast<size_t>(x1 - x0));
    }
}

} // namespace

// The surface is taken afresh on every call, because another bitmap may have been selected since
// the last one. Both masks are fitted even if the caller needs only one, and a failure of either
// counts as not ready.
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

// Leaves the masks alone, which suits callers that only read or write pixels. The pointer leads to
// m_Surface, so the next call to this method, Pixels or Ready on the same target changes what it
// shows.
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

// The paint points into the brush's own pattern or the static hatch table, so the brush has to
// live until the compositing is done. A null brush yields a default paint with only the origin
// set.
Paint BitmapTarget::BrushPaint(const DcState& state, const PixelSurface& s, const GdiBrush* brush) {
    Paint paint;
    paint.originX = state.brushOrg.x;
    paint.originY = state.brushOrg.y;
    if (brush == nullptr) {
        return paint;
    }
    paint.fore = ColorToPixel(s, brush->m_DcBrush ? state.dcBrushColor : brush->m_Color);
    if (brush->m_HasPattern) {
        paint.pattern = brush->m_Pattern.data();
        // GDI gives the 1 bits of a monochrome pattern the background colour and the 0 bits the
        // text colour, so fore comes from the background here, unlike for a hatch, whose lines
        // take the brush colour.
        paint.fore = ColorToPixel(s, brush->m_MonoPattern ? state.bkColor : brush->m_Color);
        paint.back = ColorToPixel(s, brush->m_MonoPattern ? state.textColor : brush->m_Back);
    } else if (brush->m_Style == BS_HATCHED && brush->m_Hatch <= HS_DIAGCROSS) {
        paint.pattern = kHatchRows[brush->m_Hatch];
        paint.back = ColorToPixel(s, state.bkColor);
        paint.backTransparent = state.bkMode == TRANSPARENT;
    }
    return paint;
}

// The OPAQUE test here mirrors the one in ResolvePen: there the gaps get their coverage, here
// their colour. If only one of them changed, the gaps and their paint would no longer match.
Paint BitmapTarget::PenPaint(const DcState& state, const PixelSurface& s, COLORREF color,
                             bool styled) {
    Paint paint = ColorPaint(s, color);
    if (styled && state.bkMode == OPAQUE) {
        paint.back = ColorToPixel(s, state.bkColor);
        paint.gapsBack = true;
    }
    return paint;
}

// The bitmap grown on each side by the margin and two more pixels: margin 5 on a bitmap 100 wide
// gives -7 to 107.
MaskBox BitmapTarget::Guard(double margin) const {
    const int m = ClampToInt(std::ceil(margin)) + 2;
    return MaskBox{-m, -m, m_Surface.width + m, m_Surface.height + m};
}

// The short way for a plain solid fill, writing spans straight to the surface without a mask. True
// means the fill is finished, also when nothing of it is visible; false sends DrawFigure on to the
// mask. An exact interior, a clip region, a pattern or coloured gaps all need that longer way. The
// half-pixel offset and the polygon fill mode are the ones DrawFigure hands to cairo, so both ways
// follow the same rule.
bool BitmapTarget::FillRuns(const DcState& s, const Figure& figure, const Paint& paint,
                            const MaskBox& box, const MaskBox& guard) {
    if (figure.interior || s.region || paint.pattern != nullptr || paint.gapsBack) {
        return false;
    }
    // The box the mask would take for the figure: cut to the bitmap.
    const MaskBox cut{
        std::clamp(box.x0, 0, m_Surface.width), std::clamp(box.y0, 0, m_Surface.height),
        std::clamp(box.x1, 0, m_Surface.width), std::clamp(box.y1, 0, m_Surface.height)};
    if (cut.Empty()) {
        return true;
    }
    if (!m_Spans.Build(figure.path, guard, cut, 0.5, s.polyFillMode == WINDING)) {
        return false;
    }
    const SolidFill fill(m_Surface, paint.fore, s.rop2);
    m_Spans.ForEach([&fill](int y, const int* runs, size_t count) { fill.Runs(y, runs, count); });
    return true;
}

BOOL BitmapTarget::DrawFigure(GdiDc& dc, const Figure& figure) {
    if (!Ready(dc)) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const ResolvedPen pen = ResolvePen(s);
    const GdiBrush* brush = GdiHandleTable::Get().FindAs<GdiBrush>(s.brush);
    const bool doFill = figure.fill && brush != nullptr && !brush->IsNull();
    DeviceBox dbox;
    // A path without bounds has nothing to draw, which counts as success.
    if (!figure.path.Bounds(dbox.x0, dbox.y0, dbox.x1, dbox.y1)) {
        return TRUE;
    }
    const double margin = PenMargin(pen);
    // Both masks share this box, so its margin is taken from the pen even for the fill.
    const MaskBox mbox = Clipped(s, ToMaskBox(dbox, margin));
    const MaskBox guard = Guard(margin);

    const bool doPen = !pen.null;
    const Paint penPaint = PenPaint(s, m_Surface, pen.color, pen.dash.count > 0);
    const Paint brushPaint = doFill ? BrushPaint(s, m_Surface, brush) : Paint{};
    // A pen of the brush's own solid colour lands in the fill's mask: one composite writes both.
    const bool onePaint = doPen && doFill && !penPaint.gapsBack && brushPaint.pattern == nullptr &&
                          brushPaint.fore == penPaint.fore;
    // Takes the mask as a parameter because the outline goes to m_Pen or, when one paint serves
    // both, into m_Fill. Thin pens use the figure's own pixel stepping if it has one; figures
    // without it, such as RoundRect, are stroked by cairo even at one pixel.
    auto outline = [&](CoverageMask& mask) {
        if (pen.thin && figure.thinOutline) {
            figure.thinOutline(mask, pen.dash.count > 0 ? &pen.dash : nullptr);
        } else if (cairo_t* cr = mask.Cairo(false)) {
            StrokeWide(cr, figure.path, guard, pen);
        }
    };
    if (doFill && !doPen && FillRuns(s, figure, brushPaint, mbox, guard)) {
        return TRUE;
    }
    // The pen's mask has to be complete before the fill is composited, since that call takes it as
    // an argument. The pen itself is composited last, over the fill.
    if (doPen && !onePaint) {
        m_Pen.Begin(mbox);
        outline(m_Pen);
        ClipMask(s, m_Pen);
    }
    if (doFill) {
        m_Fill.Begin(mbox);
        if (figure.interior) {
            figure.interior(m_Fill);
        } else if (cairo_t* cr = m_Fill.Cairo(false)) {
            // At pixel centres, as the pen: a pixel is filled when its centre is inside.
            EmitPath(cr, figure.path, guard, 0.5);
            cairo_set_fill_rule(cr, s.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                              : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        if (onePaint) {
            // With the outline in the fill's mask, a pixel covered by both meets the raster
            // operation once; under R2_XORPEN two passes of the same colour would cancel out.
            outline(m_Fill);
        }
        ClipMask(s, m_Fill);
        CompositeMask(m_Surface, m_Fill, doPen && !onePaint ? &m_Pen : nullptr, brushPaint, s.rop2);
    }
    if (doPen && !onePaint) {
        CompositeMask(m_Surface, m_Pen, nullptr, penPaint, s.rop2);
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
    // The path serves to find the bounds for every pen, but only wide pens are stroked along it;
    // thin ones step through the points again below.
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
            // Dashes run on through the corners of one polyline and start anew with the next.
            int64_t phase = 0;
            // Written as i + 1 < count because the count is unsigned: count - 1 would wrap round
            // for an empty polyline.
            for (size_t i = 0; i + 1 < counts[f]; ++i) {
                const POINT a = DevicePixel(s, points[at + i]);
                const POINT b = DevicePixel(s, points[at + i + 1]);
                m_Pen.ThinLine(a.x, a.y, b.x, b.y, dash, phase);
            }
            at += counts[f];
        }
    } else if (cairo_t* cr = m_Pen.Cairo(false)) {
        StrokeWide(cr, path, Guard(margin), pen);
    }
    ClipMask(s, m_Pen);
    CompositeMask(m_Surface, m_Pen, nullptr, PenPaint(s, m_Surface, pen.color, pen.dash.count > 0),
                  s.rop2);
    return TRUE;
}

// Adds every polygon to one path, so that the fill mode decides about overlaps and holes between
// them. The readiness check is left to DrawFigure.
BOOL BitmapTarget::PolyPolygon(GdiDc& dc, const POINT* points, const INT* counts, size_t figures) {
    const DcState& s = dc.State();
    Figure figure;
    size_t at = 0;
    for (size_t f = 0; f < figures; ++f) {
        const size_t n = static_cast<size_t>(counts[f]);
        AddPointsPath(figure.path, s, points + at, n, true);
        at += n;
    }
    // Captures the locals and the caller's arrays by reference, which holds because DrawFigure
    // runs it before returning. By then `at` is the sum of all counts, 7 for polygons of 3 and 4
    // points, enough for the buffer never to grow. Unlike in PolyPolyline, the dash phase carries
    // over from one polygon to the next.
    figure.thinOutline = [&](CoverageMask& mask, const DashPattern* dash) {
        int64_t phase = 0;
        std::vector<POINT> pts;
        pts.reserve(at);
        size_t first = 0;
        for (size_t f = 0; f < figures; ++f) {
            const size_t n = static_cast<size_t>(counts[f]);
            pts.resize(n);
            DevicePixels(s, points + first, n, pts.data());
            ThinClosed(mask, pts, dash, phase);
            first += n;
        }
    };
    return DrawFigure(dc, figure);
}

// The path is already in device coordinates, so the transform is not applied. No thin outline
// routine is set, which leaves even one-pixel pens to cairo.
BOOL BitmapTarget::DrawDevicePath(GdiDc& dc, const DevicePath& path, bool fill) {
    Figure figure;
    figure.path = path;
    figure.fill = fill;
    return DrawFigure(dc, figure);
}

BOOL BitmapTarget::Rectangle(GdiDc& dc, const RECT& rect) {
    const DcState& s = dc.State();
    FigureFrame f = FrameOf(s, rect);
    InsetForPen(f, ResolvePen(s));
    // A device frame needs the state without a transform; a rotated frame is still logical and
    // keeps the real one. Both the path and the corner lambda below depend on this choice.
    const DcState frameState = f.device ? DeviceState(s) : s;
    Figure figure;
    AddRectanglePath(figure.path, frameState, f.l, f.t, f.r, f.b);
    figure.thinOutline = [&](CoverageMask& mask, const DashPattern* dash) {
        auto at = [&](double x, double y) {
            const DevicePoint d = ToDevice(frameState, x, y);
            return POINT{ClampToInt(std::floor(d.x + 0.5)), ClampToInt(std::floor(d.y + 0.5))};
        };
        int64_t phase = 0;
        ThinClosed(mask, {at(f.l, f.t), at(f.r, f.t), at(f.r, f.b), at(f.l, f.b)}, dash, phase);
    };
    if (f.device) {
        // Left and top edges in, right and bottom out, as a polygon through the pixel centres.
        figure.interior = [&](CoverageMask& mask) {
            // A box from 10 to 20 has the frame 10 to 19 in the compatible mode, and this fills
            // columns 10 to 18; column 19 belongs to the outline. Ceil matters after an inset by
            // half pixels: an edge at 11.5 starts the fill at 12.
            FillBox(mask, static_cast<int64_t>(std::ceil(f.l)),
                    static_cast<int64_t>(std::ceil(f.t)), static_cast<int64_t>(std::ceil(f.r)),
                    static_cast<int64_t>(std::ceil(f.b)));
        };
    }
    return DrawFigure(dc, figure);
}

BOOL BitmapTarget::Ellipse(GdiDc& dc, const RECT& rect) {
    const DcState& s = dc.State();
    FigureFrame f = FrameOf(s, rect);
    const ResolvedPen pen = ResolvePen(s);
    InsetForPen(f, pen);
    Figure figure;
    AddEllipsePath(figure.path, f.device ? DeviceState(s) : s, f.l, f.t, f.r, f.b);
    // The exact routines work on an upright box in device pixels, so a rotated ellipse gets
    // neither and is drawn from its path. The box is captured by value.
    if (f.device) {
        const EllipseBox box{f.l, f.t, f.r, f.b};
        if (pen.dash.count == 0) {
            // A styled pen needs the length along the curve: cairo dashes that one.
            figure.thinOutline = [box](CoverageMask& mask, const DashPattern*) {
                EllipseOutline(mask, box);
            };
        }
        figure.interior = [box](CoverageMask& mask) { EllipseInterior(mask, box); };
    }
    return DrawFigure(dc, figure);
}

BOOL BitmapTarget::RoundRect(GdiDc& dc, const RECT& rect, int width, int height) {
    const DcState& s = dc.State();
    FigureFrame f = FrameOf(s, rect);
    const double inset = InsetForPen(f, ResolvePen(s));
    // The corner ellipse, in the frame's units and shrunk with the frame.
    double w = std::fabs(static_cast<double>(width));
    double h = std::fabs(static_cast<double>(height));
    if (f.device) {
        w *= std::fabs(s.world.eM11);
        h *= std::fabs(s.world.eM22);
    }
    w = std::max(0.0, w - 2.0 * inset);
    h = std::max(0.0, h - 2.0 * inset);
    Figure figure;
    AddRoundRectPath(figure.path, f.device ? DeviceState(s) : s, f.l, f.t, f.r, f.b, w, h);
    return DrawFigure(dc, figure);
}

// Uses the brush passed in, not the selected one, and R2_COPYPEN whatever raster operation the
// context holds. No pen is involved and no pixel is dropped for the compatible mode: the right and
// bottom edges are simply exclusive, so 10 to 20 fills columns 10 to 19.
BOOL BitmapTarget::FillRect(GdiDc& dc, const RECT& rect, const GdiBrush& brush) {
    if (!Ready(dc)) {
        return FALSE;
    }
    const DcState& s = dc.State();
    const double l = std::min(rect.left, rect.right);
    const double r = std::max(rect.left, rect.right);
    const double t = std::min(rect.top, rect.bottom);
    const double b = std::max(rect.top, rect.bottom);
    if (KeepsAxes(s)) {
        const DevicePoint p0 = ToDevice(s, l, t);
        const DevicePoint p1 = ToDevice(s, r, b);
        const double x0 = RoundToPixel(p0.x), x1 = RoundToPixel(p1.x);
        const double y0 = RoundToPixel(p0.y), y1 = RoundToPixel(p1.y);
        m_Fill.Begin(
            Clipped(s, MaskBox{ClampToInt(std::min(x0, x1)), ClampToInt(std::min(y0, y1)),
                               ClampToInt(std::max(x0, x1)), ClampToInt(std::max(y0, y1))}));
        // The mask's box is read back after Begin, which may have cut it to the bitmap. The box is
        // the rectangle itself here, so filling all of it is the whole drawing.
        const MaskBox& box = m_Fill.Box();
        FillBox(m_Fill, box.x0, box.y0, box.x1, box.y1);
    } else {
        DevicePath path;
        AddRectanglePath(path, s, l, t, r, b);
        DeviceBox dbox;
        path.Bounds(dbox.x0, dbox.y0, dbox.x1, dbox.y1);
        m_Fill.Begin(Clipped(s, ToMaskBox(dbox, 1.0)));
        if (cairo_t* cr = m_Fill.Cairo(false)) {
            EmitPath(cr, path, Guard(1.0), 0.5);
            cairo_fill(cr);
        }
    }
    ClipMask(s, m_Fill);
    // The brush as it is: its pattern and, in OPAQUE mode, the background colour between.
    CompositeMask(m_Surface, m_Fill, nullptr, BrushPaint(s, m_Surface, &brush), R2_COPYPEN);
    return TRUE;
}

// Writes the colour directly, without brush or raster operation. A point outside the bitmap or the
// clip gives CLR_INVALID and changes nothing; the clip's rectangle is tested before its region.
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
    // Bits of the pixel that carry no colour keep their old value: with a mask of 0x00FFFFFF the
    // top byte would survive. The result is the colour as the surface can hold it, which may
    // differ from the one asked for.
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
    // Bits that carry no colour are masked off first, so they cannot influence the conversion.
    return PixelToColor(*s, ReadPixel(*s, p.x, p.y) & PixelValueMask(*s));
}
