// The drawer's branch of lines: arrow lines with their heads, and the aligned, horizontal and
// vertical dimension lines with extension lines, end marks and the label of the measured length.
//
// The figure is built in stored coordinates, its extents taken, then the whole figure is turned
// about the centre of those extents and, on screen, mapped to the device; so the dimension line
// and the end shapes built around it always turn about one centre. An export keeps stored units
// throughout and places the label from the figure it has just built, never from what an earlier
// screen draw left in the work points.
#include "element/CRedElement.h"

#include "element/ElementPage.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/ShapeBuilders.h"
#include "shared/EngineState.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

constexpr int kArrowWorkCount = 6;
constexpr int kDimensionWorkCount = 10;
constexpr int kLabelCentre = 10; // the work point of a dimension's label centre
constexpr double kLabelGrowth = 1.1;
constexpr double kUnboxedLabelMargin = 10.0; // label box of a dimension without offset
constexpr double kSqrt2 = 1.4142135623730951;

// What one draw of a line element works with beyond its work points.
struct LineFigure {
    Point3D d1{}; // the ends of the dimension line (dimensions only)
    Point3D d2{};
    Point3D storedD1{}; // the same in stored units, turned
    Point3D storedD2{};
    bool offset = false; // an offset dimension: extension lines, label on the line
    int workCount = 0;
};

// The label of a dimension as placed for this draw.
struct DimensionLabel {
    Point3D box[2] = {}; // the label box: device units on screen, stored units in an export
    double w = 0.0;      // width and height the along-the-line layout takes
    double h = 0.0;
    LOGFONTW font = {}; // the font the first layout draws with
};

bool IsDimension(const CRedElement& e) {
    return e.SubType >= LINE_DIMENSION_ALIGNED && e.SubType <= LINE_DIMENSION_VERTICAL;
}

Point3D Midpoint(const Point3D& a, const Point3D& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// The direction from one point to another; points closer than 1e-6 on both axes give 0.
double DirectionAngle(const Point3D& from, const Point3D& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6)
        return 0.0;
    return std::atan2(dy, dx);
}

Point3D Moved(Point3D p, double length, double angle) {
    p.x += length * std::cos(angle);
    p.y += length * std::sin(angle);
    return p;
}

bool LabelIsVisible(const CRedElement& e) {
    if ((e.Flags & ELEMENT_FLAG_SHOW_MEASURE_TEXT) != 0)
        return true;
    const bool engineHides = e.Owner != nullptr && e.Owner->m_HideMeasureText != 0;
    return (e.Flags & ELEMENT_FLAG_HIDE_MEASURE_TEXT) == 0 && !engineHides;
}

const char16_t* LabelText(const CRedElement& e) {
    const char16_t* text = e.GetText();
    return text != nullptr ? text : u"";
}

// How far from the origin a figure may reach and still go to the primitives: beyond it the
// whole numbers of GDI and of the host's integer interface cut coordinates to their limits,
// which would turn a line. No device has pixels that far out.
constexpr double kScreenReach = 4194304.0;    // 2^22 device units
constexpr double kExportReach = 1073741824.0; // 2^30 stored units

double ReachOf(const CRedElement& e) {
    return e.Work().ExportMode != 0 ? kExportReach : kScreenReach;
}

bool IsWithin(const CRedElement& e, std::initializer_list<Point3D> points) {
    const double reach = ReachOf(e);
    for (const Point3D& p : points)
        if (!(std::fabs(p.x) <= reach && std::fabs(p.y) <= reach))
            return false;
    return true;
}

// Cuts a segment to the square of the reach (Liang and Barsky); false when none of it lies
// inside, or when an end is not a number.
bool ClipToReach(double reach, Point3D& a, Point3D& b) {
    if (!IsFinite(a) || !IsFinite(b))
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false; // longer than any double: nothing a user could see of it
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x + reach, reach - a.x, a.y + reach, reach - a.y};
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const Point3D from = a;
    if (t0 > 0.0)
        a = {from.x + t0 * dx, from.y + t0 * dy, a.z};
    if (t1 < 1.0)
        b = {from.x + t1 * dx, from.y + t1 * dy, b.z};
    return true;
}

