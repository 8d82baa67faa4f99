// The polygon drawers' shared values: line styles, the GDI pen and brush of each fill mode, the
// Direct2D stroke style of a line style, and the spacing of exported hatch lines. The drawers
// themselves are members of CRedElement (DrawPolygon and DrawPolygonEx in PolygonFill.cpp,
// DrawPolyPolygon and the glyph outline fills in PolyPolygonFill.cpp).
#pragma once

#include "vellmark/CComPtr.h"
#include "vellmark/WinTypes.h"

#include <functional>

class CRedElement;
class ElementPage;
struct EngineState;
struct ID2D1RenderTarget;
struct ID2D1SolidColorBrush;
struct ID2D1StrokeStyle;

// The element's LineStyle: the GDI pen style numbers.
enum LineStyle : int {
    LINE_STYLE_SOLID = 0,
    LINE_STYLE_DASH = 1,
    LINE_STYLE_DOT = 2,
    LINE_STYLE_DASH_DOT = 3,
    LINE_STYLE_DASH_DOT_DOT = 4,
};

// The colours of one polygon call. DrawPolygon has no back colour (extended false).
struct PolygonColors {
    COLORREF line = 0;
    COLORREF fill = 0;
    COLORREF back = 0;
    bool extended = false;
};

enum class FillBrush { None, Solid, Hatch };

// What GDI draws a fill mode with.
struct GdiFillChoice {
    COLORREF penColor = 0;
    DWORD penWidth = 0;
    DWORD penStyle = 0; // PS_SOLID unless a line style applies
    FillBrush brush = FillBrush::None;
    COLORREF brushColor = 0;
    int hatchStyle = 0;
    bool highlight = false;
    bool transparentBack = false; // hatch brushes leave the background as it is
    bool appendFirst = false;     // the outline is closed by repeating its first point
};

// The pen and brush of a fill mode. Rings (the poly-polygon drawer) draw a solid pen and never
// repeat a first point; single polygons take the line style for open and closed outlines.
GdiFillChoice ChooseGdiFill(int fillMode, int highlight, const PolygonColors& colors, double width,
                            int hatchStyle, int lineStyle, bool rings);

// Makes the choice's pen and brush, selects them with the raster operation (the element's
// highlighter operation or R2_COPYPEN), runs draw(brushMade), and puts everything back:
// R2_COPYPEN, the old pen and brush; the new ones are deleted. A hatch brush leaves the
// context's background mode TRANSPARENT.
void DrawWithGdiFill(HDC hdc, const CRedElement& element, const GdiFillChoice& choice,
                     const std::function<void(bool brushMade)>& draw);

// The engine's stroke style of a line style (they are held in the order solid, dot, dash,
// dash-dot, dash-dot-dot); other values stroke solid.
ID2D1StrokeStyle* StrokeStyleFor(const EngineState& engine, int lineStyle);

// A solid Direct2D brush of the colour's bytes over 255 and the alpha; null when none is made.
CComPtr<ID2D1SolidColorBrush> MakeSolidBrush(ID2D1RenderTarget* target, COLORREF color,
                                             float alpha);

// The spacing of exported hatch lines: 0.005 of the page diagonal at dimension scale 1, else
// 3 over the scale, no more than 0.01 of the diagonal when `bounded`.
double HostHatchSpacing(const ElementPage* page, const EngineState* engine, bool bounded);

// IVBlock::SetLineStyle on the element's host block (IVBlock, else IVBlockD).
void SendHostLineStyle(const CRedElement& element, int lineStyle);
