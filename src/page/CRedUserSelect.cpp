// Selection of the author's elements: by handle, by rubber band and by click; the grips that a
// one-element selection offers; the selection frame and the hit test of its grips.
#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"

#include <cmath>

namespace {

constexpr uint16_t kTextRotationVersion = 0x5000;
constexpr uint16_t kResizableNoteVersion = 0x6200;

struct GripRow {
    int16_t type;
    bool editPoints;
    bool rotate;
    bool resize;
};

// The grips of the types whose grips depend on nothing else; polylines, texts and notes are
// decided in ApplyGripTable.
constexpr GripRow kFixedGrips[] = {
    {ELEMENT_SHAPE, true, true, true},
    {ELEMENT_LINE, true, false, false},
    {ELEMENT_PICTURE, false, true, true},
};

bool HasPageDepth(const CRedFile* file) {
    return file != nullptr && file->HasDepth();
}

} // namespace

void CRedUser::ApplyGripTable(CRedElement& element) {
    m_GripEditPoints = m_GripRotate = m_GripResize = 0;
    if (element.Type == ELEMENT_TEXT && element.Version < kTextRotationVersion) {
        element.Version = kTextRotationVersion;
        element.Rotation = 0;
    }
    for (const GripRow& row : kFixedGrips) {
        if (row.type == element.Type) {
            m_GripEditPoints = row.editPoints;
            m_GripRotate = row.rotate;
            m_GripResize = row.resize;
            return;
        }
    }
    switch (element.Type) {
    case ELEMENT_POLYLINE:
        m_GripEditPoints = element.SubType != POLYLINE_DRAGGED;
        break;
    case ELEMENT_TEXT:
        m_GripEditPoints = 1;
        m_GripRotate =
            m_pOwner != nullptr && m_pOwner->m_AllowRotatedText && !HasPageDepth(m_pFile);
        m_GripResize = !(element.SubType == TEXT_NOTE && element.Version < kResizableNoteVersion);
        break;
    case ELEMENT_NOTE:
        m_GripResize = element.Version >= kResizableNoteVersion;
        break;
    default:
        break;
    }
}

// Steps shared by the selection by handle and the one-element result of the rubber band.
void CRedUser::SelectOne(int index) {
    CRedElement& element = *m_ppElements[size_t(index)];
    m_SingleSelection = 1;
    m_Current = static_cast<SHORT>(index);
    element.Selected = 1;
    m_pUndoCopy->FreeGeometry();
    m_pEditCopy->FreeGeometry();
    m_pAttachedCopy->FreeGeometry();
    m_pUndoCopy->CopyFrom(element);
    m_pEditCopy->CopyFrom(element);
    // The copy remembers whose it is, so that Undo restores that element even when another one
    // has become current since.
    m_pUndoCopy->Handle = element.Handle;
    if (element.HasAttached != 0)
        if (const CRedElement* attached = FindAttached(element.Handle))
            m_pAttachedCopy->CopyFrom(*attached);
    m_UndoAction = UNDO_EDIT;
    ApplyGripTable(element);
    if (m_pOwner != nullptr)
        m_pOwner->m_MouseAction = 7;
    RaisePickElement(element.Handle);
}

HRESULT CRedUser::SelectElement(uint32_t handle) {
    const int index = FindElementIndex(handle);
    if (index < 0)
        return E_FAIL;
    SelectOne(index);
    m_pFrame = MakeElement();
    m_pFrame->Type = ELEMENT_SELECTION_FRAME;
    UpdateSelectionFrame();
    if (m_pOwner != nullptr) {
        m_pOwner->m_DrawType = ELEMENT_SELECTION_FRAME;
        m_pOwner->m_CreatingElement = 0;
        m_pOwner->m_ElementSelected = 1;
        m_pOwner->m_MouseRefresh = 1;
    }
    m_MouseState = 2;
    return S_OK;
}

