// The drawing primitives of the element drawer: lines, boxes, circles and ellipses, grips,
// bevels, the XOR line of rubber bands and bitmaps. Each picks its output by the one rule of
// ChooseDrawTarget; every GDI object, brush and geometry is made for the call and released
// before it returns, and every raster operation set is put back to R2_COPYPEN.
#include "render/DrawPrimitives.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "vellmark/CComPtr.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Sets a raster operation for one scope and leaves R2_COPYPEN behind.
class ScopedRop {
public:
    ScopedRop(HDC dc, int rop) : m_Dc(dc) { SetROP2(dc, rop); }
    ~ScopedRop() { SetROP2(m_Dc, R2_COPYPEN); }
    ScopedRop(const ScopedRop&) = delete;
    ScopedRop& operator=(const ScopedRop&) = delete;

private:
    HDC m_Dc;
};

// A memory context holding a bitmap for one scope, as a block-transfer source.
class ScopedBitmapDc {
public:
    ScopedBitmapDc(HDC compatible, HBITMAP bitmap)
        : m_Dc(CreateCompatibleDC(compatible)),
          m_Old(m_Dc != nullptr ? SelectObject(m_Dc, bitmap) : nullptr) {}
    ~ScopedBitmapDc() {
        if (m_Old != nullptr)
            SelectObject(m_Dc, m_Old);
        if (m_Dc != nullptr)
            DeleteDC(m_Dc);
    }
    ScopedBitmapDc(const ScopedBitmapDc&) = delete;
    ScopedBitmapDc& operator=(const ScopedBitmapDc&) = delete;
    HDC Dc() const { return m_Old != nullptr ? m_Dc : nullptr; }

private:
    HDC m_Dc;
    HGDIOBJ m_Old;
};

DWORD PenWidth(double width) {
    const int32_t cut = CutToWhole(width);
    return cut > 0 ? static_cast<DWORD>(cut) : 0;
}

// The solid geometric pen of every primitive line: round caps and joins.
HPEN MakeLinePen(COLORREF color, double width) {
    const LOGBRUSH brush{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, PenWidth(width),
                        &brush, 0, nullptr);
}

// The brush of a figure and whether it is the figure's own.
struct FigureBrush {
    HGDIOBJ brush;
    bool owned;
};

FigureBrush MakeFigureBrush(int fillMode, COLORREF lineColor, COLORREF fillColor) {
    if (fillMode == FILL_SOLID)
        return {CreateSolidBrush(lineColor), true};
    if (fillMode == FILL_COLOR)
        return {CreateSolidBrush(fillColor), true};
    return {GetStockObject(NULL_BRUSH), false};
}

int HighlightRop(const CRedElement& element, int highlight) {
    return highlight != 0 ? element.GetHighlightRop() : R2_COPYPEN;
}

using GdiFigureCall = BOOL (*)(HDC, int, int, int, int);

// A rectangle or an ellipse on GDI with the line pen, the fill mode's brush and the highlight
// raster operation.
void GdiFigure(const CRedElement& element, HDC hdc, GdiFigureCall call, int fillMode, int highlight,
               COLORREF lineColor, COLORREF fillColor, double width, double x1, double y1,
               double x2, double y2) {
    if (hdc == nullptr)
        return;
    const FigureBrush brush = MakeFigureBrush(fillMode, lineColor, fillColor);
    GdiObjectOwner<HGDIOBJ> penObject(MakeLinePen(lineColor, width));
    GdiSelectGuard pen(hdc, penObject.Get());
    GdiObjectOwner<HGDIOBJ> fillObject(brush.owned ? brush.brush : nullptr);
    GdiSelectGuard fill(hdc, brush.brush);
    ScopedRop rop(hdc, HighlightRop(element, highlight));
    call(hdc, CutToWhole(x1), CutToWhole(y1), CutToWhole(x2), CutToWhole(y2));
}

// The two-colour edge of a box: pen A on the left and top, pen B on the bottom and right.
// The last pixel inside an edge that ends at v; the lowest whole number has none before it and
// stays (what lies there is beyond every device anyway).
int LastInside(int v) {
    return v > std::numeric_limits<int>::min() ? v - 1 : v;
}

