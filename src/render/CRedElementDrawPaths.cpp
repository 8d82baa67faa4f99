// The drawer's branches of freehand paths and polylines: the path built in the engine's scratch
// points, the extents, the label of area and length measurements, the path drawn by its kind
// and fill mode, and the grips on its vertices.
//
// Counts come from stored files and are not trusted: a path is never read past the points the
// element holds, strokes and cut-out rings are drawn only when they fit whole, and nothing is
// written past the scratch points.
#include "element/CRedElement.h"

#include "element/ElementPage.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kLabelCentre = 10;               // the work point that keeps the label centre
constexpr double kLabelMargin = 10.0;          // the label box is this much wider than its text
constexpr double kLengthEllipse = 1.3;         // the ellipse around a length label, per text size
constexpr LONG kExportLabelHeight = 10000;     // tallest font an exported area label is measured in
constexpr COLORREF kHostOwnColor = 0xFFFFFFFF; // an exported freehand path takes the host's colour
constexpr COLORREF kBlack = 0;

// The primitives take the points to draw as a plain array (an export flips them in place); the
// scratch list owns the storage and has only a read view of it.
Point3D* ScratchData(ScratchPointList& scratch) {
    return const_cast<Point3D*>(scratch.data());
}

// The points of the main path that the element really holds.
int MainPathCount(const CRedElement& e) {
    const uint64_t held = std::min<uint64_t>(e.PointCount, e.Points.size());
    return static_cast<int>(std::min<uint64_t>(held, ScratchPointList::capacity()));
}

// The points of all rings that the element really holds.
int AllPointsCount(const CRedElement& e) {
    return static_cast<int>(
        std::min<uint64_t>(static_cast<uint64_t>(e.GetPointCount()), e.Points.size()));
}

// A point that is not a number, or infinite, has no place on the page: a path that holds one
// is not drawn at all rather than drawn toward some arbitrary corner.
bool HasOnlyFinitePoints(const CRedElement& e) {
    const size_t count = static_cast<size_t>(AllPointsCount(e));
    return std::all_of(e.Points.begin(), e.Points.begin() + static_cast<ptrdiff_t>(count),
                       IsFinite);
}

// Device points that fixed-size figures (grips, label boxes and their text) can be placed at:
// far inside the 32-bit coordinates of the device, much farther out than any screen.
bool IsWithinReach(const Point3D& p) {
    constexpr double kFar = 1e9;
    return std::fabs(p.x) < kFar && std::fabs(p.y) < kFar;
}

bool HasText(const CRedElement& e) {
    return e.GetText() != nullptr;
}

bool IsLabelVisible(const CRedElement& e) {
    const bool hidden =
        (e.Flags & ELEMENT_FLAG_HIDE_MEASURE_TEXT) != 0 || e.Owner->m_HideMeasureText != 0;
    return !hidden || (e.Flags & ELEMENT_FLAG_SHOW_MEASURE_TEXT) != 0;
}

// Copies the x and y of count points into the scratch list from entry first on.
void CopyXY(ScratchPointList& scratch, size_t first, const Point3D* points, int count) {
    for (int i = 0; i < count; ++i)
        scratch.Set(first + static_cast<size_t>(i), {points[i].x, points[i].y, 0.0});
}

void MapToDevice(ElementPage& page, Point3D* points, int count) {
    for (int i = 0; i < count; ++i)
        page.FileToDevice(points[i]);
}

// Runs draw(start, count) for each stroke of a path drawn stroke by stroke, in order, as long as
// the strokes fit whole into the n points: stored counts that add up to more than the path
// holds stop at the first stroke that would run past it.
template <class Draw> void ForEachStroke(const CRedElement& e, int n, Draw draw) {
    const size_t strokes = std::min<size_t>(e.StrokeCount, e.Attached().StrokeCounts.size());
    int64_t start = 0;
    for (size_t k = 0; k < strokes; ++k) {
        const int64_t count = e.Attached().StrokeCounts[k];
        if (count > n - start)
            return;
        if (count > 0)
            draw(static_cast<int>(start), static_cast<int>(count));
        start += count;
    }
}

// What the path of a polyline is drawn as.
enum class PathKind { Area, Length, Dragged, Other };

bool IsMeasuredArea(const CRedElement& e, int n) {
    return HasText(e) && n > 2 && e.SubType == POLYLINE_AREA;
}

PathKind KindOf(const CRedElement& e, int n) {
    if (IsMeasuredArea(e, n))
        return PathKind::Area;
    if (e.SubType == POLYLINE_LENGTH)
        return PathKind::Length;
    if (e.SubType == POLYLINE_DRAGGED)
        return PathKind::Dragged;
    return PathKind::Other;
}

