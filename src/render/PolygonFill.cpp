// DrawPolygon and DrawPolygonEx: one point list in a fill mode, on GDI, Direct2D or the host
// vector block. The two differ only in the colours each part of the figure takes, so both run
// through one routine with the colours of the call.
#include "render/PolygonFill.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/HatchFill.h"
#include "shared/EngineState.h"
#include "vellmark/VBlock.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Draws one point list as a line, an outline or a filled figure on Direct2D, the host block or
// GDI, and supplies the pen, brush and hatch spacing helpers that ring drawing uses as well. Both
// public drawers pack their arguments into a PolygonCall, and DrawAnyPolygon drops empty calls and
// picks the route. From there the extended flag of the colours tells the two apart: it decides
// which colour fills and how an outline is drawn. GDI and IVBlock output share the engine's
// scratch list, so a figure has to be sent before another is converted.
constexpr COLORREF kNoLineColor = 0xFFFFFFFF;

// Negative widths end as 0, because a plain cast to DWORD would turn -1 into 4294967295.
// ChooseGdiFill raises the 0 to 1 for modes that are nothing but a line.
DWORD CutWidth(double width) {
    const int32_t cut = CutToWhole(width);
    return cut > 0 ? static_cast<DWORD>(cut) : 0;
}

D2D1_POINT_2F D2DPoint(const Point3D& p) {
    return {static_cast<FLOAT>(p.x), static_cast<FLOAT>(p.y)};
}

// The figure of a point list: hollow (open or closed) or filled and closed. The further points
// go in with one AddLines, or one AddLine each; when the AddLines buffer cannot be had the
// figure holds only its first point.
CComPtr<ID2D1PathGeometry> MakePolygonGeometry(ID2D1Factory* factory, const Point3D* points,
                                               int count, bool filled, bool closed,
                                               bool oneAddLines) {
    // Needs a count of at least 1, as the first point is read without a test. A failed create,
    // open or close gives null; errors from adding lines also surface at Close.
    CComPtr<ID2D1PathGeometry> geometry;
    if (factory == nullptr || FAILED(factory->CreatePathGeometry(&geometry)) || !geometry)
        return nullptr;
    CComPtr<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(&sink)) || !sink)
        return nullptr;
    sink->BeginFigure(D2DPoint(points[0]),
                      filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    if (oneAddLines) {
        std::vector<D2D1_POINT_2F> rest;
        try {
            rest.reserve(static_cast<size_t>(count - 1));
            for (int i = 1; i < count; ++i)
                rest.push_back(D2DPoint(points[i]));
        } catch (const std::bad_alloc&) {
            rest.clear();
        }
        if (!rest.empty())
            sink->AddLines(rest.data(), static_cast<UINT32>(rest.size()));
    } else {
        for (int i = 1; i < count; ++i)
            sink->AddLine(D2DPoint(points[i]));
    }
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    if (FAILED(sink->Close()))
        return nullptr;
    return geometry;
}

struct PolygonCall {
    int fillMode;
    int highlight;
    PolygonColors colors;
    double width;
    int hatchStyle;
    int lineStyle;
    Point3D* points;
    int count;
};

bool IsOutlineMode(int fillMode) {
    return fillMode == FILL_OPEN || fillMode == FILL_CLOSED;
}

// FILL_COLOR is opaque, whatever opacity the element has. Other modes use FillOpacity when the
// opacity flag is set and otherwise the line's alpha, so area and outline match by default.
CComPtr<ID2D1SolidColorBrush> D2DFillBrush(const CRedElement& e, const PolygonCall& c,
                                           float lineAlpha) {
    ID2D1RenderTarget* target = e.Owner->m_pRenderTarget;
    if (c.fillMode == FILL_COLOR)
        return MakeSolidBrush(target, c.colors.extended ? c.colors.back : c.colors.fill, 1.0f);
    const float alpha =
        (e.Flags & ELEMENT_FLAG_OPACITY) != 0 ? static_cast<float>(e.FillOpacity) : lineAlpha;
    return MakeSolidBrush(target, c.colors.extended ? c.colors.fill : c.colors.line, alpha);
}