// A stroke of the figure, cut to what may be drawn.
void Stroke(CRedElement& e, HDC hdc, COLORREF color, double width, Point3D from, Point3D to,
            int roundEnds) {
    if (ClipToReach(ReachOf(e), from, to))
        e.DrawLine(hdc, static_cast<int>(e.Marker), color, width, from, to, roundEnds);
}

// The unit vector sideways from the measured points to the dimension line: for an aligned
// line the direction from the second to the first point turned by a right angle, for a
// horizontal one toward -y, for a vertical one toward +x. Taken from the points themselves
// rather than through an angle, so that a level or plumb line stays exactly level or plumb.
Point3D SidewaysUnit(const CRedElement& e, const Point3D box[2]) {
    if (e.SubType == LINE_DIMENSION_HORIZONTAL)
        return {0.0, -1.0, 0.0};
    if (e.SubType == LINE_DIMENSION_VERTICAL)
        return {1.0, 0.0, 0.0};
    const double dx = box[0].x - box[1].x;
    const double dy = box[0].y - box[1].y;
    const double length = std::hypot(dx, dy);
    if (DirectionAngle(box[1], box[0]) == 0.0 || !(length > 0.0))
        return {0.0, 1.0, 0.0}; // the turned angle 0, also of a line without length
    return {-dy / length, dx / length, 0.0};
}

// The dimension line's ends D1 and D2 of a flat page, in stored units: both measured points
// moved sideways by the offset; a horizontal line is level with D1, a vertical one plumb.
void OffsetEnds(const CRedElement& e, const Point3D box[2], LineFigure& f) {
    const Point3D side = SidewaysUnit(e, box);
    const double offset = e.Extra().DimensionOffset;
    f.storedD1 = {box[0].x + offset * side.x, box[0].y + offset * side.y, box[0].z};
    f.storedD2 = {box[1].x + offset * side.x, box[1].y + offset * side.y, box[1].z};
    if (e.SubType == LINE_DIMENSION_HORIZONTAL)
        f.storedD2.y = f.storedD1.y;
    else if (e.SubType == LINE_DIMENSION_VERTICAL)
        f.storedD2.x = f.storedD1.x;
}

// Turns the figure about the element's (stored) label anchor and maps it to the device, unless
// it is exported.
void PlaceFigure(CRedElement& e, ElementPage& page, LineFigure& f) {
    Point3D* w = e.EditWork().LineEndPoints;
    const bool exporting = e.Work().ExportMode != 0;
    auto place = [&](Point3D& p) {
        CRedElement::RotatePoint(e.Rotation, e.Display().LabelAnchor, p);
        if (!exporting)
            page.FileToDevice(p);
    };
    for (int i = 0; i < f.workCount; ++i)
        place(w[i]);
    if (!f.offset)
        return;
    CRedElement::RotatePoint(e.Rotation, e.Display().LabelAnchor, f.storedD1);
    CRedElement::RotatePoint(e.Rotation, e.Display().LabelAnchor, f.storedD2);
    f.d1 = f.storedD1;
    f.d2 = f.storedD2;
    if (!exporting) {
        page.FileToDevice(f.d1);
        page.FileToDevice(f.d2);
    }
}

// The figure of a flat page: built in stored units, extents taken, then turned and placed.
LineFigure BuildFlatFigure(CRedElement& e, ElementPage& page, const ElementDrawState& state) {
    LineFigure f;
    Point3D* w = e.EditWork().LineEndPoints;
    if (!IsDimension(e)) {
        e.BuildLineEnds(0, e.Alternative, state.DeviceWidth, state.Box[0], state.Box[1]);
        f.workCount = kArrowWorkCount;
    } else {
        OffsetEnds(e, state.Box, f);
        e.BuildLineEnds(1, e.Alternative, state.DeviceWidth, f.storedD1, f.storedD2);
        w[0] = state.Box[0];
        w[1] = state.Box[1];
        f.offset = true;
        f.workCount = kDimensionWorkCount;
    }
    e.UpdateExtents(f.workCount, w, e.Width);
    PlaceFigure(e, page, f);
    return f;
}

