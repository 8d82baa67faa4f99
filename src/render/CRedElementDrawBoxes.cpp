// The drawer's branches of the types whose figure follows from the element's box alone: shapes
// (rectangle, rounded rectangle, ellipse, clouds), markers, check marks, the selection frame
// and the frames of old records, which only keep extents.
#include "element/CRedElement.h"

#include "element/ElementPage.h"
#include "element/Geometry.h"
#include "render/DrawOutput.h"
#include "render/MarkerFigures.h"
#include "render/ShapeBuilders.h"
#include "shared/EngineState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Room for the largest outline of these types (the smooth cloud's 900 points).
constexpr int kMaxBoxOutline = 1024;
static_assert(kMaxBoxOutline >= kSmoothCloudOutlineCount);

// A badge's top-left lies this far up and left of its corner, in device units.
constexpr double kBadgeOffset = 6.0;

bool IsDeviceNumber(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

bool IsOnSomeDevice(const Point3D& p) {
    return IsDeviceNumber(p.x) && IsDeviceNumber(p.y);
}

// The outline one branch draws: taken from what a builder wrote, turned, mapped to the device,
// and handed to the polygon drawers, which may change the points (an export flips them).
class BoxOutline {
public:
    int Count() const { return m_Count; }
    Point3D* Points() { return m_Points.data(); }
    const Point3D& operator[](int i) const { return m_Points[static_cast<size_t>(i)]; }

    // The first count entries of the engine's scratch points, all at height z (the builders
    // write x and y only).
    void TakeScratch(const ScratchPointList& scratch, int count, double z) {
        m_Count = std::clamp(count, 0, kMaxBoxOutline);
        for (int i = 0; i < m_Count; ++i) {
            m_Points[static_cast<size_t>(i)] = scratch[static_cast<size_t>(i)];
            m_Points[static_cast<size_t>(i)].z = z;
        }
    }
    void Take(const Point3D* points, int count) {
        m_Count = std::clamp(count, 0, kMaxBoxOutline);
        std::copy(points, points + m_Count, m_Points.begin());
    }

    void Turn(int degrees, Point3D centre) {
        if (degrees == 0)
            return;
        for (int i = 0; i < m_Count; ++i)
            CRedElement::RotatePoint(degrees, centre, m_Points[static_cast<size_t>(i)]);
    }
    void ToDevice(ElementPage& page) {
        for (int i = 0; i < m_Count; ++i)
            page.FileToDevice(m_Points[static_cast<size_t>(i)]);
    }

    // A point that is not a number, or that no device coordinate can hold, has no place on
    // any device: such an outline is not drawn.
    bool IsDrawable() const {
        return std::all_of(m_Points.begin(), m_Points.begin() + m_Count, IsOnSomeDevice);
    }

private:
    std::array<Point3D, kMaxBoxOutline> m_Points;
    int m_Count = 0;
};

// Turns the outline by the element's rotation about the centre and, unless it is being
// exported (stored units go to the host), maps it to the device.
void TurnAndMap(const CRedElement& e, ElementPage& page, Point3D centre, BoxOutline& outline) {
    outline.Turn(e.Rotation, centre);
    if (e.Work().ExportMode == 0)
        outline.ToDevice(page);
}

int ArcCloudOutline(CRedElement& e, const Point3D box[2]) {
    return BuildCloudOutline(box[0].x, box[0].y, box[1].x, box[1].y, e.Owner->m_ScratchPoints);
}

int RevisionCloudOutline(CRedElement& e, const Point3D box[2]) {
    return e.Owner->m_RevCloudStyle != 0 ? ArcCloudOutline(e, box) : e.BuildSmoothCloud(box);
}

int RectangleOutline(CRedElement& e, const Point3D box[2]) {
    return e.BuildRectangle(box);
}

int RoundedRectOutline(CRedElement& e, const Point3D box[2]) {
    return e.BuildRoundedRect(box);
}

int EllipseOutline(CRedElement& e, const Point3D box[2]) {
    return e.BuildEllipse(box);
}

struct ShapeRow {
    int16_t subType;
    int (*build)(CRedElement& e, const Point3D box[2]); // writes the scratch points
};

constexpr ShapeRow kShapeOutlines[] = {
    {SHAPE_RECTANGLE, RectangleOutline}, {SHAPE_ROUNDED_RECTANGLE, RoundedRectOutline},
    {SHAPE_ELLIPSE, EllipseOutline},     {SHAPE_REVISION_CLOUD, RevisionCloudOutline},
    {SHAPE_CLOUD, ArcCloudOutline},
};

// The shape's outline in stored coordinates; none for a SubType without a builder.
void BuildShapeOutline(CRedElement& e, const Point3D box[2], BoxOutline& outline) {
    for (const ShapeRow& row : kShapeOutlines) {
        if (row.subType == e.SubType) {
            const int count = row.build(e, box);
            outline.TakeScratch(e.Owner->m_ScratchPoints, count, box[0].z);
            return;
        }
    }
}

Point3D CentreOf(const Point3D box[2]) {
    return {(box[0].x + box[1].x) / 2, (box[0].y + box[1].y) / 2, 0.0};
}

// The circle marker: a circle of half the box width at the box's first corner plus that
// radius (both axes from the width), not turned. Its extents are the whole box.
int DrawMarkerCircle(CRedElement& e, HDC hdc, int mode, const ElementDrawState& state) {
    const double r0 = (state.Box[1].x - state.Box[0].x) / 2;
    Point3D centre{state.Box[0].x + r0, state.Box[0].y + r0, 0.0};
    double radius = r0;
    if (e.Work().ExportMode == 0) {
        e.Page->FileToDevice(centre);
        radius = e.Page->LengthToDevice(r0);
    }
    if (mode != DRAW_MODE_EXTENTS && IsOnSomeDevice(centre) && IsDeviceNumber(radius))
        e.DrawCircle(hdc, FILL_SOLID, static_cast<int>(e.Marker), state.Color, state.BackColor, 0.0,
                     centre.x, centre.y, radius);
    BoxOutline outline;
    outline.TakeScratch(e.Owner->m_ScratchPoints, e.BuildRectangle(state.Box), 0.0);
    e.UpdateExtents(outline.Count(), outline.Points(), 0.0);
    return 1;
}

// The badges of the frame's first three corners and the grip of a callout's leader point.
void DrawFrameBadges(CRedElement& e, HDC hdc, const BoxOutline& corners) {
    const FrameBadges shown = e.Page->GetFrameBadges(e.Parent);
    const struct {
        bool shown;
        int bitmap;
    } badges[3] = {{shown.c, EngineState::kBitmapGrip3},
                   {shown.r, EngineState::kBitmapGrip2},
                   {shown.z, EngineState::kBitmapGrip1}};
    for (int i = 0; i < 3; ++i) {
        if (!badges[i].shown)
            continue;
        const Point3D topLeft{corners[i].x - kBadgeOffset, corners[i].y - kBadgeOffset, 0.0};
        Point3D drawn[2];
        e.DrawBitmapFramed(1, hdc, 1, e.Owner->m_Bitmaps[badges[i].bitmap], topLeft, drawn);
    }
    if (e.FrameFlag != 0) {
        Point3D leader = e.Display().TextOrigin;
        e.Page->FileToDevice(leader);
        if (IsOnSomeDevice(leader))
            e.DrawGrip(hdc, leader);
    }
}

} // namespace