void D2DPolygon(const CRedElement& e, const PolygonCall& c) {
    const EngineState& engine = *e.Owner;
    ID2D1RenderTarget* target = engine.m_pRenderTarget;
    const int32_t cut = CutToWhole(c.width);
    // The plain form does not stroke thinner than 1, while the extended form strokes filled
    // figures with cut itself: a width of 0 gives a 1-unit outline in DrawPolygon and none around
    // a filled DrawPolygonEx figure.
    const FLOAT outlineWidth = static_cast<FLOAT>(std::max(cut, 1));
    const float lineAlpha = LineAlpha(e);
    const CComPtr<ID2D1SolidColorBrush> lineBrush =
        MakeSolidBrush(target, c.colors.line, lineAlpha);
    const CComPtr<ID2D1SolidColorBrush> fillBrush = D2DFillBrush(e, c, lineAlpha);

    // Outline modes end here with a hollow figure and are the ones that take the line style; the
    // stroke around a filled figure further down passes no style and is solid.
    if (IsOutlineMode(c.fillMode)) {
        const CComPtr<ID2D1PathGeometry> geometry = MakePolygonGeometry(
            engine.m_pD2DFactory, c.points, c.count, false, c.fillMode == FILL_CLOSED, true);
        if (geometry && lineBrush)
            target->DrawGeometry(geometry, lineBrush, outlineWidth,
                                 StrokeStyleFor(engine, c.lineStyle));
        return;
    }
    const CComPtr<ID2D1PathGeometry> geometry =
        MakePolygonGeometry(engine.m_pD2DFactory, c.points, c.count, true, true, c.colors.extended);
    if (!geometry)
        return;
    // The area or its hatch comes first and the stroke last, so the inner half of the outline is
    // not covered. Hatching runs once for each angle that DeviceHatchAngles returns.
    if (c.fillMode == FILL_HATCH) {
        ID2D1SolidColorBrush* hatchBrush = c.colors.extended ? fillBrush.p : lineBrush.p;
        const HatchAngles angles = DeviceHatchAngles(c.hatchStyle);
        for (int i = 0; i < angles.count; ++i)
            HatchPolygonD2D(target, c.points, c.count, angles.angle[i], engine.m_HatchSpacing, 0.0,
                            0.0, hatchBrush);
    } else if (fillBrush) {
        target->FillGeometry(geometry, fillBrush);
    }
    if (!lineBrush || (c.colors.extended && cut == 0))
        return;
    const FLOAT strokeWidth = c.colors.extended ? static_cast<FLOAT>(cut) : outlineWidth;
    target->DrawGeometry(geometry, lineBrush, strokeWidth, nullptr);
}

// The copy of the points a host receives: whole numbers in the engine's scratch points for
// IVBlock, a new array of doubles for IVBlockD; with the first point repeated when closed.
class HostPolyline {
public:
    // A closed figure repeats its first point: 3 points become 4, with indexes 0, 1, 2, 0. m_Count
    // is set last, so a failed copy, or an element with no block, leaves it 0 and Send writes
    // nothing.
    HostPolyline(CRedElement& e, const Point3D* points, int count, bool close) : m_Element(e) {
        const int n = count + (close ? 1 : 0);
        auto at = [&](int i) -> const Point3D& { return points[i < count ? i : 0]; };
        if (e.Work().VBlock != nullptr) {
            ScratchDevPointList& scratch = e.Owner->m_ScratchDevPoints;
            if (!scratch.Resize(static_cast<size_t>(n)))
                return;
            for (int i = 0; i < n; ++i)
                scratch.Set(static_cast<size_t>(i), {CutToWhole(at(i).x), CutToWhole(at(i).y)});
            m_Points = scratch.data();
        } else if (e.Work().VBlockD != nullptr) {
            try {
                m_Doubles.resize(2 * static_cast<size_t>(n));
            } catch (const std::bad_alloc&) {
                return;
            }
            for (int i = 0; i < n; ++i) {
                m_Doubles[2 * static_cast<size_t>(i)] = at(i).x;
                m_Doubles[2 * static_cast<size_t>(i) + 1] = at(i).y;
            }
        } else {
            return;
        }
        m_Count = n;
    }

    void Send(bool filled) const {
        if (m_Count == 0)
            return;
        const VARIANT_BOOL flag = filled ? VARIANT_TRUE : VARIANT_FALSE;
        if (m_Element.Work().VBlock != nullptr)
            m_Element.Work().VBlock->Polyline(m_Count, m_Points, flag);
        else if (m_Element.Work().VBlockD != nullptr)
            m_Element.Work().VBlockD->Polyline(m_Count, m_Doubles.data(), flag);
    }

private:
    const CRedElement& m_Element;
    const POINT* m_Points = nullptr;
    std::vector<double> m_Doubles;
    int m_Count = 0;
};