// The figure of a page with depth: the measured points are mapped first (an export keeps them
// in stored units) and the figure is built where it is drawn; nothing is offset or turned.
LineFigure BuildDepthFigure(CRedElement& e, ElementPage& page, const ElementDrawState& state) {
    LineFigure f;
    Point3D* w = e.EditWork().LineEndPoints;
    Point3D p1 = state.Box[0];
    Point3D p2 = state.Box[1];
    if (e.Work().ExportMode == 0) {
        page.FileToDevice(p1);
        page.FileToDevice(p2);
    }
    if (IsDimension(e)) {
        e.BuildLineEnds(1, e.Alternative, state.DeviceWidth + 0.5, p1, p2);
        f.workCount = kDimensionWorkCount;
    } else {
        e.BuildLineEnds(0, e.Alternative, state.DeviceWidth, p1, p2);
        f.workCount = kArrowWorkCount;
    }
    w[0] = p1;
    w[1] = p2;
    f.d1 = p1;
    f.d2 = p2;
    f.storedD1 = state.Box[0];
    f.storedD2 = state.Box[1];
    e.UpdateExtents(f.workCount, w, std::trunc(page.LengthToDevice(e.Width)));
    return f;
}

// The label centre of an offset dimension: the middle of its line, moved off the line by the
// orientation flags (in device coordinates, y down, the first flag puts the label of a
// horizontal line above it). The box's x range is taken before the move.
Point3D OffsetLabelCentre(const CRedElement& e, const LineFigure& f, double h, double& middleX) {
    double a = DirectionAngle(f.d2, f.d1);
    if (a < 0.0)
        a += kDrawTwoPi;
    Point3D centre = Midpoint(f.d1, f.d2);
    middleX = centre.x;
    if ((e.Flags & (ELEMENT_FLAG_LABEL_ANGLE1 | ELEMENT_FLAG_LABEL_ANGLE2)) == 0)
        return centre;
    const double upright = (a > kDrawHalfPi && a < kDrawThreeHalfPi) ? a + kDrawPi : a;
    const double side =
        (e.Flags & ELEMENT_FLAG_LABEL_ANGLE1) != 0 ? upright - kDrawHalfPi : upright + kDrawHalfPi;
    return Moved(centre, kLabelGrowth * h / 2, side);
}

// A font height in device units. The page maps lengths as distances; the sign, which tells a
// character height from a cell height, is the font's own.
LONG DeviceFontHeight(ElementPage& page, LONG height) {
    const LONG size = CutToWhole(std::fabs(page.LengthToDevice(std::fabs(double(height)))));
    return height < 0 ? -size : size;
}

struct TextSize {
    double w = 0.0;
    double h = 0.0;
};

TextSize MeasureLabel(CRedElement& e, HDC hdc, COLORREF color, LOGFONTW& font) {
    Point3D box[2] = {};
    e.Display().LabelTextPos = {};
    e.DrawTextBlock(0, hdc, 0, color, &e.Display().LabelTextPos, LabelText(e), &font, box);
    return {box[1].x - box[0].x, box[1].y - box[0].y};
}

