// The drawer's branches of texts (in a box with the frame its Alternative names, as a callout
// with a leader and arrowhead to its tip, or shown only as a note icon) and of note icons that
// carry a text.
#include "element/CRedElement.h"

#include "element/ElementPage.h"
#include "element/Geometry.h"
#include "platform/gdi/Gdi.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/HostPicture.h"
#include "render/PackedDib.h"
#include "shared/EngineState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Records from this version on stretch a note's icon over its box; older ones show it at its
// own size in a raised frame at the first corner.
constexpr uint16_t kStretchedIconVersion = 0x6200;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kIconBits = 24;

// A frame's outline, copied out of the scratch list so it can be turned, mapped and drawn.
// Frames are short (a cloud, the longest, has under a thousand points), and a draw allocates
// nothing for them.
struct FrameOutline {
    static constexpr size_t kCapacity = 1024;
    std::array<Point3D, kCapacity> points;
    size_t count = 0;

    Point3D* begin() { return points.data(); }
    Point3D* end() { return points.data() + count; }
    const Point3D& operator[](size_t i) const { return points[i]; }
};

struct TextColors {
    COLORREF text;
    COLORREF fill;
    COLORREF line;
};

TextColors ColorsOf(const CRedElement& e, COLORREF drawing) {
    if ((e.Flags & ELEMENT_FLAG_COLORS) != 0)
        return {e.TextColor, e.FillColor, e.LineColor};
    return {drawing, drawing, drawing};
}

// A text of no characters shows nothing: neither box nor frame.
bool HasText(const CRedElement& e) {
    const char16_t* text = e.GetText();
    return e.TextLength != 0 && text != nullptr && text[0] != 0;
}

bool IsFiniteBox(const Point3D box[2]) {
    return IsFinite(box[0]) && IsFinite(box[1]);
}

// The corners a text is placed by: the second one only for a callout's tip, a note's icon box
// and a text that keeps its own box.
bool HasUsableCorners(const CRedElement& e, const Point3D box[2]) {
    const bool second = e.SubType == TEXT_CALLOUT || e.SubType == TEXT_NOTE ||
                        (e.Flags2 & ELEMENT_FLAG2_360_MODE) != 0;
    return second ? IsFiniteBox(box) : IsFinite(box[0]);
}

// The frames of a text, by Alternative: the outline, how far it stands off the text (a part of
// the text's size), whether the anchor corner's side is kept, and how it is drawn.
enum class FrameShape { Rectangle, Rounded, Cloud, ArcCloud, Ellipse };
enum class FrameInk { None, Outline, Filled };

struct FrameRule {
    int16_t alternative;
    FrameShape shape;
    double divisor;
    bool allSides;
    FrameInk ink;
};

constexpr FrameRule kFrameRules[] = {
    // clang-format off
    {TEXT_FRAME_NONE,                  FrameShape::Rectangle, 16, false, FrameInk::None},
    {TEXT_FRAME_RECTANGLE,             FrameShape::Rectangle, 16, false, FrameInk::Outline},
    {TEXT_FRAME_ROUNDED,               FrameShape::Rounded,   15, false, FrameInk::Outline},
    {TEXT_FRAME_REVISION_CLOUD,        FrameShape::Cloud,     6,  true,  FrameInk::Outline},
    {TEXT_FRAME_RECTANGLE_FILLED,      FrameShape::Rectangle, 16, false, FrameInk::Filled},
    {TEXT_FRAME_ROUNDED_FILLED,        FrameShape::Rounded,   15, false, FrameInk::Filled},
    {TEXT_FRAME_REVISION_CLOUD_FILLED, FrameShape::Cloud,     6,  true,  FrameInk::Filled},
    {TEXT_FRAME_ELLIPSE,               FrameShape::Ellipse,   0,  true,  FrameInk::Outline},
    {TEXT_FRAME_ELLIPSE_FILLED,        FrameShape::Ellipse,   0,  true,  FrameInk::Filled},
    {TEXT_FRAME_CLOUD,                 FrameShape::ArcCloud,  6,  true,  FrameInk::Outline},
    {TEXT_FRAME_CLOUD_FILLED,          FrameShape::ArcCloud,  6,  true,  FrameInk::Filled},
    // clang-format on
};