// The modes without an area of their own: hatch lines, then the outline in the host's current
// line colour.
void HostOutlineModes(CRedElement& e, const PolygonCall& c, const CHostBlockWriter& host,
                      const HostPolyline& outline) {
    // Hatch lines are made from the call's points, already flipped by HostPolygon, and go out at
    // width 0. The element's Width is set again after them, or the outline would be drawn at 0
    // too.
    if (c.fillMode == FILL_HATCH) {
        host.SetLineWidth(0.0);
        const double spacing = HostHatchSpacing(DrawingPage(e), e.Owner, true);
        const HatchAngles angles = HostHatchAngles(c.hatchStyle);
        for (int i = 0; i < angles.count; ++i)
            HatchPolygonDevice(e.Work().VBlock, e.Work().VBlockD, c.points, c.count,
                               angles.angle[i], spacing, 0.0, 0.0);
        host.SetLineWidth(e.Width);
    }
    if (IsOutlineMode(c.fillMode))
        SendHostLineStyle(e, c.lineStyle);
    // 0xFFFFFFFF means no line colour and is not meant as a colour to draw with. The reset has to
    // come after HostPolygon's SetLineColor for the extended form, which passes the value on, and
    // before the outline is sent.
    if (c.colors.line == kNoLineColor) {
        host.ResetLineColor();
        host.ResetFillColor();
    }
    outline.Send(false);
    // The style goes back to 0 so that a styled outline does not carry over to later figures.
    SendHostLineStyle(e, 0);
}

// Flips the caller's points in place, so they stay flipped after the call. The copy is made after
// the flip and hatching reads the same array, which keeps the two aligned. Only FILL_OPEN is
// copied without the repeated first point.
void HostPolygon(CRedElement& e, const PolygonCall& c) {
    if (ElementPage* page = DrawingPage(e))
        for (int i = 0; i < c.count; ++i)
            page->FlipY(c.points[i]);
    const CHostBlockWriter host(e);
    const HostPolyline copy(e, c.points, c.count, c.fillMode != FILL_OPEN);
    const PolygonColors& col = c.colors;
    host.SetLineWidth(c.width);
    switch (c.fillMode) {
    // The plain form sends one filled figure with line and fill in the line colour. The extended
    // form fills in its fill colour, then sends the copy again, unfilled, for an outline in the
    // line colour.
    case FILL_SOLID:
        host.SetLineColor(col.extended ? col.fill : col.line);
        host.SetFillColor(col.extended ? col.fill : col.line);
        copy.Send(true);
        if (col.extended) {
            host.SetLineColor(col.line);
            copy.Send(false);
        }
        return;
    case FILL_COLOR:
        host.ResetLineColor();
        host.ResetFillColor();
        copy.Send(true);
        host.SetLineColor(col.line);
        if (!col.extended)
            host.SetFillColor(col.line);
        copy.Send(false);
        return;
    case FILL_COLOR_ONLY:
        host.ResetLineColor();
        host.ResetFillColor();
        copy.Send(true);
        host.SetLineColor(col.line);
        host.SetFillColor(col.extended ? col.fill : col.line);
        return;
    default:
        if (col.extended)
            host.SetLineColor(col.line);
        HostOutlineModes(e, c, host, copy);
        return;
    }
}

// The pen and brush are chosen first, since appendFirst decides how many points to convert. A
// triangle in FILL_CLOSED becomes 4 points, because GDI's Polyline does not join the ends; Polygon
// does, so the brush modes convert 3.
void GdiPolygon(const CRedElement& e, HDC hdc, const PolygonCall& c) {
    if (hdc == nullptr || e.Owner == nullptr)
        return;
    const GdiFillChoice choice =
        ChooseGdiFill(c.fillMode, c.highlight, c.colors, c.width, c.hatchStyle, c.lineStyle, false);
    const int n = c.count + (choice.appendFirst ? 1 : 0);
    ScratchDevPointList& scratch = e.Owner->m_ScratchDevPoints;
    if (!scratch.Resize(static_cast<size_t>(n)))
        return; // the list does not fit the scratch points
    for (int i = 0; i < n; ++i) {
        const Point3D& p = c.points[i < c.count ? i : 0];
        scratch.Set(static_cast<size_t>(i), {CutToWhole(p.x), CutToWhole(p.y)});
    }
    DrawWithGdiFill(hdc, e, choice, [&](bool brushMade) {
        if (c.fillMode == FILL_OPEN || !brushMade)
            Polyline(hdc, scratch.data(), n);
        else
            Polygon(hdc, scratch.data(), n);
    });
}