// The label of a screen draw: measured in the device font, placed in device units; its box in
// stored units widens the extents.
DimensionLabel PlaceScreenLabel(CRedElement& e, ElementPage& page, HDC hdc,
                                const ElementDrawState& state, const LineFigure& f) {
    DimensionLabel label;
    label.font = state.Font;
    label.font.lfHeight = DeviceFontHeight(page, state.Font.lfHeight);
    const TextSize size = MeasureLabel(e, hdc, state.Color, label.font);
    label.h = size.h;
    Point3D* w = e.EditWork().LineEndPoints;
    if (!page.HasDepth())
        page.FileToDevice(e.Display().LabelAnchor);
    if (f.offset) {
        label.w = kLabelGrowth * size.w;
        double middle = 0.0;
        w[kLabelCentre] = OffsetLabelCentre(e, f, size.h, middle);
        label.box[0] = {middle - size.w / 2, w[kLabelCentre].y - size.h / 2, 0.0};
        label.box[1] = {middle + size.w / 2, w[kLabelCentre].y + size.h / 2, 0.0};
        e.Display().LabelTextPos = {label.box[0].x, label.box[0].y, 0.0};
    } else {
        label.w = size.w + kUnboxedLabelMargin;
        w[kLabelCentre] = e.Display().LabelAnchor;
        label.box[0] = {e.Display().LabelAnchor.x - label.w / 2,
                        e.Display().LabelAnchor.y - size.h / 2, 0.0};
        label.box[1] = {e.Display().LabelAnchor.x + label.w / 2,
                        e.Display().LabelAnchor.y + size.h / 2, 0.0};
        e.Display().LabelTextPos = {label.box[0].x + kUnboxedLabelMargin / 2, label.box[0].y, 0.0};
    }
    Point3D stored[2] = {label.box[0], label.box[1]};
    if (!page.HasDepth()) {
        e.BoxToFile(stored);
        NormaliseBox(stored);
    }
    e.GrowExtents(stored);
    return label;
}

// The label of an export, in stored units from the figure just built: measured in the stored
// font, centred where a screen draw puts it relative to the line.
DimensionLabel PlaceExportLabel(CRedElement& e, HDC hdc, const ElementDrawState& state,
                                const LineFigure& f) {
    DimensionLabel label;
    label.font = state.Font;
    const TextSize size = MeasureLabel(e, hdc, state.Color, label.font);
    label.w = kLabelGrowth * size.w;
    label.h = size.h;
    Point3D centre = e.Display().LabelAnchor;
    if (f.offset) {
        double middle = 0.0;
        centre = OffsetLabelCentre(e, f, size.h, middle);
    }
    centre.z = 0.0;
    e.EditWork().LineEndPoints[kLabelCentre] = centre;
    label.box[0] = {centre.x - label.w / 2, centre.y - label.h / 2, 0.0};
    label.box[1] = {centre.x + label.w / 2, centre.y + label.h / 2, 0.0};
    e.Display().LabelTextPos = {label.box[0].x + 0.05 * label.w, label.box[0].y, 0.0};
    e.GrowExtents(label.box);
    return label;
}

COLORREF LabelTextColor(const CRedElement& e, COLORREF color) {
    return (e.Flags2 & ELEMENT_FLAG2_360_MODE) != 0 ? 0 : color;
}

// The first layout: a box in the background colour outlined in the drawing colour, and the
// text upright in it.
void DrawBoxedLabel(CRedElement& e, HDC hdc, const ElementDrawState& state, DimensionLabel& label) {
    const bool boxed = (e.Flags & ELEMENT_FLAG_NO_LABEL_BOX) == 0;
    if (e.Work().ExportMode == 0) {
        if (boxed)
            e.DrawBox(hdc, FILL_COLOR, 0, state.Color, state.BackColor, 1.0, label.box);
        Point3D drawn[2] = {};
        e.DrawTextBlock(1, hdc, 0, state.Color, &e.Display().LabelTextPos, LabelText(e),
                        &label.font, drawn);
        return;
    }
    const CHostBlockWriter host(e);
    if (boxed) {
        host.ResetFillColor();
        e.DrawBox(hdc, FILL_COLOR, 0, state.Color, state.BackColor, 1.0, label.box);
    }
    host.SetFillColor(LabelTextColor(e, state.Color));
    // Upright, as on screen: the outlines would otherwise turn with the element.
    const int16_t rotation = e.Rotation;
    e.Rotation = 0;
    LOGFONTW font = label.font;
    e.DrawTextOutlines(1, hdc, LabelText(e), &font, nullptr, nullptr);
    e.Rotation = rotation;
}