int CRedElement::DrawShapeBranch(HDC hdc, int mode, ElementDrawState& state) {
    BoxOutline outline;
    BuildShapeOutline(*this, state.Box, outline);
    UpdateExtents(outline.Count(), outline.Points(), Width);
    TurnAndMap(*this, *Page, Display().LabelAnchor, outline);
    if (mode == DRAW_MODE_EXTENTS || !outline.IsDrawable())
        return 1;
    if ((Flags & ELEMENT_FLAG_COLORS) != 0) {
        const double width = Work().ExportMode != 0 ? Width : state.DeviceWidth;
        DrawPolygonEx(hdc, Alternative, static_cast<int>(Marker), LineColor, FillColor,
                      state.BackColor, width, static_cast<int>(HatchStyle),
                      static_cast<int>(LineStyle), outline.Points(), outline.Count());
    } else {
        DrawPolygon(hdc, Alternative, static_cast<int>(Marker), state.Color, state.BackColor,
                    state.DeviceWidth, static_cast<int>(HatchStyle), static_cast<int>(LineStyle),
                    outline.Points(), outline.Count());
    }
    return 1;
}

int CRedElement::DrawMarkBranch(HDC hdc, int mode, ElementDrawState& state) {
    if (Type == ELEMENT_MARKER && Alternative == MARKER_CIRCLE)
        return DrawMarkerCircle(*this, hdc, mode, state);
    BoxOutline outline;
    if (Type == ELEMENT_MARKER && Alternative == MARKER_SQUARE) {
        outline.TakeScratch(Owner->m_ScratchPoints, BuildRectangle(state.Box), 0.0);
    } else {
        Point3D figure[kMaxMarkFigurePoints];
        const int16_t which = Type == ELEMENT_MARKER ? Alternative : SubType;
        outline.Take(figure, BuildMarkFigure(Type, which, state.Box, figure));
    }
    UpdateExtents(outline.Count(), outline.Points(), 0.0);
    TurnAndMap(*this, *Page, Display().LabelAnchor, outline);
    if (mode == DRAW_MODE_EXTENTS || !outline.IsDrawable())
        return 1;
    DrawPolygon(hdc, FILL_SOLID, static_cast<int>(Marker), state.Color, state.BackColor, 0.0,
                static_cast<int>(HatchStyle), static_cast<int>(LineStyle), outline.Points(),
                outline.Count());
    return 1;
}