// The fill mode and highlighter of an area without cut-outs: it is always closed at least.
struct AreaFill {
    int fillMode;
    int highlight;
};

AreaFill AreaFillOf(const CRedElement& e) {
    switch (e.Alternative) {
    case FILL_HATCH:
        return {FILL_HATCH, 0};
    case FILL_COLOR:
    case FILL_SOLID:
        return {e.Alternative, static_cast<int>(e.Marker)};
    default:
        return {FILL_CLOSED, static_cast<int>(e.Marker)};
    }
}

// The label of a measurement as the last draw placed it: its box (device units on the screen,
// stored units in an export) and the measured text size.
struct LabelGeometry {
    bool placed = false;
    Point3D box[2] = {};
    double w = 0.0;
    double h = 0.0;
};

// The work points take their memory at the first label; without it the centre is not kept
// (only the grip on it would miss it).
void SetLabelCentre(CRedElement& e, const Point3D& c) {
    try {
        e.EditWork().LineEndPoints[kLabelCentre] = c;
    } catch (const std::bad_alloc&) {
    }
}

// Places the label box of size w by h around the label anchor moved by the element's offset,
// sets where its text starts and the label centre, and widens the extents by the box.
void PlaceLabel(CRedElement& e, ElementPage& page, bool mapCentre, LabelGeometry& label) {
    Point3D c{e.Display().LabelAnchor.x + e.Extra().AreaTextOffset.x,
              e.Display().LabelAnchor.y + e.Extra().AreaTextOffset.y,
              e.Display().LabelAnchor.z + e.Extra().AreaTextOffset.z};
    if (mapCentre)
        page.FileToDevice(c);
    if (!IsFinite(c) || !std::isfinite(label.w) || !std::isfinite(label.h))
        return; // an offset or size that is no number places no label
    label.placed = true;
    label.box[0] = {c.x - label.w / 2, c.y - label.h / 2, c.z};
    label.box[1] = {c.x + label.w / 2, c.y + label.h / 2, c.z};
    e.Display().LabelTextPos.x = label.box[0].x + kLabelMargin / 2;
    e.Display().LabelTextPos.y = label.box[0].y;
    SetLabelCentre(e, c);
    // An export placed the box in stored units already. Either way the corners are put in
    // order: a page whose device y runs the other way swaps them.
    Point3D stored[2] = {label.box[0], label.box[1]};
    if (e.Work().ExportMode == 0)
        e.BoxToFile(stored);
    const Point3D ordered[2] = {
        {std::min(stored[0].x, stored[1].x), std::min(stored[0].y, stored[1].y), 0.0},
        {std::max(stored[0].x, stored[1].x), std::max(stored[0].y, stored[1].y), 0.0}};
    e.GrowExtents(ordered);
}

// Measures the label text at the font copy's height; w is the text width plus the margin.
void MeasureScreenLabel(CRedElement& e, HDC hdc, ElementDrawState& state, ElementPage& page,
                        LabelGeometry& label) {
    e.Display().LabelTextPos.x = 0.0;
    e.Display().LabelTextPos.y = 0.0;
    state.Font.lfHeight = CutToWhole(page.LengthToDevice(e.Font.lfHeight));
    Point3D box[2] = {};
    e.DrawTextBlock(0, hdc, 0, state.Color, &e.Display().LabelTextPos, e.GetText(), &state.Font,
                    box);
    label.w = box[1].x - box[0].x + kLabelMargin;
    label.h = box[1].y - box[0].y;
}

// An exported area label is measured in stored units, in a font no taller than the platform
// lays out well, and scaled back.
void MeasureExportLabel(CRedElement& e, HDC hdc, ElementDrawState& state, LabelGeometry& label) {
    e.Display().LabelTextPos.x = 0.0;
    e.Display().LabelTextPos.y = 0.0;
    LOGFONTW font = e.Font;
    double scale = 1.0;
    if (font.lfHeight > kExportLabelHeight) {
        scale = double(font.lfHeight) / kExportLabelHeight;
        font.lfHeight = kExportLabelHeight;
    }
    Point3D box[2] = {};
    e.DrawTextBlock(0, hdc, 0, state.Color, &e.Display().LabelTextPos, e.GetText(), &font, box);
    label.w = (box[1].x - box[0].x) * scale;
    label.h = (box[1].y - box[0].y) * scale;
}