// Turns a stored angle between the dimension line's ends into whole degrees that never read
// upside down.
int16_t UprightDegrees(const Point3D& from, const Point3D& to) {
    double deg = std::trunc(DirectionAngle(from, to) / kDrawDegree);
    if (deg < 0)
        deg += 360;
    if (deg > 90 && deg < 270)
        deg += 180;
    if (deg >= 360)
        deg -= 360;
    return static_cast<int16_t>(deg);
}

// The second layout: the text along the dimension line, in stored units, turned with its box
// about the label centre.
void DrawAlongLabel(CRedElement& e, ElementPage& page, HDC hdc, const ElementDrawState& state,
                    const LineFigure& f, const DimensionLabel& label) {
    const bool exporting = e.Work().ExportMode != 0;
    const Point3D keptPos = e.Display().LabelTextPos;
    const Point3D keptAnchor = e.Display().LabelAnchor;
    const int16_t keptRotation = e.Rotation;
    const int16_t deg = UprightDegrees(f.storedD2, f.storedD1);
    Point3D centre = e.Work().LineEndPoints[kLabelCentre];
    double w = label.w;
    double h = label.h;
    if (!exporting) {
        page.DeviceToFile(centre);
        w = page.LengthToFile(w);
        h = page.LengthToFile(h);
    }
    e.Rotation = deg;
    e.Display().LabelAnchor = centre;
    if ((e.Flags & ELEMENT_FLAG_NO_LABEL_BOX) == 0) {
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        Point3D outline[5];
        for (int i = 0; i < 5; ++i) {
            const double* c = corners[i % 4];
            outline[i] = {centre.x + c[0] * w / 2, centre.y + c[1] * h / 2, 0.0};
            CRedElement::RotatePointRad(deg * kDrawDegree, centre, outline[i]);
            if (!exporting)
                page.FileToDevice(outline[i]);
        }
        e.DrawPolygon(hdc, FILL_COLOR, 0, state.Color, state.BackColor, 0.0,
                      static_cast<int>(e.HatchStyle), static_cast<int>(e.LineStyle), outline, 5);
    }
    const COLORREF textColor = LabelTextColor(e, state.Color);
    if (exporting) {
        const CHostBlockWriter host(e);
        host.SetLineColor(textColor);
        host.SetFillColor(textColor);
    }
    e.Display().LabelTextPos = {centre.x - (w / kLabelGrowth) / 2, centre.y - h / 2, 0.0};
    // The outlines are laid out in stored units: the element's own font height.
    LOGFONTW font = state.Font;
    e.DrawTextOutlines(1, hdc, LabelText(e), &font, nullptr, nullptr);
    e.Rotation = keptRotation;
    e.Display().LabelTextPos = keptPos;
    e.Display().LabelAnchor = keptAnchor;
}

// Every point the branch draws from is a number: a figure of NaN or infinite coordinates (from
// a hostile file or a failed mapping) is not drawn at all.
bool IsDrawable(const CRedElement& e, const LineFigure& f) {
    const Point3D* w = e.Work().LineEndPoints;
    const int count = IsDimension(e) ? kDimensionWorkCount + 1 : f.workCount;
    for (int i = 0; i < count; ++i)
        if (!IsFinite(w[i]))
            return false;
    return !f.offset || (IsFinite(f.d1) && IsFinite(f.d2));
}

// Which heads an arrow line's Alternative gives: filled ones at the start (and at the end), or
// open ones at the start (and at the end). Values beyond the table draw as the first.
struct ArrowEnds {
    bool filled;
    bool both;
};

constexpr ArrowEnds kArrowEnds[] = {
    {false, false}, // LINE_ARROW_OPEN_START
    {true, false},  // LINE_ARROW_FILLED_START
    {false, true},  // LINE_ARROW_OPEN_BOTH
    {true, true},   // LINE_ARROW_FILLED_BOTH
};