// Values no entry names get a filled rectangle.
constexpr FrameRule kOtherFrame = {0, FrameShape::Rectangle, 16, false, FrameInk::Filled};

const FrameRule& FrameRuleOf(int16_t alternative) {
    for (const FrameRule& rule : kFrameRules)
        if (rule.alternative == alternative)
            return rule;
    return kOtherFrame;
}

// The frame's box around the text's box B.
void WidenForFrame(const FrameRule& rule, Point3D b[2]) {
    const double w = b[1].x - b[0].x;
    const double h = b[1].y - b[0].y;
    if (rule.shape == FrameShape::Ellipse) {
        const double side = std::fmax(1.5 * w, 1.5 * h);
        const double cx = b[0].x + w / 2;
        const double cy = b[0].y + h / 2;
        b[0].x = cx - side / 2;
        b[0].y = cy - side / 2;
        b[1].x = cx + side / 2;
        b[1].y = cy + side / 2;
        return;
    }
    const double dx = w / rule.divisor;
    const double dy = h / rule.divisor;
    b[0].x -= dx;
    b[1].x += dx;
    b[1].y += dy;
    if (rule.allSides)
        b[0].y -= dy;
}

int BuildFrame(CRedElement& e, FrameShape shape, const Point3D b[2]) {
    switch (shape) {
    case FrameShape::Rounded:
        return e.BuildRoundedRect(b);
    case FrameShape::Cloud:
        if (e.Owner->m_RevCloudStyle == 0)
            return e.BuildSmoothCloud(b);
        return BuildCloudOutline(b[0].x, b[0].y, b[1].x, b[1].y, e.Owner->m_ScratchPoints);
    case FrameShape::ArcCloud:
        return BuildCloudOutline(b[0].x, b[0].y, b[1].x, b[1].y, e.Owner->m_ScratchPoints);
    case FrameShape::Ellipse:
        return e.BuildEllipse(b);
    case FrameShape::Rectangle:
        break;
    }
    return e.BuildRectangle(b);
}

// How the text is laid out and where: as a text block in device units, or as glyph outlines in
// stored units turned with the element.
struct TextLayout {
    bool outlines = false;
    LOGFONTW deviceFont = {}; // the text block's font, its height in device units
    Point3D box[2] = {};      // the text's box B, stored coordinates
};

TextLayout MeasureText(CRedElement& e, HDC hdc, ElementDrawState& s, const TextColors& colors) {
    ElementPage& page = *e.Page;
    TextLayout t;
    t.outlines = e.Work().ExportMode != 0 || page.HasDepth() ||
                 (e.Owner->m_AllowRotatedText != 0 && s.Rotated != 0);
    double w = 0.0, h = 0.0, half = 0.0;
    if (!t.outlines) {
        t.deviceFont = s.Font;
        t.deviceFont.lfHeight = CutToWhole(page.LengthToDevice(double(s.Font.lfHeight)));
        e.Display().LabelTextPos = Point3D{};
        Point3D measured[2] = {};
        e.DrawTextBlock(0, hdc, 0, colors.text, &e.Display().LabelTextPos, e.GetText(),
                        &t.deviceFont, measured);
        e.Display().LabelTextPos = s.Box[0];
        e.BoxToFile(measured);
        w = measured[1].x - measured[0].x;
        h = measured[1].y - measured[0].y;
        half = s.DeviceWidth / 2;
    } else {
        e.Display().LabelTextPos = s.Box[0];
        e.DrawTextOutlines(0, hdc, e.GetText(), &s.Font, &w, &h);
        half = e.Width / 2;
    }
    if ((e.Flags2 & ELEMENT_FLAG2_360_MODE) != 0) {
        t.box[0] = s.Box[0];
        t.box[1] = s.Box[1];
        return t;
    }
    t.box[0] = Point3D{s.Box[0].x - half, s.Box[0].y - half, s.Box[0].z};
    t.box[1] = Point3D{s.Box[0].x + w + half, s.Box[0].y + h + half, s.Box[0].z};
    return t;
}

