// The author's mouse state machine: idle, creating an element or a rubber band, a selection
// shown and waiting, and a drag of that selection; the element hit test of the link and pick
// tests; the snap marker.
#include "element/CRedElement.h"
#include "element/ElementFlags.h"
#include "element/MouseInput.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/FormatW.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/KeyState.h"
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr INT kKeyNone = -1;
// Letter keys arrive as their upper-case virtual-key codes whatever the shift state; 99 and 100
// are the numeric pad's 3 and 4, not letters.
constexpr INT kKeyC = 'C';
constexpr INT kKeyD = 'D';

bool HasDepth(const CRedFile* file) {
    return file != nullptr && file->HasDepth();
}

bool IsLocked(const CRedElement& e) {
    return (e.Flags2 & ELEMENT_FLAG2_LOCKED) != 0;
}

} // namespace

void CRedUser::RaiseChangeSelected() {
    for (int i = 0; i < m_ElementCount; ++i) {
        const CRedElement& element = *m_ppElements[size_t(i)];
        if (element.Selected != 0)
            RaiseChangeElement(element.Handle);
    }
}

// ---------------------------------------------------------------------------------------------
// Author step

void CRedUser::OnMouse(HDC hdc, INT key, SHORT lBut, SHORT rBut, Point3D point) {
    if (m_pOwner == nullptr)
        return;
    EngineState& s = *m_pOwner;
    Point3D device = point;
    if (m_pFile != nullptr && !m_pFile->HasDepth())
        m_pFile->FileToDevice(device);

    // A selection the engine no longer shows (another page was made active) ends here without
    // touching any element, so the creation below never writes over the selected one.
    if (m_MouseState == 2 && !s.m_ElementSelected) {
        m_MouseState = 0;
        m_EditPoints = 0;
        m_SelectionChanged = 0;
    }

    if (s.m_ElementSelected) {
        m_EditEnded = 0;
        OnEditInput(hdc, key, lBut, rBut, device);
        if (m_MouseState != 0 || !m_EditEnded)
            return;
        s.m_MouseAction = MOUSE_ACTION_CHANGED;
        RaiseChangeSelected();
        m_SelectionChanged = 0;
    }

    if (m_MouseState == 0) {
        if (lBut != BUTTON_DOWN || s.m_DrawType == 0)
            return;
        if (!StartCreation())
            return;
    }

    CRedElement* target =
        s.m_DrawType == ELEMENT_SELECTION_FRAME ? m_pFrame.get() : GetCurrentElement();
    if (target == nullptr)
        return;
    switch (key) {
    case kKeyNone:
        m_MouseState = target->OnMouseCreate(hdc, m_MouseState, lBut, rBut, device);
        break;
    case VK_RETURN:
        m_MouseState = target->OnMouseCreate(hdc, m_MouseState, lBut, BUTTON_DOWN, device);
        break;
    case VK_BACK:
        if (m_MouseState == 1 && s.m_DrawType == ELEMENT_POLYLINE)
            target->RemoveLastPoint(hdc);
        break;
    default:
        break;
    }

    if (m_MouseState == 0 && s.m_CreatingElement) {
        EndCreation(hdc, point);
        return;
    }
    if ((m_MouseState != 0 && s.m_CreatingElement && key == VK_ESCAPE) || m_MouseState == -1)
        CancelCreation(hdc);
}