// The label geometry of a visible area label and of every length label with a text.
void UpdateLabelGeometry(CRedElement& e, HDC hdc, ElementDrawState& state, ElementPage& page, int n,
                         LabelGeometry& label) {
    const bool screen = e.Work().ExportMode == 0;
    if (IsMeasuredArea(e, n)) {
        if (!IsLabelVisible(e))
            return;
        if (screen)
            MeasureScreenLabel(e, hdc, state, page, label);
        else
            MeasureExportLabel(e, hdc, state, label);
        PlaceLabel(e, page, screen, label);
    } else if (HasText(e) && e.SubType == POLYLINE_LENGTH) {
        MeasureScreenLabel(e, hdc, state, page, label);
        PlaceLabel(e, page, screen, label);
    }
}

// An area with its cut-out rings in one figure: the outer ring closed, then every ring that
// the element holds whole and that fits the scratch points.
void DrawAreaWithCutouts(CRedElement& e, HDC hdc, const ElementDrawState& state, ElementPage& page,
                         int n) {
    ScratchPointList& scratch = e.Owner->m_ScratchPoints;
    Point3D* pts = ScratchData(scratch);
    const size_t cutouts =
        std::min<size_t>(static_cast<size_t>(e.CutoutCount), e.Attached().CutoutCounts.size());
    std::vector<int> rings;
    try {
        rings.reserve(cutouts + 1);
    } catch (const std::bad_alloc&) {
        return; // without the list of ring counts the rings cannot be told apart
    }
    int total = n;
    if (pts[n - 1].x != pts[0].x || pts[n - 1].y != pts[0].y)
        if (scratch.Set(static_cast<size_t>(total), pts[0]))
            ++total;
    rings.push_back(total);
    const size_t held = e.Points.size();
    size_t next = static_cast<size_t>(e.PointCount);
    for (size_t k = 0; k < cutouts; ++k) {
        const size_t count = e.Attached().CutoutCounts[k];
        if (count > held - next || count > scratch.capacity() - static_cast<size_t>(total))
            break;
        if (count == 0)
            continue;
        CopyXY(scratch, static_cast<size_t>(total), &e.Points[next], static_cast<int>(count));
        if (e.Work().ExportMode == 0)
            MapToDevice(page, pts + total, static_cast<int>(count));
        rings.push_back(static_cast<int>(count));
        total += static_cast<int>(count);
        next += count;
    }
    const int highlight = e.Alternative == FILL_HATCH ? 0 : static_cast<int>(e.Marker);
    e.DrawPolyPolygon(hdc, e.Alternative, highlight, state.Color, state.BackColor,
                      state.DeviceWidth, static_cast<int>(e.HatchStyle),
                      static_cast<int>(rings.size()), rings.data(), total, pts);
}

void DrawAreaPath(CRedElement& e, HDC hdc, const ElementDrawState& state, ElementPage& page,
                  int n) {
    if (e.CutoutCount > 0) {
        DrawAreaWithCutouts(e, hdc, state, page, n);
        return;
    }
    Point3D* pts = ScratchData(e.Owner->m_ScratchPoints);
    const AreaFill fill = AreaFillOf(e);
    const int hatch = static_cast<int>(e.HatchStyle);
    const int style = static_cast<int>(e.LineStyle);
    if (e.Work().ExportMode != 0 && e.Alternative != FILL_SOLID)
        e.DrawPolygon(hdc, fill.fillMode, static_cast<int>(e.Marker), state.Color, state.BackColor,
                      state.DeviceWidth, hatch, style, pts, n);
    else
        e.DrawPolygonEx(hdc, fill.fillMode, fill.highlight, e.LineColor, e.FillColor,
                        state.BackColor, state.DeviceWidth, hatch, style, pts, n);
}

// A label far beyond every device's coordinates (a wild offset or a huge page) is not laid out
// as text there: the text output works in 32-bit coordinates. An export takes it as it is.
bool IsDrawable(const CRedElement& e, const LabelGeometry& label) {
    return label.placed && (e.Work().ExportMode != 0 ||
                            (IsWithinReach(label.box[0]) && IsWithinReach(label.box[1])));
}