// Turns and maps the frame's outline (and, for a text block, the text's position) to where
// they are drawn.
void PlaceOutline(CRedElement& e, const ElementDrawState& s, FrameOutline& outline) {
    ElementPage& page = *e.Page;
    const bool turned = e.Owner->m_AllowRotatedText != 0 && s.Rotated != 0;
    if (!turned) {
        if (e.Work().ExportMode != 0)
            return;
        for (Point3D& p : outline)
            page.FileToDevice(p);
        page.FileToDevice(e.Display().LabelTextPos);
        return;
    }
    if (page.HasDepth())
        return;
    for (Point3D& p : outline) {
        if (e.Rotation != 0)
            CRedElement::RotatePoint(e.Rotation, e.Display().LabelAnchor, p);
        if (e.Work().ExportMode == 0)
            page.FileToDevice(p);
    }
}

void DrawFrame(CRedElement& e, HDC hdc, const ElementDrawState& s, const TextColors& colors,
               const FrameRule& rule, const FrameOutline& outline) {
    if (outline.count == 0)
        return;
    // The polygon drawer flips the points it exports in place: it gets a copy, so the outline
    // stays where the leader looks for it.
    FrameOutline copy = outline;
    Point3D* points = copy.begin();
    const int count = static_cast<int>(copy.count);
    if ((e.Flags2 & ELEMENT_FLAG2_360_MODE) != 0) {
        const double width = e.Work().ExportMode != 0 ? e.Width : s.DeviceWidth;
        const int fill = colors.fill == kWhite ? FILL_COLOR : FILL_SOLID;
        e.DrawPolygonEx(hdc, fill, 0, colors.line, colors.fill, s.BackColor, width, 0,
                        int(e.LineStyle), points, count);
        return;
    }
    if (rule.ink == FrameInk::None)
        return;
    const bool filled = rule.ink == FrameInk::Filled;
    const COLORREF back =
        filled && e.TextBackColor != kElementTextBackNone ? e.TextBackColor : s.BackColor;
    e.DrawPolygonEx(hdc, filled ? FILL_COLOR : FILL_OPEN, 0, colors.line, colors.fill, back,
                    s.DeviceWidth, int(e.HatchStyle), int(e.LineStyle), points, count);
}

void DrawTextOf(CRedElement& e, HDC hdc, ElementDrawState& s, const TextColors& colors,
                TextLayout& layout) {
    if (!layout.outlines) {
        Point3D covered[2] = {};
        e.DrawTextBlock(1, hdc, int(e.Marker), colors.text, &e.Display().LabelTextPos, e.GetText(),
                        &layout.deviceFont, covered);
        return;
    }
    if (e.Work().ExportMode != 0) {
        const CHostBlockWriter host(e);
        host.SetLineColor(colors.text);
        host.SetFillColor(colors.text);
    }
    e.DrawTextOutlines(1, hdc, e.GetText(), &s.Font, nullptr, nullptr);
}

void GrowByPoint(CRedElement& e, const Point3D& p) {
    const Point3D box[2] = {p, p};
    e.GrowExtents(box);
}

void WidenExtents(CRedElement& e, double by) {
    e.Extents[0].x -= by;
    e.Extents[0].y -= by;
    e.Extents[1].x += by;
    e.Extents[1].y += by;
}

// The leader and arrowhead: from the tip W0 to the frame at W1, barbs W2 and W3.
void DrawLeader(CRedElement& e, HDC hdc, const ElementDrawState& s, COLORREF color) {
    const Point3D* w = e.Work().LineEndPoints;
    e.DrawLine(hdc, int(e.Marker), color, s.DeviceWidth, w[0], w[1], 1);
    e.DrawFilledArrowHead(hdc, color, s.BackColor, s.DeviceWidth, w[0], w[2], w[3]);
}