int CRedUser::SelectInRect(HDC hdc, Point3D point) {
    if (!m_Enabled || !m_pFrame)
        return 0;
    const Point3D a = m_pFrame->Box[0];
    const Point3D b = m_pFrame->Box[1];
    Point3D window[4] = {{a.x, a.y, 0.0}, {b.x, a.y, 0.0}, {b.x, b.y, 0.0}, {a.x, b.y, 0.0}};
    if (m_pFile != nullptr && !m_pFile->HasDepth())
        for (Point3D& corner : window)
            m_pFile->DeviceToFile(corner);

    int caught = 0;
    int last = -1;
    for (int i = 0; i < m_ElementCount; ++i) {
        CRedElement& element = *m_ppElements[size_t(i)];
        if (DrawElement(element, hdc, DRAW_MODE_EXTENTS) == 0)
            continue;
        Point3D box[2];
        element.GetRotatedExtents(box);
        if (element.IsPointInPolygon(4, window, box[0]) &&
            element.IsPointInPolygon(4, window, box[1])) {
            element.Selected = 1;
            ++caught;
            last = i;
        }
    }
    if (caught == 0) {
        double smallest = 0.0;
        for (int i = 0; i < m_ElementCount; ++i) {
            CRedElement& element = *m_ppElements[size_t(i)];
            if (DrawElement(element, hdc, DRAW_MODE_EXTENTS) == 0)
                continue;
            Point3D box[2];
            element.GetRotatedExtents(box);
            if (!(point.x > box[0].x && point.x < box[1].x && point.y > box[0].y &&
                  point.y < box[1].y))
                continue;
            const double size = (box[1].x - box[0].x) + (box[1].y - box[0].y);
            if (last < 0 || size < smallest) {
                smallest = size;
                last = i;
            }
        }
        caught = last >= 0 ? 1 : 0;
    }
    if (caught == 0)
        return 0;
    if (caught > 1) {
        m_SingleSelection = 0;
        m_GripEditPoints = m_GripRotate = m_GripResize = 0;
        m_UndoAction = UNDO_MOVE;
        // No move has happened yet: the undo must not replay the vector of an earlier drag.
        m_LastPoint = m_PressPoint;
        if (m_pOwner != nullptr) {
            m_pOwner->m_Rotation = 0;
            m_pOwner->m_MouseAction = 8;
        }
        RaisePickElement(0);
    } else {
        SelectOne(last);
    }
    UpdateSelectionFrame();
    if (m_pOwner != nullptr) {
        m_pOwner->m_CreatingElement = 0;
        m_pOwner->m_ElementSelected = 1;
        m_pOwner->m_MouseRefresh = 1;
    }
    return 1;
}

int CRedUser::UpdateSelectionFrame() {
    if (!m_pFrame) {
        m_pFrame = MakeElement();
        m_pFrame->Type = ELEMENT_SELECTION_FRAME;
    }
    bool any = false;
    Point3D lo{}, hi{};
    auto grow = [&](const Point3D box[2]) {
        if (!any) {
            lo = box[0];
            hi = box[1];
            any = true;
            return;
        }
        lo.x = std::fmin(lo.x, box[0].x);
        lo.y = std::fmin(lo.y, box[0].y);
        hi.x = std::fmax(hi.x, box[1].x);
        hi.y = std::fmax(hi.y, box[1].y);
    };
    for (const auto& element : m_ppElements) {
        if (element->Selected == 0)
            continue;
        if (m_SingleSelection) {
            grow(element->Extents);
        } else {
            Point3D box[2];
            element->GetRotatedExtents(box);
            grow(box);
        }
        if (element->HasAttached != 0) {
            const CRedElement* attached = FindAttached(element->Handle);
            if (attached != nullptr && attached->IsDeleted == 0)
                grow(attached->Extents);
        }
    }
    CRedElement& frame = *m_pFrame;
    if (any) {
        frame.Box[0].x = lo.x;
        frame.Box[0].y = lo.y;
        frame.Box[1].x = hi.x;
        frame.Box[1].y = hi.y;
    }
    frame.FrameFlag = 0;
    frame.Rotation = 0;
    const CRedElement* current = GetCurrentElement();
    if (m_SingleSelection && current != nullptr) {
        frame.Rotation = current->Rotation;
        if (current->Type == ELEMENT_TEXT && current->SubType == TEXT_CALLOUT) {
            frame.EditWork().BodyExtents[0] = current->Work().BodyExtents[0];
            frame.EditWork().BodyExtents[1] = current->Work().BodyExtents[1];
            frame.Display().TextOrigin = current->Box[1];
            frame.FrameFlag = 1;
        }
    }
    // The extents the frame's last draw left belong to the box it had then: the drawer must not
    // cull the new box by them (a frame moved with its selection would vanish). Extents of no
    // width are never culled; the extents pass puts the new ones in their place.
    frame.Extents[1].x = frame.Extents[0].x;
    return DrawElement(frame, nullptr, DRAW_MODE_EXTENTS);
}