void DrawAreaLabel(CRedElement& e, HDC hdc, ElementDrawState& state, LabelGeometry& label) {
    if (!IsDrawable(e, label))
        return;
    const bool box = (e.Flags & ELEMENT_FLAG_NO_LABEL_BOX) == 0;
    const bool black = (e.Flags2 & ELEMENT_FLAG2_360_MODE) != 0;
    if (e.Work().ExportMode != 0) {
        state.Font.lfHeight = e.Font.lfHeight;
        if (box)
            e.DrawBox(hdc, FILL_COLOR, 0, state.Color, state.BackColor, 0.0, label.box);
        if (black) {
            const CHostBlockWriter host(e);
            host.SetLineColor(kBlack);
            host.SetFillColor(kBlack);
        }
        e.DrawTextOutlines(1, hdc, e.GetText(), &state.Font, &label.w, &label.h);
        return;
    }
    const COLORREF textColor = black ? kBlack : state.Color;
    const int highlight = (e.Alternative == FILL_SOLID || e.Alternative == FILL_COLOR)
                              ? 0
                              : static_cast<int>(e.Marker);
    if (box)
        e.DrawBox(hdc, FILL_COLOR, highlight, textColor, state.BackColor, 1.0, label.box);
    Point3D drawn[2] = {};
    e.DrawTextBlock(1, hdc, highlight, textColor, &e.Display().LabelTextPos, e.GetText(),
                    &state.Font, drawn);
}

void DrawLengthBand(CRedElement& e, HDC hdc, const ElementDrawState& state, ElementPage& page,
                    int n) {
    const double band = std::max(CutToWhole(page.LengthToDevice(e.Extra().ElementWidth)), 1);
    e.DrawPolygon(hdc, FILL_OPEN, static_cast<int>(e.Marker), state.Color, state.BackColor, band,
                  static_cast<int>(e.HatchStyle), static_cast<int>(e.LineStyle),
                  ScratchData(e.Owner->m_ScratchPoints), n);
}

void DrawLengthLabel(CRedElement& e, HDC hdc, ElementDrawState& state, ElementPage& page,
                     LabelGeometry& label) {
    if (!IsDrawable(e, label) || !IsLabelVisible(e))
        return;
    if (e.Work().ExportMode != 0) {
        label.w = page.LengthToFile(label.w);
        label.h = page.LengthToFile(label.h);
        state.Font.lfHeight = e.Font.lfHeight;
        e.DrawTextOutlines(1, hdc, e.GetText(), &state.Font, &label.w, &label.h);
        return;
    }
    const int highlight = e.Alternative == FILL_SOLID ? 0 : static_cast<int>(e.Marker);
    if ((e.Flags & ELEMENT_FLAG_NO_LABEL_BOX) == 0)
        e.DrawBox(hdc, FILL_COLOR, highlight, state.Color, state.BackColor, 1.0, label.box);
    Point3D text[2] = {};
    if (e.Alternative != 0) {
        e.DrawTextBlock(0, hdc, highlight, state.Color, &e.Display().LabelTextPos, e.GetText(),
                        &state.Font, text);
        double tw = std::fabs(text[1].x - text[0].x);
        double th = std::fabs(text[1].y - text[0].y);
        const Point3D c{e.Display().LabelTextPos.x + tw / 2, e.Display().LabelTextPos.y + th / 2,
                        0.0};
        tw *= kLengthEllipse;
        th *= kLengthEllipse;
        const Point3D ellipse[2] = {{c.x - tw / 2, c.y - th / 2, 0.0},
                                    {c.x + tw / 2, c.y + th / 2, 0.0}};
        e.DrawEllipse(hdc, FILL_COLOR, highlight, state.Color, state.BackColor, 1.0, ellipse);
    }
    e.DrawTextBlock(1, hdc, highlight, state.Color, &e.Display().LabelTextPos, e.GetText(),
                    &state.Font, text);
}

// A polyline drawn in its own fill mode: in its separate colours when it has them (and, for a
// dragged path drawn stroke by stroke, always), else in the drawing colour.
void DrawPlainPath(CRedElement& e, HDC hdc, const ElementDrawState& state, int n, bool dragged) {
    Point3D* pts = ScratchData(e.Owner->m_ScratchPoints);
    const double width = e.Work().ExportMode != 0 ? e.Width : state.DeviceWidth;
    const int hatch = static_cast<int>(e.HatchStyle);
    const int style = static_cast<int>(e.LineStyle);
    const int marker = static_cast<int>(e.Marker);
    if (dragged && (e.Flags & ELEMENT_FLAG_SEPARATE_STROKES) != 0) {
        ForEachStroke(e, n, [&](int start, int count) {
            e.DrawPolygonEx(hdc, e.Alternative, marker, e.LineColor, e.FillColor, state.BackColor,
                            width, hatch, style, pts + start, count);
        });
    } else if (!dragged && (e.Flags & ELEMENT_FLAG_COLORS) != 0) {
        e.DrawPolygonEx(hdc, e.Alternative, marker, e.LineColor, e.FillColor, state.BackColor,
                        width, hatch, style, pts, n);
    } else {
        e.DrawPolygon(hdc, e.Alternative, marker, state.Color, state.BackColor, width, hatch, style,
                      pts, n);
    }
}