// An empty list is refused before a route is chosen, since the routes read points[0] without a
// test.
void DrawAnyPolygon(CRedElement& e, HDC hdc, const PolygonCall& c) {
    if (c.fillMode == FILL_NONE || c.points == nullptr || c.count <= 0)
        return;
    switch (ChooseDrawTarget(e)) {
    case DrawTarget::Direct2D:
        // Until the first Direct2D pass has begun, unselected figures are not drawn at all.
        if (e.Owner->m_ForceGdi == 0)
            D2DPolygon(e, c);
        return;
    case DrawTarget::Host:
        if (e.Owner != nullptr)
            HostPolygon(e, c);
        return;
    case DrawTarget::Gdi:
        GdiPolygon(e, hdc, c);
        return;
    }
}

} // namespace

// Turns mode and colours into pen and brush settings without touching a device context. With rings
// true the pen stays solid and no point is appended. A width of 0 stays 0 for FILL_COLOR but
// becomes 1 for FILL_OPEN and FILL_CLOSED, whose line is all there is to see.
GdiFillChoice ChooseGdiFill(int fillMode, int highlight, const PolygonColors& colors, double width,
                            int hatchStyle, int lineStyle, bool rings) {
    GdiFillChoice c;
    c.penColor = colors.line;
    c.penWidth = CutWidth(width);
    c.penStyle = PS_SOLID;
    c.hatchStyle = hatchStyle;
    c.highlight = highlight != 0;
    const DWORD styled = rings ? PS_SOLID : static_cast<DWORD>(lineStyle);
    switch (fillMode) {
    case FILL_COLOR:
        c.brush = FillBrush::Solid;
        c.brushColor = colors.extended ? colors.back : colors.fill;
        break;
    case FILL_HATCH:
        c.brush = FillBrush::Hatch;
        c.brushColor = colors.extended ? colors.fill : colors.line;
        // With a transparent background the gaps between hatch lines show what lies beneath
        // instead of the background colour.
        c.transparentBack = true;
        break;
    case FILL_SOLID:
        c.brush = FillBrush::Solid;
        c.brushColor = colors.extended ? colors.fill : colors.line;
        // Without extended colours pen and brush share the line colour, so a wide pen would only
        // enlarge the area; width 1 keeps it to the figure.
        if (!colors.extended)
            c.penWidth = 1;
        break;
    case FILL_COLOR_ONLY:
        c.brush = FillBrush::Solid;
        c.brushColor = colors.extended ? colors.back : colors.fill;
        // The pen takes the brush colour so that no border shows, and the highlighter operation is
        // off in this mode whatever the caller asked.
        c.penColor = c.brushColor;
        c.highlight = false;
        break;
    case FILL_OPEN:
        c.penStyle = styled;
        c.penWidth = std::max<DWORD>(c.penWidth, 1);
        break;
    default:
        c.appendFirst = !rings;
        if (fillMode == FILL_CLOSED) {
            c.penStyle = styled;
            c.penWidth = std::max<DWORD>(c.penWidth, 1);
        }
        break;
    }
    return c;
}

void DrawWithGdiFill(HDC hdc, const CRedElement& element, const GdiFillChoice& choice,
                     const std::function<void(bool brushMade)>& draw) {
    const LOGBRUSH penBrush{BS_SOLID, choice.penColor, 0};
    GdiObjectOwner<HBRUSH> brush; // deleted after the pen, as it was made after it
    GdiObjectOwner<HPEN> pen(
        ExtCreatePen(PS_GEOMETRIC | choice.penStyle, choice.penWidth, &penBrush, 0, nullptr));
    if (choice.brush == FillBrush::Solid)
        brush.Reset(CreateSolidBrush(choice.brushColor));
    else if (choice.brush == FillBrush::Hatch)
        brush.Reset(CreateHatchBrush(choice.hatchStyle, choice.brushColor));
    if (choice.transparentBack)
        SetBkMode(hdc, TRANSPARENT);
    // The guards are declared after the owners and so end first: GDI does not delete a pen or
    // brush that is still selected in a context.
    const GdiSelectGuard penSelected(hdc, pen.Get());
    const GdiSelectGuard brushSelected(hdc, brush.Get());
    SetROP2(hdc, choice.highlight ? element.GetHighlightRop() : R2_COPYPEN);
    draw(static_cast<bool>(brush));
    // The mix mode is left at R2_COPYPEN, not at the one the context had before, so a highlighted
    // figure does not pass its operation on to later drawing.
    SetROP2(hdc, R2_COPYPEN);
}