void GdiBevelLines(HDC hdc, COLORREF a, COLORREF b, int x1, int y1, int x2Edge, int y2Edge) {
    const int x2 = LastInside(x2Edge);
    const int y2 = LastInside(y2Edge);
    {
        GdiObjectOwner<HGDIOBJ> penObject(CreatePen(PS_SOLID, 1, a));
        GdiSelectGuard pen(hdc, penObject.Get());
        MoveToEx(hdc, x1, y2, nullptr);
        LineTo(hdc, x1, y1);
        LineTo(hdc, x2, y1);
    }
    GdiObjectOwner<HGDIOBJ> penObject(CreatePen(PS_SOLID, 1, b));
    GdiSelectGuard pen(hdc, penObject.Get());
    MoveToEx(hdc, x1, y2, nullptr);
    LineTo(hdc, x2, y2);
    LineTo(hdc, x2, y1);
}

struct BevelColors {
    COLORREF a;
    COLORREF b;
};

BevelColors BevelColorsOf(const EngineState* engine, int raised) {
    const COLORREF light = engine != nullptr ? engine->m_SysColorHighlight : 0xFFFFFF;
    const COLORREF dark = engine != nullptr ? engine->m_SysColorDarkShadow : 0;
    return raised != 0 ? BevelColors{light, dark} : BevelColors{dark, light};
}

// The bitmap primitives stay off the device while Direct2D draws, unless they only measure,
// GDI is still forced, or the element is selected (selected elements are always drawn with GDI).
bool BitmapMayDraw(const CRedElement& element, int draw) {
    const EngineState* engine = element.Owner;
    return engine == nullptr || engine->m_pRenderTarget == nullptr || draw == 0 ||
           engine->m_ForceGdi != 0 || element.Selected != 0;
}

struct BitmapSize {
    int width = 0;
    int height = 0;
};

BitmapSize SizeOf(HBITMAP bitmap) {
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return {};
    return {info.bmWidth, info.bmHeight};
}

// A drawn size within 1 of the bitmap's own is the bitmap's own: it is copied, not stretched.
int SnapToSize(int drawn, int own) {
    return (own - 2 < drawn && drawn < own + 2) ? own : drawn;
}

int CutSpan(double from, double to) {
    const int32_t cut = CutToWhole(to - from);
    return cut < 0 ? (cut == INT32_MIN ? INT32_MAX : -cut) : cut;
}

COLORREF FaceColor(const EngineState* engine) {
    return engine != nullptr ? engine->m_SysColorFace : 0xC0C0C0;
}

bool IsFilled(int fillMode) {
    return fillMode == FILL_SOLID || fillMode == FILL_COLOR;
}

// A point as the host receives it: y measured from the top of the page turned upward.
Point3D Flipped(const CRedElement& element, Point3D point) {
    if (ElementPage* page = DrawingPage(element))
        page->FlipY(point);
    return point;
}

D2D1_POINT_2F D2DPoint(double x, double y) {
    return {static_cast<FLOAT>(x), static_cast<FLOAT>(y)};
}

D2D1_COLOR_F D2DColor(COLORREF c, float alpha) {
    return {static_cast<FLOAT>(RedOf(c) / 255.0), static_cast<FLOAT>(GreenOf(c) / 255.0),
            static_cast<FLOAT>(BlueOf(c) / 255.0), alpha};
}

// Direct2D strokes are whole units wide, at least one.
FLOAT D2DStrokeWidth(double width) {
    const int32_t cut = CutToWhole(width);
    return static_cast<FLOAT>(cut > 1 ? cut : 1);
}

CComPtr<ID2D1SolidColorBrush> MakeD2DBrush(ID2D1RenderTarget* target, COLORREF color, float alpha) {
    CComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(target->CreateSolidColorBrush(D2DColor(color, alpha), &brush)))
        return nullptr;
    return brush;
}