ArrowEnds ArrowEndsOf(int16_t alternative) {
    const bool known = alternative >= 0 && alternative < int16_t(std::size(kArrowEnds));
    return known ? kArrowEnds[alternative] : kArrowEnds[0];
}

// The shaft and heads of an arrow line. A filled head takes the fill colour inside its line
// colour, and the shaft stops at its base.
void DrawArrowFigure(CRedElement& e, HDC hdc, const ElementDrawState& state, double width) {
    const Point3D* w = e.Work().LineEndPoints;
    const bool ownColors = (e.Flags & ELEMENT_FLAG_COLORS) != 0;
    const COLORREF line = ownColors ? e.LineColor : state.Color;
    const COLORREF fill = ownColors ? e.FillColor : state.Color;
    const ArrowEnds ends = ArrowEndsOf(e.Alternative);
    const Point3D from = ends.filled ? Midpoint(w[2], w[3]) : w[0];
    const Point3D to = ends.filled && ends.both ? Midpoint(w[4], w[5]) : w[1];
    Stroke(e, hdc, line, width, from, to, 0);
    if (ends.filled) {
        e.DrawTwoColorArrowHead(hdc, line, fill, state.BackColor, w[0], w[2], w[3]);
        if (ends.both)
            e.DrawTwoColorArrowHead(hdc, line, fill, state.BackColor, w[1], w[4], w[5]);
        return;
    }
    e.DrawOpenArrowHead(hdc, line, width, w[0], w[2], w[3]);
    if (ends.both)
        e.DrawOpenArrowHead(hdc, line, width, w[1], w[4], w[5]);
}

// The dimension line and, for an offset dimension, the extension lines to the measured points.
void DrawDimensionLines(CRedElement& e, HDC hdc, const ElementDrawState& state, const LineFigure& f,
                        double width) {
    const Point3D* w = e.Work().LineEndPoints;
    Stroke(e, hdc, state.Color, width, f.d1, f.d2, 1);
    if (!f.offset)
        return;
    Stroke(e, hdc, state.Color, width, f.d1, w[0], 1);
    Stroke(e, hdc, state.Color, width, f.d2, w[1], 1);
}

// A dot on a dimension end: the circle through the diagonal corners the builder gave, whose
// size the turn of the element does not change.
void DrawEndDot(CRedElement& e, const ElementDrawState& state, HDC hdc, const Point3D& a,
                const Point3D& b) {
    const Point3D centre = Midpoint(a, b);
    const double radius = std::hypot(b.x - a.x, b.y - a.y) / (2 * kSqrt2);
    if (!IsWithin(e, {a, b}))
        return;
    e.DrawCircle(hdc, FILL_SOLID, static_cast<int>(e.Marker), state.Color, state.BackColor, 1.0,
                 centre.x, centre.y, radius);
}

// The end marks of a dimension by its Alternative: dots, filled or open arrowheads, or ticks
// (the builder put the ticks where the barbs go); arrowheads get cross ticks besides.
void DrawDimensionEnds(CRedElement& e, HDC hdc, const ElementDrawState& state, const LineFigure& f,
                       double width) {
    const Point3D* w = e.Work().LineEndPoints;
    switch (e.Alternative) {
    case DIMENSION_END_DOT:
        DrawEndDot(e, state, hdc, w[2], w[3]);
        DrawEndDot(e, state, hdc, w[4], w[5]);
        return;
    case DIMENSION_END_FILLED_ARROW:
        e.DrawFilledArrowHead(hdc, state.Color, state.BackColor, width, f.d1, w[2], w[3]);
        e.DrawFilledArrowHead(hdc, state.Color, state.BackColor, width, f.d2, w[4], w[5]);
        break;
    default:
        e.DrawOpenArrowHead(hdc, state.Color, width, f.d1, w[2], w[3]);
        e.DrawOpenArrowHead(hdc, state.Color, width, f.d2, w[4], w[5]);
        break;
    }
    if (e.Alternative != DIMENSION_END_OPEN_ARROW && e.Alternative != DIMENSION_END_FILLED_ARROW)
        return;
    Stroke(e, hdc, state.Color, width, w[6], w[7], 1);
    Stroke(e, hdc, state.Color, width, w[8], w[9], 1);
}

} // namespace