// The returned pointer is borrowed from the engine, with no reference added for the caller. A
// style not listed uses the solid slot.
ID2D1StrokeStyle* StrokeStyleFor(const EngineState& engine, int lineStyle) {
    // Slots: solid, dot, dash, dash-dot, dash-dot-dot.
    switch (lineStyle) {
    case LINE_STYLE_DASH:
        return engine.m_pStrokeStyles[2];
    case LINE_STYLE_DOT:
        return engine.m_pStrokeStyles[1];
    case LINE_STYLE_DASH_DOT:
        return engine.m_pStrokeStyles[3];
    case LINE_STYLE_DASH_DOT_DOT:
        return engine.m_pStrokeStyles[4];
    default:
        return engine.m_pStrokeStyles[0];
    }
}

CComPtr<ID2D1SolidColorBrush> MakeSolidBrush(ID2D1RenderTarget* target, COLORREF color,
                                             float alpha) {
    CComPtr<ID2D1SolidColorBrush> brush;
    // Channels are scaled from 0..255 to 0..1, so 51 becomes 0.2, while alpha is passed on as
    // given. A null target or a failed creation gives a null brush.
    const D2D1_COLOR_F c{static_cast<FLOAT>(RedOf(color) / 255.0),
                         static_cast<FLOAT>(GreenOf(color) / 255.0),
                         static_cast<FLOAT>(BlueOf(color) / 255.0), alpha};
    if (target == nullptr || FAILED(target->CreateSolidColorBrush(c, &brush)))
        return nullptr;
    return brush;
}

// At scale 1 the spacing is 0.5% of the page diagonal: extents 300 by 400 give 500 and so 2.5. At
// scale 0.5 it is 3 / 0.5 = 6, cut to 1% of the diagonal, 5, when bounded. Without a page the
// diagonal is 0, and so is the result at scale 1 or when bounded.
double HostHatchSpacing(const ElementPage* page, const EngineState* engine, bool bounded) {
    const double w = page != nullptr ? page->GetExtentX() : 0.0;
    const double h = page != nullptr ? page->GetExtentY() : 0.0;
    const double diagonal = std::sqrt(w * w + h * h);
    const double scale = engine != nullptr ? engine->m_DimensionScale : 1.0;
    if (scale == 1.0)
        return 0.005 * diagonal;
    const double spacing = 3.0 / scale;
    return bounded ? std::min(spacing, 0.01 * diagonal) : spacing;
}

void CRedElement::DrawPolygon(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                              COLORREF fillColor, double width, int hatchStyle, int lineStyle,
                              Point3D* points, int count) {
    // The braces fill PolygonCall by position, so their order must follow its fields; two swapped
    // int arguments would still compile. With extended false, no route reads the 0 given as back
    // colour.
    DrawAnyPolygon(*this, hdc,
                   {fillMode,
                    highlight,
                    {lineColor, fillColor, 0, false},
                    width,
                    hatchStyle,
                    lineStyle,
                    points,
                    count});
}

void CRedElement::DrawPolygonEx(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                                COLORREF fillColor, COLORREF backColor, double width,
                                int hatchStyle, int lineStyle, Point3D* points, int count) {
    // Setting extended brings backColor into use: on GDI and Direct2D it fills FILL_COLOR, while
    // fillColor fills FILL_SOLID and colours the hatch lines.
    DrawAnyPolygon(*this, hdc,
                   {fillMode,
                    highlight,
                    {lineColor, fillColor, backColor, true},
                    width,
                    hatchStyle,
                    lineStyle,
                    points,
                    count});
}

// Writes to one block only, IVBlock before IVBlockD, and does nothing when the element has
// neither.
void SendHostLineStyle(const CRedElement& element, int lineStyle) {
    if (element.Work().VBlock != nullptr)
        element.Work().VBlock->SetLineStyle(lineStyle);
    else if (element.Work().VBlockD != nullptr)
        element.Work().VBlockD->SetLineStyle(lineStyle);
}