void D2DLine(const CRedElement& e, COLORREF color, double width, Point3D from, Point3D to,
             int roundEnds) {
    ID2D1RenderTarget* target = e.Owner->m_pRenderTarget;
    const CComPtr<ID2D1SolidColorBrush> brush = MakeD2DBrush(target, color, LineAlpha(e));
    if (!brush)
        return;
    ID2D1StrokeStyle* style = roundEnds != 0 ? e.Owner->m_pStrokeStyles[0] : nullptr;
    target->DrawLine(D2DPoint(from.x, from.y), D2DPoint(to.x, to.y), brush, D2DStrokeWidth(width),
                     style);
}

// The closed outline of a box as a path geometry; null when none can be made.
CComPtr<ID2D1PathGeometry> MakeBoxGeometry(ID2D1Factory* factory, const Point3D box[2],
                                           bool filled) {
    CComPtr<ID2D1PathGeometry> geometry;
    if (factory == nullptr || FAILED(factory->CreatePathGeometry(&geometry)) || !geometry)
        return nullptr;
    CComPtr<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(&sink)) || !sink)
        return nullptr;
    const double x1 = box[0].x, y1 = box[0].y, x2 = box[1].x, y2 = box[1].y;
    sink->BeginFigure(D2DPoint(x1, y1),
                      filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddLine(D2DPoint(x2, y1));
    sink->AddLine(D2DPoint(x2, y2));
    sink->AddLine(D2DPoint(x1, y2));
    sink->AddLine(D2DPoint(x1, y1));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    if (FAILED(sink->Close()))
        return nullptr;
    return geometry;
}

// The fill of a Direct2D box: the fill colour opaque, or the line colour with the element's
// fill opacity (or its line alpha when it has no opacities).
CComPtr<ID2D1SolidColorBrush> MakeD2DFillBrush(const CRedElement& e, int fillMode,
                                               COLORREF lineColor, COLORREF fillColor) {
    ID2D1RenderTarget* target = e.Owner->m_pRenderTarget;
    if (fillMode == FILL_COLOR)
        return MakeD2DBrush(target, fillColor, 1.0f);
    const float alpha =
        (e.Flags & ELEMENT_FLAG_OPACITY) != 0 ? static_cast<float>(e.FillOpacity) : LineAlpha(e);
    return MakeD2DBrush(target, lineColor, alpha);
}

void D2DBox(const CRedElement& e, int fillMode, COLORREF lineColor, COLORREF fillColor,
            double width, const Point3D box[2]) {
    ID2D1RenderTarget* target = e.Owner->m_pRenderTarget;
    const bool filled = IsFilled(fillMode);
    const CComPtr<ID2D1PathGeometry> geometry =
        MakeBoxGeometry(e.Owner->m_pD2DFactory, box, filled);
    if (!geometry)
        return;
    if (filled) {
        const CComPtr<ID2D1SolidColorBrush> fill =
            MakeD2DFillBrush(e, fillMode, lineColor, fillColor);
        if (fill)
            target->FillGeometry(geometry, fill);
    }
    const CComPtr<ID2D1SolidColorBrush> stroke = MakeD2DBrush(target, lineColor, LineAlpha(e));
    if (stroke)
        target->DrawGeometry(geometry, stroke, D2DStrokeWidth(width), nullptr);
}

void HostLine(const CRedElement& e, COLORREF color, double width, Point3D from, Point3D to) {
    const CHostBlockWriter host(e);
    const Point3D a = Flipped(e, from);
    const Point3D b = Flipped(e, to);
    host.SetLineWidth(width);
    host.SetLineColor(color);
    host.Line(a.x, a.y, b.x, b.y);
}

// A box in the host block. A colour-filled box is sent as a fill in the host's own colours
// and then its outline in the line colour; the fill colour itself never reaches the host.
void HostBox(const CRedElement& e, int fillMode, COLORREF lineColor, double width,
             const Point3D box[2]) {
    const CHostBlockWriter host(e);
    const Point3D a = Flipped(e, box[0]);
    const Point3D b = Flipped(e, box[1]);
    host.SetLineWidth(width);
    if (fillMode == FILL_COLOR) {
        host.ResetLineColor();
        host.ResetFillColor();
        host.Rectangle(a.x, a.y, b.x, b.y, true);
        host.SetLineColor(lineColor);
        host.SetFillColor(lineColor);
        host.Rectangle(a.x, a.y, b.x, b.y, false);
        return;
    }
    host.Rectangle(a.x, a.y, b.x, b.y, fillMode == FILL_SOLID);
}

