// Elements an author makes outside the mouse: copies of the selection or of one element, a
// picture pasted from the clipboard, an element of the current draw type in a rectangle, a
// caption attached to an element, the symbol, stamp, picture and text elements a host adds; and
// vertex editing entered by the host, and the export of every element.
#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <cmath>

namespace {

// Both offsets go through LengthToFile before use, so the step follows the page's current
// conversion instead of being a fixed file distance.
constexpr double kCopyRedlinesOffset = 8.0; // device units
constexpr double kCopyElementOffset = 16.0; // device units

// Without a page there is no conversion to apply, and the length is used as it stands.
double LengthToFile(CRedFile* page, double length) {
    return page != nullptr ? page->LengthToFile(length) : length;
}

} // namespace

// The copy takes over the old position and the source moves away by d on both axes. If d is 20, a
// source at (100, 100) goes to (120, 120) and the copy stays at (100, 100). A selected source
// therefore stays selected and ends up beside its copy. The index must be valid, as it is not
// checked here. When no element can be made, the source has not been moved yet.
CRedElement* CRedUser::CopyInPlace(int index, double d) {
    CRedElement* copy = nullptr;
    if (!NewElement(&copy) || copy == nullptr)
        return nullptr;
    // The handle NewElement gave is saved and put back after CopyFrom, so the copy never answers
    // to the source's handle.
    const uint32_t handle = copy->Handle;
    CRedElement& source = *m_ppElements[size_t(index)];
    copy->CopyFrom(source);
    copy->Handle = handle;
    copy->Selected = 0;
    copy->WasSelected = 0;
    source.ShiftBy(d, d);
    return copy;
}

// With three elements and only index 1 selected, the copy becomes index 3, element 1 is shifted,
// and the loop later passes over index 3 because its Selected is 0. An element that cannot be
// copied is skipped without an event, and the rest are still tried.
void CRedUser::CopyRedlines() {
    const double d = LengthToFile(m_pFile, kCopyRedlinesOffset);
    const SHORT current = m_Current;
    // Copies appended meanwhile are looked at too; they are never selected.
    for (int i = 0; i < m_ElementCount; ++i) {
        if (m_ppElements[size_t(i)]->Selected == 0)
            continue;
        if (CRedElement* copy = CopyInPlace(i, d))
            RaiseNewElement(copy->Handle);
    }
    // Copies go to the end of the list, so the saved index still means the same element.
    m_Current = current;
}