bool CRedUser::StartCreation() {
    EngineState& s = *m_pOwner;
    for (const auto& element : m_ppElements) {
        element->WasSelected = element->Selected;
        element->Selected = 0;
    }
    if (s.m_DrawType == ELEMENT_SELECTION_FRAME) {
        try {
            m_pFrame = MakeElement();
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_pFrame->Type = ELEMENT_SELECTION_FRAME;
    } else {
        CRedElement* made = nullptr;
        if (!NewElement(&made) || made == nullptr)
            return false;
        made->Selected = 1;
    }
    if (s.m_MouseAction == MOUSE_ACTION_NONE)
        s.m_MouseAction = MOUSE_ACTION_STARTED;
    s.m_CreatingElement = 1;
    s.m_ElementSelected = 0;
    m_EditPoints = 0;
    return true;
}

void CRedUser::EndCreation(HDC hdc, Point3D point) {
    EngineState& s = *m_pOwner;
    s.m_CreatingElement = 0;
    s.m_MouseAction = MOUSE_ACTION_CHANGED;
    if (s.m_DrawType == ELEMENT_SELECTION_FRAME) {
        if (!SelectInRect(hdc, point)) {
            if (hdc != nullptr)
                CopyBackBufferToDc(m_pOwner, hdc, s.m_BackBufferX, s.m_BackBufferY);
            if (m_pFile != nullptr && m_pFile->PickOtherUsers(hdc, point))
                s.m_MouseStatus = 1;
            s.m_MouseAction = MOUSE_ACTION_CHANGED;
            m_MouseState = 0;
            return;
        }
        CRedElement* current = GetCurrentElement();
        if (m_pFile != nullptr) {
            if (!(m_SingleSelection && current != nullptr && IsLocked(*current)))
                m_pFile->RedlinesChanged = 1;
            m_pFile->Ok2Undo = 1;
        }
        if (current != nullptr)
            current->MarkModified(s.m_Signature);
        // Press and last point agree until a drag: an undo before one moves nothing.
        m_LastPoint = m_PressPoint = point;
        m_SelectionChanged = 0;
        if (m_SingleSelection && current != nullptr) {
            CopyFixedText(s.m_StatusText,
                          FormatW(u"%s, layer %d", std::u16string(FixedTextView(m_Name)),
                                  current->Layer + 1));
            s.m_MouseStatus = 1;
        }
        m_MouseState = 2;
        return;
    }
    m_UndoAction = UNDO_NEW;
    if (m_pFile != nullptr) {
        m_pFile->RedlinesChanged = 1;
        m_pFile->Ok2Undo = 1;
    }
    for (int i = 0; i < m_ElementCount; ++i) {
        CRedElement& element = *m_ppElements[size_t(i)];
        element.WasSelected = element.Selected;
        if (element.Selected == 0)
            continue;
        if (s.m_EditRectAsPolygon)
            ConvertRectangleToArea(element);
        element.Selected = 0;
        RaiseNewElement(element.Handle);
    }
}

// Escape during a creation, and a creation its handler refused.
void CRedUser::CancelCreation(HDC hdc) {
    EngineState& s = *m_pOwner;
    if (s.m_DrawType != ELEMENT_SELECTION_FRAME)
        RemoveElement(m_Current, TRUE);
    else if (hdc != nullptr)
        CopyBackBufferToDc(m_pOwner, hdc, s.m_BackBufferX, s.m_BackBufferY);
    s.m_MouseAction = MOUSE_ACTION_CHANGED;
    s.m_CreatingElement = 0;
    m_MouseState = 0;
    s.m_MouseRefresh = 1;
}

// A finished rectangle becomes an area polygon of its box, closed on its first point.
void CRedUser::ConvertRectangleToArea(CRedElement& element) {
    if (element.Type != ELEMENT_SHAPE || element.SubType != SHAPE_RECTANGLE)
        return;
    const Point3D c1 = element.Box[0];
    const Point3D c2 = element.Box[1];
    const std::vector<Point3D> ring = {{c1.x, c1.y, c1.z},
                                       {c1.x, c2.y, c1.z},
                                       {c2.x, c2.y, c2.z},
                                       {c2.x, c1.y, c2.z},
                                       {c1.x, c1.y, c1.z}};
    if (!element.SetPoints(ring))
        return;
    element.Type = ELEMENT_POLYLINE;
    element.SubType = POLYLINE_AREA;
    element.Font = m_pOwner->m_LogFont;
    if (m_pOwner->m_ScreenRelative && m_pFile != nullptr)
        element.Font.lfHeight = CutToWhole(m_pFile->LengthToFile(element.Font.lfHeight));
    element.UpdateMeasureText();
}

// ---------------------------------------------------------------------------------------------
// Edit step

void CRedUser::OnEditInput(HDC hdc, INT key, SHORT lBut, SHORT rBut, Point3D device) {
    if (m_pOwner == nullptr)
        return;
    Point3D q = device;
    if (m_pFile != nullptr && !m_pFile->HasDepth())
        m_pFile->DeviceToFile(q);

    if (m_MouseState == 2) {
        const int part = ClassifyEditEvent(hdc, key, lBut, rBut, q);
        if (part == INT_MIN)
            return; // handled in full (a point inserted)
        if (part != INT_MAX) {
            m_EditPart = part;
            ActOnEditPart(hdc, q);
        }
    } else if (m_MouseState == 1) {
        if (lBut == BUTTON_UP)
            EndDrag(hdc);
        else
            DragStep(hdc, q);
    }
    if (m_MouseState == 0)
        EndSelection(hdc);
}

// The part an event of a waiting selection acts on; INT_MAX for an event that only gives hover
// feedback (or ends the selection), INT_MIN for one handled in full.
int CRedUser::ClassifyEditEvent(HDC hdc, INT key, SHORT lBut, SHORT rBut, Point3D point) {
    EngineState& s = *m_pOwner;
    // In vertex editing the delete and C keys are not taken: their parts would name vertices.
    if (hdc != nullptr && !m_EditPoints && (key == kKeyD || key == VK_DELETE))
        return 3;
    if (hdc != nullptr && !m_EditPoints && m_GripEditPoints && key == kKeyC)
        return FRAME_HIT_EDIT_POINTS;
    if (lBut == BUTTON_DOWN)
        return HitTestFrame(point);
    CRedElement* current = GetCurrentElement();
    if (key == VK_INSERT && current != nullptr && current->Type == ELEMENT_POLYLINE) {
        if (current->InsertPolylinePoint(hdc, 0, point) > 0) {
            if (!m_EditPoints) {
                m_SelectionChanged = 1;
                if (hdc != nullptr)
                    DrawElement(*current, hdc, DRAW_MODE_MARKERS);
            } else {
                RaiseChangeElement(current->Handle);
                if (hdc != nullptr)
                    DrawElement(*current, hdc, DRAW_MODE_GRIPS);
            }
        }
        return INT_MIN;
    }
    if (key == VK_ESCAPE || rBut == BUTTON_UP) {
        m_MouseState = 0;
        return INT_MAX;
    }
    const int g = HitTestFrame(point);
    if (g == FRAME_HIT_INSIDE && !m_EditPoints)
        s.m_MouseAction = MOUSE_ACTION_INSIDE_SELECTION;
    else if (g == FRAME_HIT_NONE)
        s.m_MouseAction = MOUSE_ACTION_OUTSIDE_SELECTION;
    else
        s.m_MouseAction = MOUSE_ACTION_ON_GRIP;
    return INT_MAX;
}

void CRedUser::ActOnEditPart(HDC hdc, Point3D point) {
    EngineState& s = *m_pOwner;
    if (m_EditPart == FRAME_HIT_NONE) {
        m_EditEnded = 1;
        m_MouseState = 0;
        return;
    }
    if (m_EditPoints) {
        TakeEditCopies();
        EraseSelectionFrame(hdc);
        if (CRedElement* current = GetCurrentElement(); current != nullptr && hdc != nullptr)
            DrawElement(*current, hdc, DRAW_MODE_NORMAL);
        m_LastPoint = point;
        m_MouseState = 1;
        return;
    }
    if (m_EditPart == 3) {
        PurgeDeletedNew();
        for (int i = 0; i < m_ElementCount; ++i) {
            CRedElement& element = *m_ppElements[size_t(i)];
            if (element.Selected == 0)
                continue;
            element.MarkDeleted(s.m_Signature);
            if (element.HasAttached != 0)
                DeleteAttached(&element);
            RaiseDeleteElement(element.Handle);
        }
        m_UndoAction = UNDO_DELETE;
        m_SelectionChanged = 0; // the deletion itself is what the host hears of
        m_MouseState = 0;
        return;
    }
    if (m_EditPart == FRAME_HIT_EDIT_POINTS) {
        EraseSelectionFrame(hdc);
        const CRedElement* current = GetCurrentElement();
        const int16_t type = current != nullptr ? current->Type : int16_t(0);
        if (type == ELEMENT_POLYLINE || type == ELEMENT_LINE)
            m_EditPoints = 1;
        else if (type == ELEMENT_TEXT || type == ELEMENT_SHAPE)
            s.m_MouseAction = MOUSE_ACTION_EDIT_REQUEST;
        s.m_MouseRefresh = 1;
        return;
    }
    StartDrag(hdc, point);
}

void CRedUser::TakeEditCopies() {
    CRedElement* current = GetCurrentElement();
    if (current == nullptr)
        return;
    m_pEditCopy->FreeGeometry();
    m_pEditCopy->CopyFrom(*current);
    if (current->HasAttached != 0)
        if (const CRedElement* attached = FindAttached(current->Handle)) {
            m_pAttachedCopy->FreeGeometry();
            m_pAttachedCopy->CopyFrom(*attached);
        }
}

void CRedUser::StartDrag(HDC hdc, Point3D point) {
    if (m_SingleSelection)
        TakeEditCopies();
    EraseSelectionFrame(hdc);
    if (hdc != nullptr)
        for (const auto& element : m_ppElements)
            if (element->Selected != 0 || IsAttachedToSelected(*element))
                DrawElement(*element, hdc, DRAW_MODE_NORMAL);
    m_LastPoint = m_PressPoint = point;
    const CRedElement* current = GetCurrentElement();
    if (m_SingleSelection && current != nullptr)
        m_PressAngle = CRedElement::GetDragAngle(current->Display().LabelAnchor, point);
    m_MouseState = 1;
    if (m_EditPart == FRAME_HIT_INSIDE)
        m_pOwner->m_MouseAction = MOUSE_ACTION_MOVE_STARTED;
}

void CRedUser::DragStep(HDC hdc, Point3D point) {
    EraseSelectionFrame(hdc);
    m_SelectionChanged = 1;
    if (!m_SingleSelection) {
        for (const auto& element : m_ppElements) {
            if (element->Selected == 0)
                continue;
            Point3D to = point;
            element->MoveBy(0, FRAME_HIT_INSIDE, 0, m_LastPoint, to);
            if (hdc != nullptr)
                DrawElement(*element, hdc, DRAW_MODE_NORMAL);
        }
        m_LastPoint = point;
        UpdateSelectionFrame();
        return;
    }
    CRedElement* current = GetCurrentElement();
    if (current == nullptr)
        return;
    // Each step applies the whole displacement since the press to the element as it was then.
    const uint32_t flags = current->Flags;
    current->FreeGeometry();
    current->CopyFrom(*m_pEditCopy);
    current->Flags = flags;
    Point3D to = point;
    if (m_pFrame && m_pFrame->FrameFlag != 0 && m_EditPart == FRAME_HIT_LEADER) {
        if (!IsLocked(*current))
            current->Box[1] = HasDepth(m_pFile) ? m_pFile->SnapToDrawing(to) : to;
    } else {
        current->MoveBy(m_EditPoints, m_EditPart, m_PressAngle, m_LastPoint, to);
        if (current->HasAttached != 0) {
            for (const auto& element : m_ppElements) {
                if (element.get() == current || element->Associated != current->Handle)
                    continue;
                element->FreeGeometry();
                element->CopyFrom(*m_pAttachedCopy);
                Point3D follow = to;
                element->MoveBy(0, FRAME_HIT_INSIDE, 0, m_LastPoint, follow);
                if (hdc != nullptr)
                    DrawElement(*element, hdc, DRAW_MODE_NORMAL);
            }
        }
    }
    if (hdc != nullptr)
        DrawElement(*current, hdc, DRAW_MODE_NORMAL);
    UpdateSelectionFrame();
}

void CRedUser::EndDrag(HDC hdc) {
    CRedElement* current = GetCurrentElement();
    if (!m_EditPoints) {
        if (hdc != nullptr && m_pFrame)
            DrawElement(*m_pFrame, hdc, DRAW_MODE_MARKERS);
    } else if (current != nullptr) {
        RaiseChangeElement(current->Handle);
        if (hdc != nullptr)
            DrawElement(*current, hdc, DRAW_MODE_GRIPS);
    }
    // A move of several elements changes each of them: each carries the modification stamp.
    if (!m_SingleSelection && m_SelectionChanged)
        for (const auto& element : m_ppElements)
            if (element->Selected != 0 && !IsLocked(*element))
                element->MarkModified(m_pOwner->m_Signature);
    m_MouseState = 2;
}

void CRedUser::EndSelection(HDC hdc) {
    EngineState& s = *m_pOwner;
    EraseSelectionFrame(hdc);
    s.m_MouseAction = MOUSE_ACTION_CHANGED;
    s.m_MouseRefresh = 1;
    s.m_ElementSelected = 0;
    m_EditPoints = 0;
    // A press outside tells the host of every selected element (the author step does it); ended
    // otherwise, a selection that was changed still tells of its elements.
    if (!m_EditEnded && m_SelectionChanged) {
        for (const auto& element : m_ppElements)
            if (element->Selected != 0 && element->IsDeleted == 0)
                RaiseChangeElement(element->Handle);
        m_SelectionChanged = 0;
    }
    if (hdc != nullptr)
        for (const auto& element : m_ppElements)
            if (element->Selected != 0)
                DrawElement(*element, hdc, DRAW_MODE_NORMAL);
}

// ---------------------------------------------------------------------------------------------
// Element hit test

namespace {

bool IsInExtentsOutline(const CRedElement& element, Point3D point) {
    Point3D outline[5];
    element.GetExtentsOutline(outline);
    return element.IsPointInPolygon(4, outline, point) != 0;
}

// Every move runs this over every element of the page: an element whose extents (left by its
// last draw) lie clear of the point is passed over without drawing it again, which keeps a move
// over a large page cheap. One that has never been drawn has no extents yet and is drawn.
bool MayHoldPoint(const CRedElement& element, Point3D point) {
    const bool hasExtents =
        element.Extents[1].x > element.Extents[0].x || element.Extents[1].y > element.Extents[0].y;
    if (!hasExtents)
        return true;
    if (element.Rotation == 0) // the outline is the extents box itself: outside it, outside both
        return point.x >= element.Extents[0].x && point.x <= element.Extents[1].x &&
               point.y >= element.Extents[0].y && point.y <= element.Extents[1].y;
    return IsInExtentsOutline(element, point);
}

} // namespace

int CRedUser::HitTest(HDC hdc, BOOL any, SHORT* type, SHORT* layer, Point3D point, INT* link) {
    constexpr int kAhead = 32; // elements live apart on the heap: ask for the next ones early
    for (int i = 0; i < m_ElementCount; ++i) {
        if (i + kAhead < m_ElementCount) {
            const CRedElement* next = m_ppElements[size_t(i + kAhead)].get();
            __builtin_prefetch(&next->Rotation);
            __builtin_prefetch(&next->Extents[0]);
        }
        CRedElement& element = *m_ppElements[size_t(i)];
        if (!MayHoldPoint(element, point))
            continue;
        if (DrawElement(element, hdc, DRAW_MODE_EXTENTS) == 0)
            continue;
        if (!IsInExtentsOutline(element, point))
            continue;
        if (element.Type == ELEMENT_POLYLINE &&
            (element.SubType == POLYLINE_CLICKED || element.SubType == POLYLINE_AREA)) {
            const int count = int(std::min<size_t>(element.PointCount, element.Points.size()));
            if (!element.IsPointInPolygon(count, element.Points.data(), point))
                continue;
        }
        bool isLink = false;
        if (!any) {
            const bool note = (element.Type == ELEMENT_TEXT && element.SubType == TEXT_NOTE) ||
                              element.Type == ELEMENT_NOTE;
            if (!note) {
                if (FixedTextView(element.Extra().Hyperlink).empty() &&
                    FixedTextView(element.Extra().SymbolLink).empty())
                    continue;
                isLink = true;
            }
        }
        if (type != nullptr)
            *type = element.Type;
        if (layer != nullptr)
            *layer = element.Layer;
        if (isLink) {
            if (link != nullptr)
                *link = 1;
        } else {
            RaisePickElement(element.Handle);
        }
        return i;
    }
    return -1;
}
