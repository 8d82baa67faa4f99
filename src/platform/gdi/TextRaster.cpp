#include "platform/gdi/TextRaster.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/BitmapTarget.h"
#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/GdiDc.h"

namespace {

// Cairo path operations in device pixels, gathered before the mask's box is known.
class DevicePathSink : public OutlineSink {
public:
    DevicePathSink(const DcState& state, const OutlineTransform& toLogical)
        : m_State(state), m_T(toLogical) {}
    void SetTransform(const OutlineTransform& t) { m_T = t; }

    void Begin(OutlinePoint p) override {
        m_Current = Map(p);
        Add(Op::Move, m_Current);
    }
    void Line(OutlinePoint p) override {
        m_Current = Map(p);
        Add(Op::Line, m_Current);
    }
    void QSpline(const OutlinePoint* pts, size_t n) override {
        for (size_t i = 0; i + 1 < n; ++i) {
            const OutlinePoint c = Map(pts[i]);
            const OutlinePoint end =
                i + 2 == n
                    ? Map(pts[n - 1])
                    : Map({(pts[i].x + pts[i + 1].x) / 2.0, (pts[i].y + pts[i + 1].y) / 2.0});
            const OutlinePoint c1{m_Current.x + 2.0 / 3.0 * (c.x - m_Current.x),
                                  m_Current.y + 2.0 / 3.0 * (c.y - m_Current.y)};
            const OutlinePoint c2{end.x + 2.0 / 3.0 * (c.x - end.x),
                                  end.y + 2.0 / 3.0 * (c.y - end.y)};
            AddCurve(c1, c2, end);
        }
    }
    void Cubic(OutlinePoint a, OutlinePoint b, OutlinePoint c) override {
        AddCurve(Map(a), Map(b), Map(c));
    }
    void End() override { Add(Op::Close, m_Current); }

    // A filled quadrilateral given by offsets, for marks and lines.
    void Quad(const OutlinePoint (&corners)[4]) {
        Begin(corners[0]);
        for (int i = 1; i < 4; ++i) {
            Line(corners[i]);
        }
        End();
    }

    bool Empty() const { return m_Ops.empty() || !(m_X0 <= m_X1); }
    MaskBox Box(const RECT* clip) const {
        MaskBox box{Floor(m_X0) - 1, Floor(m_Y0) - 1, Floor(m_X1) + 2, Floor(m_Y1) + 2};
        if (clip != nullptr) {
            box.x0 = std::max(box.x0, int(clip->left));
            box.y0 = std::max(box.y0, int(clip->top));
            box.x1 = std::min(box.x1, int(clip->right));
            box.y1 = std::min(box.y1, int(clip->bottom));
        }
        return box;
    }
    void Fill(cairo_t* cr) const {
        size_t p = 0;
        for (Op op : m_Ops) {
            switch (op) {
            case Op::Move:
                cairo_move_to(cr, m_Points[p].x, m_Points[p].y);
                ++p;
                break;
            case Op::Line:
                cairo_line_to(cr, m_Points[p].x, m_Points[p].y);
                ++p;
                break;
            case Op::Curve:
                cairo_curve_to(cr, m_Points[p].x, m_Points[p].y, m_Points[p + 1].x,
                               m_Points[p + 1].y, m_Points[p + 2].x, m_Points[p + 2].y);
                p += 3;
                break;
            case Op::Close:
                cairo_close_path(cr);
                ++p;
                break;
            }
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }

private:
    enum class Op : uint8_t { Move, Line, Curve, Close };
    static int Floor(double v) { return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)); }

    OutlinePoint Map(OutlinePoint p) const {
        const OutlinePoint l = m_T.Apply(p);
        const DevicePoint d = ToDevice(m_State, l.x, l.y);
        return {d.x, d.y};
    }
    void Add(Op op, OutlinePoint p) {
        m_Ops.push_back(op);
        m_Points.push_back(p);
        Grow(p);
    }
    void AddCurve(OutlinePoint a, OutlinePoint b, OutlinePoint c) {
        m_Ops.push_back(Op::Curve);
        for (const OutlinePoint& p : {a, b, c}) {
            m_Points.push_back(p);
            Grow(p);
        }
        m_Current = c;
    }
    void Grow(OutlinePoint p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            m_X0 = HUGE_VAL; // a figure far out of reach draws nothing
            m_X1 = -HUGE_VAL;
            return;
        }
        m_X0 = std::min(m_X0, p.x);
        m_Y0 = std::min(m_Y0, p.y);
        m_X1 = std::max(m_X1, p.x);
        m_Y1 = std::max(m_Y1, p.y);
    }

    const DcState& m_State;
    OutlineTransform m_T;
    OutlinePoint m_Current;
    std::vector<Op> m_Ops;
    std::vector<OutlinePoint> m_Points;
    double m_X0 = HUGE_VAL, m_Y0 = HUGE_VAL, m_X1 = -HUGE_VAL, m_Y1 = -HUGE_VAL;
};

// Offsets (along, across the baseline, y down) to logical units: turned by the escapement
// counter-clockwise on the page, then moved to the reference point.
OutlineTransform LineFrame(const FontInstance& font, const TextPlacement& at) {
    const double c = std::cos(font.escapement), s = std::sin(font.escapement);
    OutlineTransform t;
    t.xx = c;
    t.xy = s;
    t.yx = -s;
    t.yy = c;
    t.dx = at.x + c * at.along + s * at.across;
    t.dy = at.y - s * at.along + c * at.across;
    return t;
}