// A callout's leader on a flat page: it ends where the line from the frame's centre through the
// tip crosses the frame nearest to the tip, at the centre when it crosses nothing.
void CalloutLeader(CRedElement& e, HDC hdc, int mode, const ElementDrawState& s,
                   const FrameOutline& outline) {
    ElementPage& page = *e.Page;
    const bool exporting = e.Work().ExportMode != 0;
    Point3D a = e.Display().LabelAnchor;
    Point3D tip = s.Box[1];
    if (!exporting) {
        page.FileToDevice(a);
        page.FileToDevice(tip);
    }
    Point3D q = a;
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i + 1 < outline.count; ++i) {
        double x = 0.0, y = 0.0;
        if (!IntersectSegmentLine(outline[i].x, outline[i].y, outline[i + 1].x, outline[i + 1].y,
                                  a.x, a.y, tip.x, tip.y, &x, &y))
            continue;
        const double d = DistancePointPoint(tip.x, tip.y, x, y);
        if (d < best) {
            best = d;
            q.x = x;
            q.y = y;
        }
    }
    if (!exporting)
        page.DeviceToFile(q);
    e.BuildLineEnds(0, 1, s.DeviceWidth, s.Box[1], q);
    Point3D* w = e.EditWork().LineEndPoints;
    for (int i = 0; i < 4; ++i)
        GrowByPoint(e, w[i]);
    if (!exporting)
        for (int i = 0; i < 4; ++i)
            page.FileToDevice(w[i]);
    WidenExtents(e, e.Width);
    WidenExtents(e, 2.0);
    if (mode != DRAW_MODE_EXTENTS)
        DrawLeader(e, hdc, s, s.Color);
}

// On a page with depth the leader ends at the middle of the frame's side that faces the tip.
void CalloutLeaderWithDepth(CRedElement& e, HDC hdc, int mode, const ElementDrawState& s,
                            const Point3D frame[2], COLORREF color) {
    Point3D tip = s.Box[1];
    e.Page->FileToDevice(tip);
    const double halfW = (frame[1].x - frame[0].x) / 2;
    const double halfH = (frame[1].y - frame[0].y) / 2;
    Point3D q{frame[0].x + halfW, frame[0].y + halfH, s.Box[1].z};
    if (tip.y < frame[0].y)
        q.y -= halfH;
    else if (tip.y > frame[1].y)
        q.y += halfH;
    else if (tip.x < frame[0].x)
        q.x -= halfW;
    else if (tip.x > frame[1].x)
        q.x += halfW;
    e.BuildLineEnds(0, 1, s.DeviceWidth, tip, q);
    const Point3D* w = e.Work().LineEndPoints;
    for (int i = 0; i < 4; ++i)
        GrowByPoint(e, w[i]);
    if (mode != DRAW_MODE_EXTENTS)
        DrawLeader(e, hdc, s, color);
}

// The icon of a note: stretched over the device box, or at its own size in a raised frame at
// the first corner for older records. Writes the box it covers.
void PlaceIcon(CRedElement& e, int draw, HDC hdc, HBITMAP icon, Point3D p1, Point3D p2,
               Point3D box[2]) {
    if (e.Version >= kStretchedIconVersion)
        e.DrawBitmap(draw, hdc, icon, p1, p2, box);
    else
        e.DrawBitmapFramed(draw, hdc, 1, icon, p1, box);
}

// Shows a note's icon when `show` allows it; the extents become the box the icon covers, in
// stored coordinates, whether it was drawn or not.
void DrawIcon(CRedElement& e, HDC hdc, HBITMAP icon, bool show, const ElementDrawState& s) {
    Point3D p1 = s.Box[0];
    Point3D p2 = s.Box[1];
    e.Page->FileToDevice(p1);
    e.Page->FileToDevice(p2);
    Point3D box[2] = {};
    PlaceIcon(e, 0, hdc, icon, p1, p2, box);
    if (show && hdc != nullptr) {
        Point3D drawn[2] = {};
        PlaceIcon(e, 1, hdc, icon, p1, p2, drawn);
    }
    e.BoxToFile(box);
    e.Extents[0] = Point3D{std::fmin(box[0].x, box[1].x), std::fmin(box[0].y, box[1].y),
                           std::fmin(box[0].z, box[1].z)};
    e.Extents[1] = Point3D{std::fmax(box[0].x, box[1].x), std::fmax(box[0].y, box[1].y),
                           std::fmax(box[0].z, box[1].z)};
}