void CRedElement::DrawFilledArrowHead(HDC hdc, COLORREF color, COLORREF backColor, double width,
                                      Point3D tip, Point3D barb1, Point3D barb2) {
    if (!IsWithin(*this, {tip, barb1, barb2}))
        return;
    // A copy: an export flips the points it is given.
    Point3D head[4] = {tip, barb1, barb2, tip};
    DrawPolygon(hdc, FILL_SOLID, static_cast<int>(Marker), color, backColor, width,
                static_cast<int>(HatchStyle), static_cast<int>(LineStyle), head, 4);
}

void CRedElement::DrawTwoColorArrowHead(HDC hdc, COLORREF lineColor, COLORREF fillColor,
                                        COLORREF backColor, Point3D tip, Point3D barb1,
                                        Point3D barb2) {
    if (!IsWithin(*this, {tip, barb1, barb2}))
        return;
    Point3D head[4] = {tip, barb1, barb2, tip};
    DrawPolygonEx(hdc, FILL_SOLID, static_cast<int>(Marker), lineColor, fillColor, backColor, 0.0,
                  static_cast<int>(HatchStyle), static_cast<int>(LineStyle), head, 4);
}

void CRedElement::DrawOpenArrowHead(HDC hdc, COLORREF color, double width, Point3D tip,
                                    Point3D barb1, Point3D barb2) {
    Stroke(*this, hdc, color, width, tip, barb1, 1);
    Stroke(*this, hdc, color, width, tip, barb2, 1);
}

int CRedElement::DrawLineElement(HDC hdc, int mode, ElementDrawState& state) {
    ElementPage* page = DrawingPage(*this);
    if (page == nullptr || !IsFinite(state.Box[0]) || !IsFinite(state.Box[1]) ||
        !std::isfinite(Extra().DimensionOffset))
        return 1;
    LineFigure figure = page->HasDepth() ? BuildDepthFigure(*this, *page, state)
                                         : BuildFlatFigure(*this, *page, state);
    DimensionLabel label;
    if (IsDimension(*this))
        label = Work().ExportMode != 0 ? PlaceExportLabel(*this, hdc, state, figure)
                                       : PlaceScreenLabel(*this, *page, hdc, state, figure);
    if (mode == DRAW_MODE_EXTENTS || !IsDrawable(*this, figure))
        return 1;

    const double width = Work().ExportMode != 0 ? (Width == 0.0 ? 1.0 : Width) : state.DeviceWidth;
    if (IsDimension(*this))
        DrawDimensionLines(*this, hdc, state, figure, width);
    else
        DrawArrowFigure(*this, hdc, state, width);
    if (IsDimension(*this) && LabelIsVisible(*this) &&
        IsWithin(*this, {label.box[0], label.box[1]})) {
        if ((Flags & ELEMENT_FLAG_LABEL_LAYOUT2) != 0)
            DrawAlongLabel(*this, *page, hdc, state, figure, label);
        else
            DrawBoxedLabel(*this, hdc, state, label);
    }
    if (IsDimension(*this))
        DrawDimensionEnds(*this, hdc, state, figure, width);
    if (mode == DRAW_MODE_GRIPS) {
        const Point3D* w = Work().LineEndPoints;
        const int grips = IsDimension(*this) ? 3 : 2;
        const int at[3] = {0, 1, kLabelCentre};
        for (int i = 0; i < grips; ++i)
            if (IsWithin(*this, {w[at[i]]}))
                DrawGrip(hdc, w[at[i]]);
    }
    return 1;
}
