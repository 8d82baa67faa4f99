// Creating an element with the mouse: the dispatcher that copies the drawing settings into the
// element at every event, the creation handler of each draw type, the save and restore of the
// page image that wipes a growing element's earlier position, and the last-point tracking with
// its horizontal, vertical and 45-degree constraint.
#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "element/MouseInput.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/KeyState.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <cmath>
#include <limits>
#include <new>
#include <string_view>

namespace {

// Turns a run of mouse events into one element. The result of each event tells the caller how it
// stands: 1 while the element still grows, 0 when it is finished, -1 when it is given up or cannot
// be built. State 0 with the left button down starts an element and state 1 continues it. Between
// events the progress lives in the element itself: Box holds the anchor and the moving end, and
// Points with PointCount hold a path whose last point follows the pointer. Growing types save the
// page image at the start and, unless they only add to what is drawn, restore it before each
// redraw.
double ToFileLength(ElementPage* page, double length) {
    return page != nullptr ? page->LengthToFile(length) : length;
}

// The size of one of the engine's bitmaps, or the size it is known to have when it is missing.
SIZE BitmapSize(HBITMAP bitmap, LONG known) {
    // GetObjectW returns the number of bytes it wrote, so anything but a complete BITMAP falls
    // through to the known size.
    BITMAP info = {};
    if (bitmap != nullptr && GetObjectW(bitmap, sizeof(info), &info) == sizeof(info))
        return SIZE{info.bmWidth, info.bmHeight};
    return SIZE{known, known};
}

using CreateHandler = int (*)(CRedElement& e, HDC hdc, SHORT state, SHORT lBut, SHORT rBut);

// The handlers receive state before the buttons, while the Create methods take it last; the
// lambdas below reorder them. All three are SHORT, so the compiler would not notice a swap.
struct CreateRow {
    int16_t drawType;
    CreateHandler handler;
};

// Draw types 7, 8, 9 and every unknown type have no handler: the press makes an element with the
// copied settings only, finished at once.
constexpr CreateRow kCreateHandlers[] = {
    {ELEMENT_FREEHAND, [](CRedElement& e, HDC dc, SHORT s, SHORT l,
                          SHORT r) { return e.CreateFreehand(dc, l, r, s); }},
    {ELEMENT_POLYLINE, [](CRedElement& e, HDC dc, SHORT s, SHORT l,
                          SHORT r) { return e.CreatePolyline(dc, l, r, s); }},
    {ELEMENT_SHAPE,
     [](CRedElement& e, HDC dc, SHORT s, SHORT l, SHORT r) { return e.CreateShape(dc, l, r, s); }},
    {ELEMENT_LINE,
     [](CRedElement& e, HDC dc, SHORT s, SHORT l, SHORT r) { return e.CreateLine(dc, l, r, s); }},
    {ELEMENT_TEXT,
     [](CRedElement& e, HDC dc, SHORT s, SHORT l, SHORT r) { return e.CreateText(dc, l, r, s); }},
    {ELEMENT_NOTE,
     [](CRedElement& e, HDC dc, SHORT s, SHORT l, SHORT) {
         // CreateNote measures its box from Box[0] without setting it, so the position has to be
         // stored first.
         e.Box[0] = e.Creation().MousePoint;
         return e.CreateNote(dc, l, s);
     }},
    {ELEMENT_SELECTION_FRAME, [](CRedElement& e, HDC dc, SHORT s, SHORT l,
                                 SHORT) { return e.CreateSelectionFrame(dc, l, s); }},
    {ELEMENT_MARKER,
     [](CRedElement& e, HDC dc, SHORT s, SHORT l, SHORT) { return e.CreateMarker(dc, l, s); }},
    {ELEMENT_CHECKMARK,
     [](CRedElement& e, HDC dc, SHORT s, SHORT l, SHORT) { return e.CreateCheckMark(dc, l, s); }},
};

// Sizes assumed for a missing bitmap, and the margin added to width and height. Without the text
// bitmap a side is 32 + 4 = 36 before conversion to a file length.
constexpr LONG kTextBitmapSize = 32;
constexpr LONG kNoteBitmapSize = 16;
constexpr LONG kIconMargin = 4;

} // namespace

