/*
 * Paints paths into the bitmap behind a device context. OpenCanvas must succeed first: it finds
 * the pixels and fixes the area and origin that the other calls rely on. PaintPath then works out
 * a box in device pixels, has cairo draw the figures into the raster's coverage mask within that
 * box, and blends the colour through the mask. ClearArea takes the same last step with a mask of
 * full coverage. Both use the one mask of the raster, so each figure has to be blended before the
 * next begins.
 */
#include "platform/d2d/D2dRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <cairo.h>

#include "platform/d2d/D2dStrokeStyle.h"
#include "platform/gdi/BitmapTarget.h"
#include "platform/gdi/Compositor.h"
#include "platform/gdi/GdiDc.h"

namespace {

// Starts inside out, so the first point taken in sets all four edges.
struct DeviceBox {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
};

// A singular matrix would put the cairo context into an error state that cairo_restore does not
// clear. The products are taken in double, where finite floats cannot overflow.
bool Invertible(const D2D1_MATRIX_3X2_F& m) {
    const double det = double(m._11) * m._22 - double(m._12) * m._21;
    return std::isfinite(det) && det != 0.0 && std::isfinite(m._31) && std::isfinite(m._32);
}

// How far a stroke reaches beyond the path, in device pixels, before antialiasing.
double StrokeReach(const D2dCanvas& c, const D2dStroke& stroke) {
    const D2D1_MATRIX_3X2_F& m = c.transform;
    // The sum of the lengths of the two transformed unit vectors is never less than the matrix's
    // greatest stretch, so the reach may come out too large but not too small. With no scaling it
    // is 2, so a stroke 4 wide with factor 1.5 gets 4 / 2 * 2 * 1.5 = 6 pixels.
    const double scale =
        std::hypot(double(m._11), double(m._12)) + std::hypot(double(m._21), double(m._22));
    double factor = 1.5; // square caps reach half the width times the square root of 2
    if (stroke.style == nullptr) {
        // Without a style SetStroke uses miter joins with limit 10, so a sharp corner can reach
        // ten half widths. The two values must stay equal.
        factor = 10.0;
    } else if (stroke.style->GetLineJoin() == D2D1_LINE_JOIN_MITER ||
               stroke.style->GetLineJoin() == D2D1_LINE_JOIN_MITER_OR_BEVEL) {
        factor = std::max(factor, double(stroke.style->GetMiterLimit()));
    }
    return stroke.width / 2.0 * scale * factor;
}

// The device box of the path's points (a cubic stays inside its control points), or false
// when a point is not finite.
bool PathBox(const D2dCanvas& c, const D2dPath& path, DeviceBox& box) {
    const D2D1_MATRIX_3X2_F& m = c.transform;
    for (const D2D1_POINT_2F& p : path.points) {
        // The same mapping as PaintPath gives cairo: the transform first, then the shift to the
        // bound rectangle's corner. If they differed, the mask box would cut the figure off.
        const double x = p.x * double(m._11) + p.y * double(m._21) + m._31 + c.origin.x;
        const double y = p.x * double(m._12) + p.y * double(m._22) + m._32 + c.origin.y;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return false;
        }
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
    }
    return !path.points.empty();
}

// Grows the box by the stroke's reach and a margin for soft edges, rounds it outwards and cuts it
// to the canvas area. A figure wholly outside leaves a box whose start lies past its end, which
// PaintPath takes as nothing to draw.
MaskBox ToMaskBox(const D2dCanvas& c, const DeviceBox& b, double reach) {
    constexpr double kAntialias = 2.0;
    const double limit = 1e9; // far outside any bitmap, still an int
    auto clampInt = [&](double v) { return int(std::clamp(v, -limit, limit)); };
    MaskBox box;
    box.x0 = std::max(int(c.area.left), clampInt(std::floor(b.x0 - reach - kAntialias)));
    box.y0 = std::max(int(c.area.top), clampInt(std::floor(b.y0 - reach - kAntialias)));
    box.x1 = std::min(int(c.area.right), clampInt(std::ceil(b.x1 + reach + kAntialias)));
    box.y1 = std::min(int(c.area.bottom), clampInt(std::ceil(b.y1 + reach + kAntialias)));
    return box;
}