// A text note in an export: its icon as a 24-bit bitmap over the box.
void ExportTextNote(CRedElement& e, const ElementDrawState& s) {
    HBITMAP icon = e.Owner->m_Bitmaps[EngineState::kBitmapText];
    if (icon == nullptr)
        return;
    const HostPictureBox box =
        FlippedPictureBox(*e.Page, s.Box[0].x, s.Box[0].y, s.Box[1].x, s.Box[1].y);
    const GlobalBlockOwner dib(DdbToDib(icon, nullptr, 0, kIconBits));
    SendHostGlobalDib(e, box, dib.Get());
}

int DrawTextNote(CRedElement& e, HDC hdc, int mode, const ElementDrawState& s) {
    if (e.Work().ExportMode != 0) {
        ExportTextNote(e, s);
        return 1;
    }
    const EngineState& engine = *e.Owner;
    const bool gdi = engine.m_pRenderTarget == nullptr || e.Selected != 0 || engine.m_ForceGdi != 0;
    DrawIcon(e, hdc, engine.m_Bitmaps[EngineState::kBitmapText], gdi && mode != DRAW_MODE_EXTENTS,
             s);
    return 1;
}

} // namespace

int CRedElement::DrawTextBranch(HDC hdc, int mode, ElementDrawState& state) {
    if (!HasText(*this) || Page == nullptr || Owner == nullptr)
        return 0;
    if (!HasUsableCorners(*this, state.Box))
        return 0;
    if (SubType == TEXT_NOTE)
        return DrawTextNote(*this, hdc, mode, state);

    const TextColors colors = ColorsOf(*this, state.Color);
    TextLayout layout = MeasureText(*this, hdc, state, colors);
    const FrameRule& rule = FrameRuleOf(Alternative);
    const bool ownBox = (Flags2 & ELEMENT_FLAG2_360_MODE) != 0;
    if (!ownBox)
        WidenForFrame(rule, layout.box);
    const int count = BuildFrame(*this, ownBox ? FrameShape::Rectangle : rule.shape, layout.box);
    FrameOutline outline;
    outline.count = std::min(size_t(count > 0 ? count : 0), FrameOutline::kCapacity);
    std::copy_n(Owner->m_ScratchPoints.data(), outline.count, outline.points.begin());
    UpdateExtents(int(outline.count), outline.points.data(), state.DeviceWidth);
    EditWork().BodyExtents[0] = Extents[0];
    EditWork().BodyExtents[1] = Extents[1];
    PlaceOutline(*this, state, outline);

    if (mode != DRAW_MODE_EXTENTS) {
        DrawFrame(*this, hdc, state, colors, rule, outline);
        DrawTextOf(*this, hdc, state, colors, layout);
    }
    if (Page->HasDepth()) {
        EditWork().DeviceBox[0] = layout.box[0];
        EditWork().DeviceBox[1] = layout.box[1];
    }
    if (SubType == TEXT_CALLOUT) {
        if (Page->HasDepth())
            CalloutLeaderWithDepth(*this, hdc, mode, state, layout.box, colors.fill);
        else
            CalloutLeader(*this, hdc, mode, state, outline);
    }
    return 1;
}

int CRedElement::DrawNoteBranch(HDC hdc, int mode, ElementDrawState& state) {
    if (Work().ExportMode != 0)
        return 1; // notes stay on the screen
    if (!HasText(*this) || Page == nullptr || Owner == nullptr)
        return 0;
    if (!IsFiniteBox(state.Box))
        return 0;
    const EngineState& engine = *Owner;
    // Selected notes are drawn over the page image with GDI; others give way to Direct2D
    // unless GDI is still forced.
    const bool show = engine.m_pRenderTarget == nullptr || Selected != 0 || engine.m_ForceGdi != 0;
    DrawIcon(*this, hdc, engine.m_Bitmaps[EngineState::kBitmapNote],
             show && mode != DRAW_MODE_EXTENTS, state);
    return 1;
}