void HostCircle(const CRedElement& e, int fillMode, double cx, double cy, double radius) {
    const Point3D c = Flipped(e, {cx, cy, 0.0});
    CHostBlockWriter(e).Circle(c.x, c.y, radius, IsFilled(fillMode));
}

} // namespace

void CRedElement::DrawLine(HDC hdc, int highlight, COLORREF color, double width, Point3D from,
                           Point3D to, int roundEnds) {
    switch (ChooseDrawTarget(*this)) {
    case DrawTarget::Host:
        HostLine(*this, color, width, from, to);
        return;
    case DrawTarget::Direct2D:
        D2DLine(*this, color, width, from, to, roundEnds);
        return;
    case DrawTarget::Gdi:
        break;
    }
    if (hdc == nullptr)
        return;
    GdiObjectOwner<HGDIOBJ> penObject(MakeLinePen(color, width));
    GdiSelectGuard pen(hdc, penObject.Get());
    ScopedRop rop(hdc, HighlightRop(*this, highlight));
    MoveToEx(hdc, CutToWhole(from.x), CutToWhole(from.y), nullptr);
    LineTo(hdc, CutToWhole(to.x), CutToWhole(to.y));
}

void CRedElement::DrawBox(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                          COLORREF fillColor, double width, const Point3D box[2]) {
    switch (ChooseDrawTarget(*this)) {
    case DrawTarget::Host:
        HostBox(*this, fillMode, lineColor, width, box);
        return;
    case DrawTarget::Direct2D:
        D2DBox(*this, fillMode, lineColor, fillColor, width, box);
        return;
    case DrawTarget::Gdi:
        break;
    }
    GdiFigure(*this, hdc, &::Rectangle, fillMode, highlight, lineColor, fillColor, width, box[0].x,
              box[0].y, box[1].x, box[1].y);
}

void CRedElement::DrawCircle(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                             COLORREF fillColor, double width, double centerX, double centerY,
                             double radius) {
    if (Work().ExportMode != 0) {
        HostCircle(*this, fillMode, centerX, centerY, radius);
        return;
    }
    GdiFigure(*this, hdc, &::Ellipse, fillMode, highlight, lineColor, fillColor, width,
              centerX - radius, centerY - radius, centerX + radius, centerY + radius);
}

void CRedElement::DrawEllipse(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                              COLORREF fillColor, double width, const Point3D box[2]) {
    switch (ChooseDrawTarget(*this)) {
    case DrawTarget::Host:
        HostBox(*this, fillMode, lineColor, width, box);
        return;
    case DrawTarget::Direct2D:
        D2DBox(*this, fillMode, lineColor, fillColor, width, box);
        return;
    case DrawTarget::Gdi:
        break;
    }
    GdiFigure(*this, hdc, &::Ellipse, fillMode, highlight, lineColor, fillColor, width, box[0].x,
              box[0].y, box[1].x, box[1].y);
}

void CRedElement::DrawXorLine(HDC hdc, Point3D from, Point3D to) {
    if (hdc == nullptr)
        return;
    ScopedRop rop(hdc, R2_NOTXORPEN);
    SetBkMode(hdc, TRANSPARENT);
    GdiObjectOwner<HGDIOBJ> penObject(CreatePen(PS_DOT, 1, 0x000000));
    GdiSelectGuard pen(hdc, penObject.Get());
    MoveToEx(hdc, CutToWhole(from.x), CutToWhole(from.y), nullptr);
    LineTo(hdc, CutToWhole(to.x), CutToWhole(to.y));
}

void CRedElement::DrawBevel(HDC hdc, int raised, const Point3D box[2]) {
    if (hdc == nullptr)
        return;
    const BevelColors colors = BevelColorsOf(Owner, raised);
    GdiBevelLines(hdc, colors.a, colors.b, CutToWhole(box[0].x), CutToWhole(box[0].y),
                  CutToWhole(box[1].x), CutToWhole(box[1].y));
}