// Adds the figures to cairo's path; for a fill only the filled ones, each closed.
void AddPath(cairo_t* cr, const D2dPath& path, bool fill) {
    // Index of the next unread point. It has to advance for skipped figures too, by 1 for a start
    // or line and by 3 for a curve, or later figures would read the wrong points.
    size_t p = 0;
    bool skip = false;
    for (D2dVerb verb : path.verbs) {
        switch (verb) {
        case D2dVerb::BeginFilled:
        case D2dVerb::BeginHollow:
            skip = fill && verb == D2dVerb::BeginHollow;
            if (!skip) {
                cairo_move_to(cr, path.points[p].x, path.points[p].y);
            }
            p += 1;
            break;
        case D2dVerb::Line:
            if (!skip) {
                cairo_line_to(cr, path.points[p].x, path.points[p].y);
            }
            p += 1;
            break;
        case D2dVerb::Bezier:
            if (!skip) {
                cairo_curve_to(cr, path.points[p].x, path.points[p].y, path.points[p + 1].x,
                               path.points[p + 1].y, path.points[p + 2].x, path.points[p + 2].y);
            }
            p += 3;
            break;
        case D2dVerb::EndClosed:
            if (!skip) {
                cairo_close_path(cr);
            }
            break;
        // Nothing to do for a fill either, as cairo closes open figures itself when filling.
        case D2dVerb::EndOpen:
            break;
        }
    }
}

cairo_line_cap_t CairoCap(D2D1_CAP_STYLE cap) {
    switch (cap) {
    case D2D1_CAP_STYLE_SQUARE:
        return CAIRO_LINE_CAP_SQUARE;
    case D2D1_CAP_STYLE_ROUND:
    case D2D1_CAP_STYLE_TRIANGLE: // cairo has no triangle; the round cap reaches as far
        return CAIRO_LINE_CAP_ROUND;
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t CairoJoin(D2D1_LINE_JOIN join) {
    switch (join) {
    case D2D1_LINE_JOIN_BEVEL:
        return CAIRO_LINE_JOIN_BEVEL;
    case D2D1_LINE_JOIN_ROUND:
        return CAIRO_LINE_JOIN_ROUND;
    // Both miter joins end up here; cairo bevels a corner that goes past the limit.
    default:
        return CAIRO_LINE_JOIN_MITER;
    }
}

// cairo keeps one cap for a whole stroke: the dash cap when dashed, else the start cap (the
// engine's styles give all three the same cap). Both limits count the miter against half the
// width the same way, so the value passes unchanged.
void SetStroke(cairo_t* cr, const D2dStroke& stroke) {
    cairo_set_line_width(cr, stroke.width);
    if (stroke.style == nullptr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 10.0);
        return;
    }
    const D2dStrokeStyle& s = *stroke.style;
    const std::vector<double>& pattern = s.Pattern();
    double total = 0.0;
    for (double d : pattern) {
        total += d;
    }
    // cairo rejects a dash array whose lengths are all zero, so such a pattern is drawn solid,
    // with the start cap.
    const bool dashed = !pattern.empty() && total > 0.0;
    cairo_set_line_cap(cr, CairoCap(dashed ? s.GetDashCap() : s.GetStartCap()));
    cairo_set_line_join(cr, CairoJoin(s.GetLineJoin()));
    cairo_set_miter_limit(cr, s.GetMiterLimit());
    if (dashed) {
        std::vector<double> lengths(pattern);
        for (double& d : lengths) {
            // Patterns count in stroke widths and cairo in user units: {2, 2} at width 3 becomes 6
            // on, 6 off. The dash offset is scaled the same way.
            d *= stroke.width;
        }
        cairo_set_dash(cr, lengths.data(), int(lengths.size()), s.GetDashOffset() * stroke.width);
    }
}

} // namespace