int CRedElement::DrawSelectionFrameBranch(HDC hdc, int mode, ElementDrawState& state) {
    const Point3D* box = state.Box;
    if (mode == DRAW_MODE_RUBBER) {
        // The rubber-band window's box is in device coordinates already.
        if (!IsOnSomeDevice(box[0]) || !IsOnSomeDevice(box[1]))
            return 1;
        const Point3D corners[5] = {{box[0].x, box[0].y, 0.0},
                                    {box[1].x, box[0].y, 0.0},
                                    {box[1].x, box[1].y, 0.0},
                                    {box[0].x, box[1].y, 0.0},
                                    {box[0].x, box[0].y, 0.0}};
        for (int i = 1; i < 5; ++i)
            DrawXorLine(hdc, corners[i - 1], corners[i]);
        return 1;
    }
    BoxOutline outline;
    outline.TakeScratch(Owner->m_ScratchPoints, BuildRectangle(box), 0.0);
    UpdateExtents(outline.Count(), outline.Points(), 0.0);
    // Around one selected callout the frame outlines its text box; the extents stay the
    // selection's.
    if (FrameFlag != 0)
        outline.TakeScratch(Owner->m_ScratchPoints, BuildRectangle(Work().BodyExtents), 0.0);
    if (!Page->HasDepth()) {
        const Point3D centre =
            FrameFlag != 0 ? CentreOf(Work().BodyExtents) : Display().LabelAnchor;
        outline.Turn(Rotation, centre);
        outline.ToDevice(*Page);
    }
    if (mode == DRAW_MODE_EXTENTS || !outline.IsDrawable())
        return 1;
    for (int i = 1; i < outline.Count(); ++i)
        DrawXorLine(hdc, outline[i - 1], outline[i]);
    if (mode == DRAW_MODE_MARKERS)
        DrawFrameBadges(*this, hdc, outline);
    return 1;
}

int CRedElement::DrawOldFrameBranch(HDC /*hdc*/, int /*mode*/, ElementDrawState& state) {
    if (Work().ExportMode != 0)
        return 1;
    // The frame sits at its first point; a record that came without one keeps its box corner.
    const Point3D origin = Points.empty() ? state.Box[0] : Points[0];
    Extents[0].x = origin.x;
    Extents[0].y = origin.y;
    Extents[1].x = origin.x + (state.Box[1].x - state.Box[0].x);
    Extents[1].y = origin.y + (state.Box[1].y - state.Box[0].y);
    Display().LabelAnchor.x = (Extents[0].x + Extents[1].x) / 2;
    Display().LabelAnchor.y = (Extents[0].y + Extents[1].y) / 2;
    return 1;
}