void CRedElement::DrawGrip(HDC hdc, Point3D point) {
    Point3D box[2] = {point, point};
    box[0].x = point.x - kGripOffset;
    box[0].y = point.y - kGripOffset;
    box[1].x = box[0].x + kGripSize;
    box[1].y = box[0].y + kGripSize;
    const COLORREF face = FaceColor(Owner);
    DrawBox(hdc, FILL_SOLID, 0, face, face, 1.0, box);
    DrawBevel(hdc, 1, box);
}

void CRedElement::DrawRoundGrip(HDC hdc, Point3D point) {
    const double x = point.x - kGripOffset;
    const double y = point.y - kGripOffset;
    const Point3D box[2] = {{x, y, 0.0}, {x + kRoundGripSize, y + kRoundGripSize, 0.0}};
    const COLORREF face = FaceColor(Owner);
    DrawEllipse(hdc, FILL_SOLID, 0, face, face, 1.0, box);
    struct Edge {
        COLORREF color;
        double x1, y1, x2, y2;
    };
    const Edge edges[] = {
        {0xFFFFFF, 0, 7, 0, 3},   {0xFFFFFF, 0, 3, 3, 0},   {0xFFFFFF, 3, 0, 8, 0},
        {0x000000, 4, 11, 7, 11}, {0x000000, 7, 11, 11, 7}, {0x000000, 11, 7, 11, 3},
    };
    for (const Edge& e : edges)
        DrawLine(hdc, 0, e.color, 1.0, {x + e.x1, y + e.y1, 0.0}, {x + e.x2, y + e.y2, 0.0}, 1);
}

void CRedElement::DrawBitmap(int draw, HDC hdc, HBITMAP bitmap, Point3D corner1, Point3D corner2,
                             Point3D box[2]) {
    if (!BitmapMayDraw(*this, draw))
        return;
    const BitmapSize own = SizeOf(bitmap);
    const int w = SnapToSize(CutSpan(corner1.x, corner2.x), own.width);
    const int h = SnapToSize(CutSpan(corner1.y, corner2.y), own.height);
    box[0].x = corner1.x;
    box[0].y = corner1.y;
    box[1].x = corner2.x;
    box[1].y = corner2.y;
    if (draw == 0 || hdc == nullptr)
        return;
    ScopedBitmapDc source(hdc, bitmap);
    if (source.Dc() == nullptr)
        return;
    const int x = CutToWhole(corner1.x);
    const int y = CutToWhole(corner1.y);
    if (w == own.width && h == own.height)
        BitBlt(hdc, x, y, own.width, own.height, source.Dc(), 0, 0, SRCCOPY);
    else
        StretchBlt(hdc, x, y, w, h, source.Dc(), 0, 0, own.width, own.height, SRCCOPY);
}

void CRedElement::DrawBitmapFramed(int draw, HDC hdc, int raised, HBITMAP bitmap, Point3D topLeft,
                                   Point3D box[2]) {
    if (!BitmapMayDraw(*this, draw))
        return;
    const BitmapSize own = SizeOf(bitmap);
    const int areaW = own.width > kMinFramedBitmapSide ? own.width : kMinFramedBitmapSide;
    const int areaH = own.height > kMinFramedBitmapSide ? own.height : kMinFramedBitmapSide;
    box[0].x = topLeft.x - 1;
    box[0].y = topLeft.y - 1;
    box[1].x = topLeft.x + areaW + 3;
    box[1].y = topLeft.y + areaH + 3;
    if (draw == 0 || hdc == nullptr)
        return;
    const COLORREF face = FaceColor(Owner);
    DrawBox(hdc, FILL_SOLID, 0, face, face, 1.0, box);
    const int x1 = CutToWhole(box[0].x), y1 = CutToWhole(box[0].y);
    const BevelColors colors = BevelColorsOf(Owner, raised);
    GdiBevelLines(hdc, colors.a, colors.b, x1, y1, CutToWhole(box[1].x), CutToWhole(box[1].y));
    // Only the bitmap's own pixels are copied: a small icon sits in its face-coloured area
    // rather than being read past its edge.
    ScopedBitmapDc source(hdc, bitmap);
    if (source.Dc() != nullptr)
        BitBlt(hdc, x1 + 2, y1 + 2, own.width, own.height, source.Dc(), 0, 0, SRCCOPY);
}