bool OpenCanvas(HDC hdc, const RECT& bound, D2dCanvas& canvas) {
    GdiDc* dc = FindGdiDc(hdc);
    BitmapTarget* raster = dc != nullptr ? dc->Target().Raster() : nullptr;
    const PixelSurface* pixels = raster != nullptr ? raster->Pixels(*dc) : nullptr;
    if (pixels == nullptr) {
        return false;
    }
    canvas.raster = raster;
    canvas.pixels = pixels;
    // The origin keeps the uncut corner while the area is cut to the bitmap. For a bound rectangle
    // starting at -10 the area starts at 0, but the target's (0, 0) stays at -10, so figures do
    // not shift.
    canvas.origin = {bound.left, bound.top};
    canvas.area = {std::max(bound.left, LONG(0)), std::max(bound.top, LONG(0)),
                   std::min(bound.right, LONG(pixels->width)),
                   std::min(bound.bottom, LONG(pixels->height))};
    // Also false when nothing of the bound rectangle lies on the bitmap, although the canvas has
    // been filled in by then.
    return canvas.area.right > canvas.area.left && canvas.area.bottom > canvas.area.top;
}

void PaintPath(D2dCanvas& c, const D2dPath& path, const D2dStroke* stroke, COLORREF color,
               double opacity) {
    // Written as a negated comparison so that a NaN opacity is turned away too; the width check
    // below does the same.
    if (!(opacity > 0.0) || path.Empty() || !Invertible(c.transform)) {
        return;
    }
    if (stroke != nullptr && !(stroke->width > 0.0 && std::isfinite(stroke->width))) {
        return;
    }
    DeviceBox bounds;
    if (!PathBox(c, path, bounds)) {
        return;
    }
    const double reach = stroke != nullptr ? StrokeReach(c, *stroke) : 0.0;
    CoverageMask& mask = c.raster->FigureMask();
    mask.Begin(ToMaskBox(c, bounds, reach));
    if (mask.Box().Empty()) {
        return;
    }
    cairo_t* cr = mask.Cairo(true);
    if (cr == nullptr) {
        return;
    }
    // The transform, line width, dashes and fill rule set from here on are undone by the restore,
    // so they do not leak into the next figure drawn on this context.
    cairo_save(cr);
    // cairo applies the transform added last to the points first, so the shift to the origin must
    // come before the target's own matrix. The other order would scale and turn the origin as
    // well.
    cairo_translate(cr, c.origin.x, c.origin.y);
    const D2D1_MATRIX_3X2_F& m = c.transform;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m._11, m._12, m._21, m._22, m._31, m._32);
    cairo_transform(cr, &matrix);
    // Added under the full transform. That also stays in force for the stroke, so the pen is
    // scaled and skewed along with the figure.
    AddPath(cr, path, stroke == nullptr);
    if (stroke == nullptr) {
        cairo_set_fill_rule(cr, path.fillMode == D2D1_FILL_MODE_WINDING ? CAIRO_FILL_RULE_WINDING
                                                                        : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    } else {
        SetStroke(cr, *stroke);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    BlendMask(*c.pixels, mask, color, opacity);
}

void ClearArea(D2dCanvas& c, COLORREF color) {
    CoverageMask& mask = c.raster->FigureMask();
    // The area is already in device pixels and cut to the bitmap, so neither the origin nor the
    // transform plays a part.
    mask.Begin({int(c.area.left), int(c.area.top), int(c.area.right), int(c.area.bottom)});
    const MaskBox& box = mask.Box();
    for (int y = box.y0; y < box.y1; ++y) {
        std::memset(mask.Row(y) + box.x0, 0xFF, size_t(box.x1 - box.x0));
    }
    BlendMask(*c.pixels, mask, color, 1.0);
}