// Grips on every stored point (turned with the element, mapped to the device); curves show
// their in-between control points round. Measurements get one more on the label centre.
void DrawVertexGrips(CRedElement& e, HDC hdc, ElementPage& page) {
    const int count = AllPointsCount(e);
    for (int i = 0; i < count; ++i) {
        Point3D p = e.Points[static_cast<size_t>(i)];
        if (e.Rotation != 0)
            CRedElement::RotatePoint(e.Rotation, e.Display().LabelAnchor, p);
        page.FileToDevice(p);
        if (!IsWithinReach(p))
            continue;
        if (e.SubType == POLYLINE_CURVE && i % 2 == 1)
            e.DrawRoundGrip(hdc, p);
        else
            e.DrawGrip(hdc, p);
    }
    const Point3D centre =
        std::as_const(e).Work().LineEndPoints[kLabelCentre]; // read: takes no memory
    if ((e.SubType == POLYLINE_AREA || e.SubType == POLYLINE_LENGTH) && IsWithinReach(centre))
        e.DrawGrip(hdc, centre);
}

} // namespace

int CRedElement::DrawFreehand(HDC hdc, int mode, ElementDrawState& state) {
    ElementPage* page = DrawingPage(*this);
    const int n = MainPathCount(*this);
    if (n == 0 || page == nullptr || !HasOnlyFinitePoints(*this))
        return 0;
    ScratchPointList& scratch = Owner->m_ScratchPoints;
    scratch.Clear();
    CopyXY(scratch, 0, Points.data(), n);
    Point3D* pts = ScratchData(scratch);
    UpdateExtents(n, pts, Width);
    if (Work().ExportMode == 0)
        MapToDevice(*page, pts, n);
    if (mode == DRAW_MODE_EXTENTS)
        return 1;
    const int hatch = static_cast<int>(HatchStyle);
    const int style = static_cast<int>(LineStyle);
    if (Work().ExportMode != 0) {
        DrawPolygon(hdc, FILL_OPEN, 0, kHostOwnColor, state.BackColor, Width, hatch, style, pts, n);
    } else if ((Flags & ELEMENT_FLAG_SEPARATE_STROKES) != 0) {
        ForEachStroke(*this, n, [&](int start, int count) {
            DrawPolygon(hdc, FILL_OPEN, 0, state.Color, state.BackColor, state.DeviceWidth, hatch,
                        style, pts + start, count);
        });
    } else {
        DrawPolygon(hdc, FILL_OPEN, 0, state.Color, state.BackColor, state.DeviceWidth, hatch,
                    style, pts, n);
    }
    return 1;
}

int CRedElement::DrawPolyline(HDC hdc, int mode, ElementDrawState& state) {
    ElementPage* page = DrawingPage(*this);
    const int mainCount = MainPathCount(*this);
    if (mainCount == 0 || page == nullptr || !HasOnlyFinitePoints(*this))
        return 0;
    ScratchPointList& scratch = Owner->m_ScratchPoints;
    scratch.Clear();
    int n = mainCount;
    if (SubType == POLYLINE_CURVE)
        n = BuildSmoothCurve(mainCount, Points.data(), scratch);
    else
        CopyXY(scratch, 0, Points.data(), mainCount);
    Point3D* pts = ScratchData(scratch);
    UpdateExtents(n, pts, state.DeviceWidth);
    if (Work().ExportMode == 0)
        MapToDevice(*page, pts, n);

    LabelGeometry label;
    UpdateLabelGeometry(*this, hdc, state, *page, n, label);
    if (mode == DRAW_MODE_EXTENTS)
        return 1;

    switch (KindOf(*this, n)) {
    case PathKind::Area:
        DrawAreaPath(*this, hdc, state, *page, n);
        DrawAreaLabel(*this, hdc, state, label);
        break;
    case PathKind::Length:
        DrawLengthBand(*this, hdc, state, *page, n);
        DrawLengthLabel(*this, hdc, state, *page, label);
        break;
    case PathKind::Dragged:
        DrawPlainPath(*this, hdc, state, n, true);
        break;
    case PathKind::Other:
        DrawPlainPath(*this, hdc, state, n, false);
        break;
    }
    if (mode == DRAW_MODE_GRIPS)
        DrawVertexGrips(*this, hdc, *page);
    return 1;
}