// ---------------------------------------------------------------------------------------------
// Frame and grip hit test

double CRedUser::FrameTolerance() {
    if (m_pFile != nullptr && !m_pFile->HasDepth())
        return m_pFile->LengthToFile(kGripTolerance);
    return kGripTolerance;
}

bool CRedUser::IsNear(Point3D a, Point3D b, double tolerance) const {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

int CRedUser::HitTestFrameCorners(Point3D point, double tolerance) {
    const CRedElement& frame = *m_pFrame;
    const Point3D* rect = frame.FrameFlag ? frame.Work().BodyExtents : frame.Extents;
    const Point3D centre =
        frame.FrameFlag ? Point3D{(rect[0].x + rect[1].x) / 2, (rect[0].y + rect[1].y) / 2, 0.0}
                        : frame.Display().LabelAnchor;
    Point3D corners[4] = {{rect[0].x, rect[0].y, 0.0},
                          {rect[1].x, rect[0].y, 0.0},
                          {rect[1].x, rect[1].y, 0.0},
                          {rect[0].x, rect[1].y, 0.0}};
    if (frame.Rotation != 0)
        for (Point3D& corner : corners)
            CRedElement::RotatePoint(frame.Rotation, centre, corner);
    const BOOL grips[3] = {m_GripEditPoints, m_GripRotate, m_GripResize};
    for (int i = 0; i < 3; ++i)
        if (grips[i] && IsNear(point, corners[i], tolerance))
            return i;
    if (frame.IsPointInPolygon(4, corners, point))
        return FRAME_HIT_INSIDE;
    if (frame.FrameFlag) {
        const CRedElement* current = GetCurrentElement();
        if (current != nullptr) {
            Point3D leader = current->Box[1];
            if (HasPageDepth(m_pFile))
                m_pFile->FileToDevice(leader);
            if (IsNear(point, leader, tolerance))
                return FRAME_HIT_LEADER;
        }
    }
    return FRAME_HIT_NONE;
}

// The label position is kept in device units by the drawer; the point is brought there.
bool CRedUser::IsNearLabel(const CRedElement& element, Point3D point) {
    if (m_pFile != nullptr && !m_pFile->HasDepth())
        m_pFile->FileToDevice(point);
    return IsNear(point, element.Display().DimensionTextPoint, kGripTolerance);
}

int CRedUser::HitTestVertices(Point3D point, double tolerance) {
    CRedElement* current = GetCurrentElement();
    if (current == nullptr)
        return FRAME_HIT_NONE;
    const bool depth = HasPageDepth(m_pFile);
    auto stored = [&](Point3D p) {
        if (depth)
            m_pFile->FileToDevice(p);
        return p;
    };
    if (current->Type == ELEMENT_LINE) {
        if (IsNear(point, stored(current->Box[0]), tolerance))
            return 0;
        if (IsNear(point, stored(current->Box[1]), tolerance))
            return 1;
        if (IsNearLabel(*current, point))
            return 2;
        return FRAME_HIT_NONE;
    }
    const int count = std::min<int>(current->GetPointCount(), int(current->Points.size()));
    for (int i = 0; i < count; ++i)
        if (IsNear(point, stored(current->Points[size_t(i)]), tolerance))
            return i;
    const bool measure = current->Type == ELEMENT_POLYLINE &&
                         (current->SubType == POLYLINE_AREA || current->SubType == POLYLINE_LENGTH);
    if (measure && IsNearLabel(*current, point))
        return current->GetPointCount();
    return FRAME_HIT_NONE;
}

int CRedUser::HitTestFrame(Point3D point) {
    const double tolerance = FrameTolerance();
    if (m_EditPoints)
        return HitTestVertices(point, tolerance);
    if (!m_pFrame)
        return FRAME_HIT_NONE;
    return HitTestFrameCorners(point, tolerance);
}