HRESULT CRedUser::CopyElement(uint32_t handle, LONG* newHandle) {
    const int index = FindElementIndex(handle);
    if (index < 0)
        return E_FAIL;
    CRedElement* copy = CopyInPlace(index, LengthToFile(m_pFile, kCopyElementOffset));
    if (copy == nullptr)
        return E_FAIL;
    // The caller's handle is filled in before the event is raised, so a host that reacts to the
    // event already finds it set. A null newHandle is accepted.
    if (newHandle != nullptr)
        *newHandle = static_cast<LONG>(copy->Handle);
    RaiseNewElement(copy->Handle);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Pasted and added elements

void CRedUser::DropNewElement(const CRedElement* element) {
    // The search runs from the end because a new element is appended there. It compares addresses,
    // and an element not in the list leaves the list unchanged.
    for (int i = m_ElementCount - 1; i >= 0; --i)
        if (m_ppElements[size_t(i)].get() == element) {
            RemoveElement(i, TRUE);
            return;
        }
}

// Shared last step of a paste and of the add methods. The element must already be complete,
// because its box is copied into the frame and its content into the undo and edit copies. Every
// Selected flag is cleared, the new element's too, so a caller that wants it selected must set
// that afterwards.
bool CRedUser::FrameNewElement(CRedElement& element) {
    for (const auto& e : m_ppElements) {
        e->WasSelected = e->Selected;
        e->Selected = 0;
    }
    m_pFrame.reset();
    m_pFrame = MakeElement();
    if (!m_pFrame)
        return false;
    m_pFrame->Type = ELEMENT_SELECTION_FRAME;
    m_pFrame->Box[0] = element.Box[0];
    m_pFrame->Box[1] = element.Box[1];
    if (m_pFile != nullptr) {
        m_pFile->RedlinesChanged = 1;
        m_pFile->Ok2Undo = 1;
    }
    m_pUndoCopy->FreeGeometry();
    m_pEditCopy->FreeGeometry();
    m_pUndoCopy->CopyFrom(element);
    m_pEditCopy->CopyFrom(element);
    // The undo copy carries the element's handle, which ties the UNDO_NEW action to this element.
    m_pUndoCopy->Handle = element.Handle;
    m_UndoAction = UNDO_NEW;
    m_GripEditPoints = 0;
    m_GripRotate = 1;
    m_GripResize = 1;
    return true;
}

int CRedUser::PasteFromClipBoard() {
    CRedElement* const undoNew = m_pUndoNew;
    CRedElement* element = nullptr;
    if (!NewElement(&element) || element == nullptr)
        return 0;
    if (!element->PasteFromClipboard()) {
        DropNewElement(element);
        m_pUndoNew = undoNew; // nothing pasted: the last action's undo stays
        return 0;
    }
    if (!FrameNewElement(*element))
        return 0;
    m_SingleSelection = 1;
    // Set only after FrameNewElement, which would have cleared it. Together with m_ElementSelected
    // and mouse state 2 it makes Draw show the selection frame, unless points are being edited.
    element->Selected = 1;
    if (m_pOwner != nullptr) {
        m_pOwner->m_CreatingElement = 0;
        m_pOwner->m_ElementSelected = 1;
        m_pOwner->m_MouseRefresh = 1;
    }
    m_MouseState = 2;
    RaiseNewElement(element->Handle);
    return 1;
}

// Unlike a paste, an added element ends up unselected with mouse state 0, so it is drawn in the
// preDraw pass with the other unselected elements. The handle is stored before the event is
// raised, and may be null.
int CRedUser::FinishAdd(CRedElement& element, LONG* handle) {
    if (!FrameNewElement(element))
        return 0;
    m_SingleSelection = 0;
    element.Selected = 0;
    if (m_pOwner != nullptr) {
        m_pOwner->m_CreatingElement = 0;
        m_pOwner->m_ElementSelected = 0;
        m_pOwner->m_MouseRefresh = 0;
    }
    m_MouseState = 0;
    if (handle != nullptr)
        *handle = static_cast<LONG>(element.Handle);
    RaiseNewElement(element.Handle);
    return 1;
}

namespace {

// A new element given its set-up; null, with nothing left behind, when the set-up fails.
template <class SetUp> CRedElement* MakeAdded(CRedUser& author, SetUp setUp) {
    // A failed add leaves the undo of the last action as it was.
    CRedElement* const undoNew = author.m_pUndoNew;
    CRedElement* element = nullptr;
    if (!author.NewElement(&element) || element == nullptr) {
        author.m_pUndoNew = undoNew;
        return nullptr;
    }
    // The set-up runs on an element already in the list, so a failure has to take it out again.
    if (!setUp(*element)) {
        author.m_pUndoNew = undoNew;
        // The new element is the last of the list.
        author.RemoveElement(author.GetElementCount() - 1, TRUE);
        return nullptr;
    }
    return element;
}

} // namespace

int CRedUser::AddSymbolEx(INT x, INT y, INT maxSize, HENHMETAFILE metafile, const char16_t* name,
                          const char16_t* library, const char16_t* id, const char16_t* link,
                          const char16_t* description, LONG* handle) {
    CRedElement* e =
        MakeAdded(*this, [&](CRedElement& n) { return n.SetSymbol(x, y, maxSize, metafile) != 0; });
    if (e == nullptr)
        return 0;
    // Each string is cut to its field.
    CopyFixedText(e->EditExtra().SymbolName, name);
    // The texts are filled in before FinishAdd, which takes the undo copy and tells the host about
    // the element.
    CopyFixedText(e->EditExtra().SymbolID, id);
    CopyFixedText(e->EditExtra().LibraryName, library);
    CopyFixedText(e->EditExtra().SymbolDescription, description);
    CopyFixedText(e->EditExtra().SymbolLink, link);
    return FinishAdd(*e, handle);
}

int CRedUser::AddStamp(INT x, INT y, INT maxSize, HENHMETAFILE metafile, const char16_t* text,
                       LONG* handle) {
    CRedElement* e =
        MakeAdded(*this, [&](CRedElement& n) { return n.SetStamp(x, y, maxSize, metafile) != 0; });
    if (e == nullptr)
        return 0;
    CopyFixedText(e->EditExtra().StampText, text);
    return FinishAdd(*e, handle);
}

int CRedUser::AddStampEx(double x1, double y1, double x2, double y2, HENHMETAFILE metafile,
                         const char16_t* text, LONG* handle) {
    CRedElement* e = MakeAdded(
        *this, [&](CRedElement& n) { return n.SetStampRect(x1, y1, x2, y2, metafile) != 0; });
    if (e == nullptr)
        return 0;
    CopyFixedText(e->EditExtra().StampText, text);
    return FinishAdd(*e, handle);
}

int CRedUser::AddPicture64(double x1, double y1, double x2, double y2, HANDLE data, INT kind,
                           LONG* handle) {
    // Here the handle is required, unlike in the other add methods. It is tested first so that a
    // refused call makes no element.
    if (handle == nullptr)
        return 0;
    CRedElement* e = MakeAdded(
        *this, [&](CRedElement& n) { return n.SetPicture(x1, y1, x2, y2, data, kind) != 0; });
    return e != nullptr ? FinishAdd(*e, handle) : 0;
}

int CRedUser::AddText(double x, double y, double height, const char16_t* text, COLORREF color,
                      INT style, LONG* handle) {
    CRedElement* e = MakeAdded(
        *this, [&](CRedElement& n) { return n.SetTextAt(x, y, height, text, color, style) != 0; });
    return e != nullptr ? FinishAdd(*e, handle) : 0;
}

// ---------------------------------------------------------------------------------------------
// An element of the current draw type, a caption, vertex editing, the export

void CRedUser::CreateElement(INT left, INT top, INT right, INT bottom) {
    CRedElement* e = nullptr;
    // The engine state is tested before NewElement, so without one nothing is added to the list.
    if (m_pOwner == nullptr || !NewElement(&e) || e == nullptr)
        return;
    const EngineState& s = *m_pOwner;
    e->Type = s.m_DrawType;
    e->SubType = s.m_DrawSubType;
    e->Alternative = s.m_DrawAlternative;
    e->Marker = static_cast<uint32_t>(s.m_Marker);
    e->UpdateHighlightOpacity();
    e->Color = s.m_Color;
    e->Layer = s.m_Layer;
    double w = 0.0;
    // The rubber size is converted to file units in every case, the line size only when
    // m_ScreenRelative is set.
    if (e->Type == ELEMENT_FREEHAND)
        w = LengthToFile(m_pFile, double(s.m_RubberSize));
    else
        w = s.m_ScreenRelative ? LengthToFile(m_pFile, double(s.m_LineSize)) : s.m_LineSize;
    // The width is at least 1: 0.4 becomes 1.0. A value that is not a number also gives 1.0, since
    // the comparison is then false.
    e->Width = w >= 1.0 ? w : 1.0;
    e->Rotation = 0;
    e->LineStyle = static_cast<uint32_t>(s.m_LineStyle);
    const Point3D first{double(left), double(top), 0.0};
    const Point3D second{double(right), double(bottom), 0.0};
    // These two types keep their geometry as points, the others as two box corners. The corners
    // are stored in the order given, so a right smaller than left is not swapped.
    if (e->Type == ELEMENT_FREEHAND || e->Type == ELEMENT_POLYLINE) {
        e->SetPoints(std::vector<Point3D>{first, second});
    } else {
        e->Box[0] = first;
        e->Box[1] = second;
    }
    if (e->Type == ELEMENT_TEXT || e->Type == ELEMENT_NOTE) {
        e->SetText(FixedTextView(s.m_RedText), false);
        e->Font = s.m_LogFont;
    }
    RaiseNewElement(e->Handle);
}

// The caption is an element of its own, tied to its parent by Associated on one side and
// HasAttached on the other. ImportFile rebuilds the same pair when handles change, so both must be
// kept in step.
void CRedUser::AttachCaption(uint32_t handle, const char16_t* caption) {
    const int parentIndex = FindElementIndex(handle);
    if (parentIndex < 0)
        return;
    CRedElement* e = nullptr;
    if (!NewElement(&e) || e == nullptr)
        return;
    // The list may have moved its entries: the parent is found again by index.
    CRedElement& parent = *m_ppElements[size_t(parentIndex)];
    e->Type = ELEMENT_TEXT;
    e->SubType = TEXT_BOX;
    e->Alternative = 0;
    e->Marker = parent.Marker;
    e->Color = parent.Color;
    e->Layer = parent.Layer;
    e->Width = 1.0;
    e->Rotation = 0;
    e->Box[0] = Point3D{parent.Box[0].x, parent.Box[0].y, 0.0};
    e->Box[1] = Point3D{parent.Box[1].x, parent.Box[1].y, 0.0};
    // A null caption becomes an empty text, because a string view must not be built from a null
    // pointer.
    e->SetText(std::u16string_view(caption != nullptr ? caption : u""), true);
    if (m_pOwner != nullptr) {
        e->Font = m_pOwner->m_LogFont;
        if (m_pOwner->m_ScreenRelative && m_pFile != nullptr) {
            // The height is cut toward zero and keeps its sign: a converted -37.8 becomes -37. It
            // is clamped before the cast because converting an out-of-range double to LONG is
            // undefined, and a result that is not finite leaves the font's height unchanged.
            const double height = std::trunc(m_pFile->LengthToFile(double(e->Font.lfHeight)));
            e->Font.lfHeight =
                std::isfinite(height)
                    ? static_cast<LONG>(std::clamp(height, -2147483647.0, 2147483647.0))
                    : e->Font.lfHeight;
        }
    }
    // The link is by handle and not by index, since an index changes when earlier elements are
    // removed.
    e->Associated = parent.Handle;
    // The extents pass gets no device context, so nothing is painted. It comes after the box, text
    // and font are set, as it has to work from their final values.
    e->Draw(nullptr, DRAW_MODE_EXTENTS);
    parent.HasAttached = 1;
}

// Only a current polyline or line enters vertex editing. Then m_EditPoints with mouse state 2
// makes Draw use the grips mode and leave out the selection frame. For any other element, or none,
// only m_EditPart is reset.
void CRedUser::StartEditPoints() {
    m_EditPart = 0;
    const CRedElement* e = GetCurrentElement();
    if (e != nullptr && (e->Type == ELEMENT_POLYLINE || e->Type == ELEMENT_LINE)) {
        m_EditPoints = 1;
        m_MouseState = 2;
    }
}

// Elements are handed over in list order, whether selected or not, and an empty list does nothing.
void CRedUser::ExportFile(IUnknown* host) {
    for (const auto& e : m_ppElements)
        e->ExportTo(host);
}