OutlineTransform Compose(const OutlineTransform& outer, const OutlineTransform& inner) {
    OutlineTransform t;
    t.xx = outer.xx * inner.xx + outer.xy * inner.yx;
    t.xy = outer.xx * inner.xy + outer.xy * inner.yy;
    t.yx = outer.yx * inner.xx + outer.yy * inner.yx;
    t.yy = outer.yx * inner.xy + outer.yy * inner.yy;
    t.dx = outer.xx * inner.dx + outer.xy * inner.dy + outer.dx;
    t.dy = outer.yx * inner.dx + outer.yy * inner.dy + outer.dy;
    return t;
}

void AddBand(DevicePathSink& sink, double x0, double x1, double top, double height) {
    const OutlinePoint q[4] = {{x0, top}, {x1, top}, {x1, top + height}, {x0, top + height}};
    sink.Quad(q);
}

// A line under or through the text: position and thickness of the face, at least one unit.
void AddRule(DevicePathSink& sink, const FontInstance& font, double x0, double x1, int position,
             int thickness) {
    const double t = std::max(1.0, std::nearbyint(thickness * font.scale));
    const double top = std::nearbyint(-position * font.scale - t / 2.0);
    AddBand(sink, x0, x1, top, t);
}

// The device box of a logical clip rectangle.
void ClipBox(const DcState& s, const RECT* clip, RECT& device) {
    if (clip == nullptr) {
        return;
    }
    const DevicePoint a = ToDevice(s, clip->left, clip->top);
    const DevicePoint b = ToDevice(s, clip->right, clip->bottom);
    device.left = static_cast<LONG>(std::floor(std::min(a.x, b.x)));
    device.top = static_cast<LONG>(std::floor(std::min(a.y, b.y)));
    device.right = static_cast<LONG>(std::ceil(std::max(a.x, b.x)));
    device.bottom = static_cast<LONG>(std::ceil(std::max(a.y, b.y)));
}

bool Composite(BitmapTarget& raster, const PixelSurface& surface, const DcState& s,
               const DevicePathSink& path, const RECT* clip, COLORREF color) {
    if (path.Empty()) {
        return true;
    }
    CoverageMask& mask = raster.FigureMask();
    MaskBox box = path.Box(clip);
    if (s.clipped) {
        // The context's own clip holds for text as for figures.
        box.x0 = std::max<int>(box.x0, s.clip.left);
        box.y0 = std::max<int>(box.y0, s.clip.top);
        box.x1 = std::min<int>(box.x1, s.clip.right);
        box.y1 = std::min<int>(box.y1, s.clip.bottom);
    }
    mask.Begin(box);
    if (mask.Box().Empty()) {
        return true;
    }
    cairo_t* cr = mask.Cairo(false);
    if (cr == nullptr) {
        return false;
    }
    path.Fill(cr);
    if (s.region) {
        mask.ClipTo(*s.region);
    }
    CompositeMask(surface, mask, nullptr, BitmapTarget::ColorPaint(surface, color), R2_COPYPEN);
    return true;
}

} // namespace

int TextWidth(const FontInstance& font, const char16_t* text, size_t count) {
    int64_t width = 0;
    for (size_t i = 0; i < count; ++i) {
        width += font.Advance(font.Shape(text[i]));
    }
    return static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

bool PaintTextLine(GdiDc& dc, const FontInstance& font, const TextPlacement& at,
                   const char16_t* text, size_t count, const TextPaint& paint) {
    BitmapTarget* raster = dc.Target().Raster();
    const PixelSurface* surface = raster != nullptr ? raster->Pixels(dc) : nullptr;
    if (surface == nullptr) {
        return raster == nullptr; // a target without pixels shows nothing
    }
    const DcState& s = dc.State();
    RECT deviceClip{};
    ClipBox(s, paint.clip, deviceClip);
    const RECT* clip = paint.clip != nullptr ? &deviceClip : nullptr;
    const OutlineTransform frame = LineFrame(font, at);
    const TEXTMETRICW& tm = font.metrics;

    std::vector<double> pens(count + 1, 0.0);
    for (size_t i = 0; i < count; ++i) {
        pens[i + 1] = pens[i] + (paint.advances != nullptr ? paint.advances[i]
                                                           : font.Advance(font.Shape(text[i])));
    }
    if (paint.opaque) {
        DevicePathSink cell(s, frame);
        AddBand(cell, 0.0, pens[count], -tm.tmAscent, tm.tmHeight);
        if (!Composite(*raster, *surface, s, cell, clip, s.bkColor)) {
            return false;
        }
    }
    DevicePathSink ink(s, frame);
    if (paint.glyphs) {
        for (size_t i = 0; i < count; ++i) {
            if (const GlyphShape* shape = font.Shape(text[i])) {
                ink.SetTransform(Compose(frame, font.GlyphTransform(pens[i])));
                WalkShape(*shape, OutlineTransform{}, ink);
            }
        }
    }
    ink.SetTransform(frame);
    const FaceMetrics& m = font.face->Metrics();
    if (paint.glyphs && font.underline) {
        AddRule(ink, font, 0.0, pens[count], m.underlinePosition, m.underlineThickness);
    }
    if (paint.glyphs && font.strikeOut) {
        AddRule(ink, font, 0.0, pens[count], m.strikeoutPosition, m.strikeoutSize);
    }
    if (paint.marked != nullptr) {
        for (size_t i : *paint.marked) {
            if (i < count) {
                AddRule(ink, font, pens[i], pens[i + 1], m.underlinePosition, m.underlineThickness);
            }
        }
    }
    return Composite(*raster, *surface, s, ink, clip, s.textColor);
}