// Runs for presses and moves alike and copies the settings again each time, so a colour changed in
// mid-creation shows at the next event. A value that a handler adjusts, such as the scaled font
// height, must therefore be adjusted at every event. Box and Points are left alone here because
// they carry the progress.
SHORT CRedElement::OnMouseCreate(HDC hdc, SHORT state, SHORT lBut, SHORT rBut, Point3D device) {
    if (Owner == nullptr)
        return -1;
    const EngineState& s = *Owner;
    // The device point is kept beside the converted one because selection frames and snapping on
    // pages with depth work from device coordinates.
    Creation().MouseDevicePoint = device;
    Creation().MousePoint = device;
    if (Page != nullptr)
        Page->DeviceToFile(Creation().MousePoint);

    // Freehand strokes have a size setting of their own that is converted in every case; the other
    // types convert only when sizes are screen relative.
    if (s.m_DrawType == ELEMENT_FREEHAND)
        Creation().CreateWidth = ToFileLength(Page, s.m_RubberSize);
    else
        Creation().CreateWidth =
            s.m_ScreenRelative ? ToFileLength(Page, s.m_LineSize) : s.m_LineSize;
    // The negated comparison also catches NaN, which a plain test for less than 1 would let
    // through.
    if (!(Creation().CreateWidth >= 1.0))
        Creation().CreateWidth = 1.0;

    Type = s.m_DrawType;
    SubType = s.m_DrawSubType;
    Alternative = s.m_DrawAlternative;
    Layer = s.m_Layer;
    Color = s.m_Color;
    Marker = static_cast<uint32_t>(s.m_Marker);
    Width = Creation().CreateWidth;
    Font = s.m_LogFont;
    LineStyle = static_cast<uint32_t>(s.m_LineStyle);
    HatchStyle = static_cast<uint32_t>(s.m_HatchStyle);
    LineColor = Color;
    TextColor = Color;
    FillColor = s.m_Enable360Mode ? s.m_FillColor : Color;
    if (s.m_Enable360Mode)
        UpdateHighlightOpacity();

    for (const CreateRow& row : kCreateHandlers)
        if (row.drawType == s.m_DrawType)
            return static_cast<SHORT>(row.handler(*this, hdc, state, lBut, rBut));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Shared steps

void CRedElement::SaveBackground(HDC hdc) {
    // Nothing is copied while m_DibIsUpdated is set. RestoreBackground does not look at that flag
    // and copies back whatever the buffer holds.
    if (Owner == nullptr || Owner->m_DibIsUpdated || hdc == nullptr)
        return;
    const Point3D view[2] = {{0.0, 0.0, 0.0},
                             {double(Owner->m_ScreenWidth), double(Owner->m_ScreenHeight), 0.0}};
    CopyDcToBackBuffer(Owner, hdc, view);
}

void CRedElement::RestoreBackground(HDC hdc) {
    if (Owner != nullptr && hdc != nullptr)
        CopyBackBufferToDc(Owner, hdc, Owner->m_BackBufferX, Owner->m_BackBufferY);
}

// Feedback goes only to a device context the host gave; without one the element is still
// built, and the next repaint shows it.
void CRedElement::DrawFeedback(HDC hdc, int mode) {
    if (hdc != nullptr)
        Draw(hdc, mode);
}

void CRedElement::SetUpCreationFont() {
    if (Owner == nullptr)
        return;
    // The height is converted from the owner's value and not from the element's own, so repeated
    // calls do not scale it twice.
    Font = Owner->m_LogFont;
    if (Owner->m_ScreenRelative)
        Font.lfHeight = CutToWhole(ToFileLength(Page, Font.lfHeight));
}

// Grows or shrinks the path at PointCount, not at the end of Points, so points stored behind the
// path survive and only shift. With PointCount 3, five stored points and a count of 4, one point
// goes in at index 3 and the two behind it move to 4 and 5. New points are zero until the caller
// fills them.
bool CRedElement::ResizePath(uint32_t count) {
    if (count > uint32_t(INT32_MAX))
        return false;
    try {
        if (Points.size() < PointCount)
            Points.resize(PointCount);
        const auto at = Points.begin() + std::ptrdiff_t(PointCount);
        if (count > PointCount)
            Points.insert(at, size_t(count - PointCount), Point3D{});
        else
            Points.erase(Points.begin() + std::ptrdiff_t(count), at);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only after the vector has changed, so that a failed allocation leaves the old count.
    PointCount = count;
    return true;
}

Point3D CRedElement::HostSnap(Point3D device) {
    return Page != nullptr ? Page->SnapToDrawing(device) : device;
}

BOOL CRedElement::IsShiftDown() {
    // GetKeyState reports a pressed key in the high bit, which makes the SHORT negative.
    return GetKeyState(VK_SHIFT) < 0;
}

BOOL CRedElement::IsAltDown() {
    return GetKeyState(VK_MENU) < 0;
}

BOOL CRedElement::IsCtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

// Snaps to an axis when one distance is more than twice the other, otherwise to the diagonal with
// the longer distance. From anchor (0, 0), (10, 3) becomes (10, 0) because 10 / 2 > 3, while (10,
// -6) becomes (10, -10). A point on the anchor stays there.
void CRedElement::ConstrainOrtho(Point3D anchor, Point3D& point) {
    const double dx = std::fabs(point.x - anchor.x);
    const double dy = std::fabs(point.y - anchor.y);
    if (dy / 2 > dx) {
        point.x = anchor.x;
    } else if (dx / 2 > dy) {
        point.y = anchor.y;
    } else {
        const double d = std::fmax(dx, dy);
        point.x = anchor.x + (point.x - anchor.x >= 0 ? d : -d);
        point.y = anchor.y + (point.y - anchor.y >= 0 ? d : -d);
    }
}

// Box[0] must already hold the vertex to constrain against. With an empty path only Box[1]
// changes.
void CRedElement::TrackLastPoint() {
    Box[1] = Creation().MousePoint;
    if (IsShiftDown() || (Owner != nullptr && Owner->m_OrthoMode))
        ConstrainOrtho(Box[0], Box[1]);
    if (PointCount > 0 && Points.size() >= PointCount)
        Points[PointCount - 1] = Box[1];
}

// ---------------------------------------------------------------------------------------------
// Handlers

int CRedElement::CreateFreehand(HDC hdc, SHORT lBut, SHORT /*rBut*/, SHORT state) {
    if (state == 0 && lBut == BUTTON_DOWN) {
        SaveBackground(hdc);
        Box[0] = Creation().MousePoint;
        // Two points from the start give the first feedback a segment to draw.
        if (!ResizePath(2))
            return -1;
        Points[0] = Box[0];
        TrackLastPoint();
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (state != 1)
        return 0;
    if (lBut == BUTTON_UP)
        return 0;
    // The stroke only grows: nothing is restored.
    if (!ResizePath(PointCount + 1))
        return -1;
    // Box[0] remains the press point for the whole stroke, so the constraint refers to the start
    // and not to the previous point.
    TrackLastPoint();
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 1;
}

int CRedElement::CreatePolyline(HDC hdc, SHORT lBut, SHORT rBut, SHORT state) {
    SetUpCreationFont();
    if (state == 0 && lBut == BUTTON_DOWN) {
        SaveBackground(hdc);
        Box[0] = Creation().MousePoint;
        // Clicked paths start with a fixed vertex and a rubber-band point; a dragged path has no
        // rubber band and starts with one point.
        if (!ResizePath(SubType != POLYLINE_DRAGGED ? 2 : 1))
            return -1;
        Points[0] = Box[0];
        TrackLastPoint();
        if (SubType != POLYLINE_DRAGGED)
            DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (state != 1)
        return -1;
    if (SubType == POLYLINE_DRAGGED) {
        if (lBut == BUTTON_UP)
            return 0;
        TrackLastPoint();
        if (!ResizePath(PointCount + 1))
            return -1;
        TrackLastPoint();
        // Moving the anchor along makes the constraint apply to each new segment.
        Box[0] = Box[1];
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (lBut == BUTTON_DOWN) {
        // A click fixes the rubber-band point as a vertex and adds a new one just off it.
        RestoreBackground(hdc);
        // The order matters: the click position is stored in the last point before the path grows,
        // and the anchor moves before the new point is tracked. A click at (50, 40) on a path of 2
        // points leaves a vertex there and a third point at (51, 41).
        TrackLastPoint();
        if (!ResizePath(PointCount + 1))
            return -1;
        Box[0] = Box[1];
        Creation().MousePoint.x += 1.0;
        Creation().MousePoint.y += 1.0;
        TrackLastPoint();
        UpdateMeasureText();
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    // Ending the path does not track the pointer, so only vertices fixed by earlier clicks remain.
    if (rBut == BUTTON_DOWN || lBut == BUTTON_DOUBLE) {
        RestoreBackground(hdc);
        const uint32_t fixed = PointCount > 0 ? PointCount - 1 : 0; // the rubber-band point goes
        const bool odd = fixed % 2 == 1;
        // An area or a closed path needs three vertices, an open one two. With fewer, the path is
        // emptied and creation still ends with 0, not -1.
        const uint32_t minimum = (SubType == POLYLINE_AREA || Alternative != 0) ? 3 : 2;
        if (fixed < minimum) {
            ResizePath(0);
            return 0;
        }
        ResizePath(fixed);
        // A curve with 5 points loses the rubber-band point, leaving 4, and then one more, leaving
        // 3.
        if (SubType == POLYLINE_CURVE && !odd)
            ResizePath(fixed - 1); // curves keep an odd count
        UpdateMeasureText();
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 0;
    }
    RestoreBackground(hdc);
    TrackLastPoint();
    UpdateMeasureText();
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 1;
}

int CRedElement::CreateShape(HDC hdc, SHORT lBut, SHORT rBut, SHORT state) {
    const SHORT rotation = Owner != nullptr ? Owner->m_Rotation : SHORT(0);
    if (state == 0 && lBut == BUTTON_DOWN) {
        SaveBackground(hdc);
        Box[0] = Box[1] = Creation().MousePoint;
        Rotation = rotation;
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    // A button release also lands here and keeps the shape growing. A further left press falls
    // through to the final return and finishes it with the Box[1] of the last move.
    if (state == 1 && lBut != BUTTON_DOWN && rBut != BUTTON_DOWN) {
        RestoreBackground(hdc);
        Box[1] = Creation().MousePoint;
        Rotation = rotation;
        // The height takes the signed width, so the vertical pointer position is ignored: from
        // (10, 10), both (40, 25) and (40, -5) give (40, 40).
        if (IsShiftDown())
            Box[1].y = Box[0].y + (Box[1].x - Box[0].x);
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (state == 1 && rBut == BUTTON_DOWN) {
        RestoreBackground(hdc);
        return -1;
    }
    return 0;
}

int CRedElement::CreateLine(HDC hdc, SHORT lBut, SHORT rBut, SHORT state) {
    SetUpCreationFont();
    const bool depth = Page != nullptr && Page->HasDepth();
    if (state == 0 && lBut == BUTTON_DOWN) {
        SaveBackground(hdc);
        // On a page with depth both ends come from the host's snapping of the device point, and
        // the constraint is not applied to them.
        Box[0] = Box[1] = depth ? HostSnap(Creation().MouseDevicePoint) : Creation().MousePoint;
        UpdateMeasureText();
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (state == 1 && lBut != BUTTON_DOWN && rBut != BUTTON_DOWN) {
        RestoreBackground(hdc);
        if (depth) {
            Box[1] = HostSnap(Creation().MouseDevicePoint);
        } else {
            Box[1] = Creation().MousePoint;
            if (IsShiftDown() || (Owner != nullptr && Owner->m_OrthoMode))
                ConstrainOrtho(Box[0], Box[1]);
        }
        UpdateMeasureText();
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (state == 1 && rBut == BUTTON_DOWN) {
        RestoreBackground(hdc);
        return -1;
    }
    return 0;
}

int CRedElement::CreateText(HDC hdc, SHORT lBut, SHORT rBut, SHORT state) {
    if (Owner == nullptr)
        return -1;
    const std::u16string_view text = FixedTextView(Owner->m_RedText);
    if (text.empty())
        return -1; // no text element without a text
    // The text is set again at every event, since the owner's text may have changed in between.
    Text.clear();
    TextLength = 0;
    SetUpCreationFont();
    if (!SetText(text, true))
        return -1;
    Rotation = Owner->m_Rotation;

    if (state == 0 && lBut == BUTTON_DOWN) {
        SaveBackground(hdc);
        Box[0] = Creation().MousePoint;
        const SIZE icon = BitmapSize(Owner->m_Bitmaps[EngineState::kBitmapText], kTextBitmapSize);
        Box[1] = Box[0];
        Box[1].x += CutToWhole(ToFileLength(Page, icon.cx + kIconMargin));
        Box[1].y += CutToWhole(ToFileLength(Page, icon.cy + kIconMargin));
        // For a callout Box[1] is the leader end, so on a page with depth it takes the snapped
        // point instead of the icon's corner.
        if (SubType == TEXT_CALLOUT && Page != nullptr && Page->HasDepth())
            Box[1] = HostSnap(Creation().MouseDevicePoint);
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        // Only a callout goes on growing; other texts are complete with the press.
        return SubType == TEXT_CALLOUT ? 1 : 0;
    }
    if (state == 1 && lBut != BUTTON_DOWN && rBut != BUTTON_DOWN) {
        // The callout's text follows the pointer; the leader end stays.
        RestoreBackground(hdc);
        Box[0] = Creation().MousePoint;
        DrawFeedback(hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    if (state == 1 && rBut == BUTTON_DOWN) {
        RestoreBackground(hdc);
        return -1;
    }
    return 0;
}

// Looks at neither button nor state: one call makes the whole note. Unlike CreateText it accepts
// an empty text.
int CRedElement::CreateNote(HDC hdc, SHORT /*lBut*/, SHORT /*state*/) {
    if (Owner == nullptr)
        return -1;
    const SIZE icon = BitmapSize(Owner->m_Bitmaps[EngineState::kBitmapNote], kNoteBitmapSize);
    Box[1] = Box[0];
    Box[1].x += CutToWhole(ToFileLength(Page, icon.cx + kIconMargin));
    Box[1].y += CutToWhole(ToFileLength(Page, icon.cy + kIconMargin));
    Text.clear();
    TextLength = 0;
    if (!SetText(FixedTextView(Owner->m_RedText), false))
        return -1;
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 0;
}

int CRedElement::CreateSelectionFrame(HDC hdc, SHORT lBut, SHORT state) {
    if (state == 0 && lBut == BUTTON_DOWN) {
        SaveBackground(hdc);
        // The frame is kept in device coordinates throughout, unlike the other elements made here.
        Box[0] = Box[1] = Creation().MouseDevicePoint;
        Rotation = 0;
        DrawFeedback(hdc, DRAW_MODE_RUBBER);
        return 1;
    }
    // Restoring before the test also erases the frame on the event that ends it.
    RestoreBackground(hdc);
    if (state == 1 && lBut != BUTTON_UP) {
        Box[1] = Creation().MouseDevicePoint;
        DrawFeedback(hdc, DRAW_MODE_RUBBER);
        return 1;
    }
    return 0;
}

int CRedElement::CreateMarker(HDC hdc, SHORT /*lBut*/, SHORT /*state*/) {
    double size = Owner != nullptr ? Owner->m_LineSize : 1;
    if (Owner != nullptr && Owner->m_ScreenRelative)
        size = CutToWhole(ToFileLength(Page, size));
    // Whole halves keep the corner offset whole: size 5 gives a box from 2 before the pointer to 3
    // after it.
    const double half = std::trunc(size / 2);
    Box[0] = Creation().MousePoint;
    Box[0].x -= half;
    Box[0].y -= half;
    Box[1] = Box[0];
    Box[1].x += size;
    Box[1].y += size;
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 0;
}

int CRedElement::CreateCheckMark(HDC hdc, SHORT /*lBut*/, SHORT /*state*/) {
    // The size is used without conversion and halved exactly, so 5 reaches 2.5 to each side. It
    // also replaces the width the dispatcher copied.
    const double size = Owner != nullptr ? Owner->m_ShapeSize : 5.0;
    Box[0] = Creation().MousePoint;
    Box[0].x -= size / 2.0;
    Box[0].y -= size / 2.0;
    Box[1] = Box[0];
    Box[1].x += size;
    Box[1].y += size;
    Width = size;
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 0;
}

// Takes back one vertex during creation. Dropping the last point turns the vertex before it into
// the new rubber-band point, which the second tracking call moves just off the pointer: 4 points
// become 3, with the third following the mouse. A path of fewer than two points is left alone, and
// the result is 1 either way.
int CRedElement::RemoveLastPoint(HDC hdc) {
    if (PointCount < 2)
        return 1;
    RestoreBackground(hdc);
    TrackLastPoint();
    ResizePath(PointCount - 1);
    Box[0] = Box[1];
    Creation().MousePoint.x += 1.0;
    Creation().MousePoint.y += 1.0;
    TrackLastPoint();
    UpdateMeasureText();
    DrawFeedback(hdc, DRAW_MODE_NORMAL);
    return 1;
}
