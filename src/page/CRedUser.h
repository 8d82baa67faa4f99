// One author's markup set on one page: the element list in drawing order (index 0 at the back),
// name, source file and time stamp, the flags that show, hide or drop the set, the current
// element, the selection with its frame and grips, and a one-level undo.
//
// Soft deletion: a deleted element stays in the list with its deleted mark and is stored again;
// an element both deleted and made while the page is open (NoStamp set: "new") is removed for
// good by PurgeDeletedNew before a delete, a change of drawing order and every write of the
// author's elements.
#pragma once

#include "shared/Point3D.h"
#include "vellmark/ComTypes.h"
#include "vellmark/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct EngineState;
class CRedElement;
class ElementRun;
class CRedFile;
class CRedIO;
class CRedDib;
class CR360Writer;
struct MarkupHeaderInfo;
struct CommentsAuthorRecord;

// An author's last undoable action; one level only.
enum UndoAction : int32_t {
    UNDO_NONE = 0,
    UNDO_NEW = 1,    // removes the element the action made
    UNDO_EDIT = 2,   // restores the current element from the undo copy
    UNDO_MOVE = 3,   // moves the selection back from the last point to the press point
    UNDO_DELETE = 4, // clears the deleted marks the delete set
};

// Results of CRedUser::HitTestFrame outside vertex editing.
enum FrameHit : int {
    FRAME_HIT_NONE = -1,
    FRAME_HIT_EDIT_POINTS = 0, // corner 0 grip
    FRAME_HIT_ROTATE = 1,      // corner 1 grip
    FRAME_HIT_RESIZE = 2,      // corner 2 grip
    FRAME_HIT_INSIDE = 4,
    FRAME_HIT_LEADER = 5, // the leader end of a callout
};

class CRedUser {
public:
    static constexpr int kGrowStep = 1000;
    // The count is 16-bit signed here and in the stored author block.
    static constexpr int kMaxElements = 32767;
    static constexpr size_t kNameSize = 100;
    static constexpr size_t kPathSize = 2048;
    // Grip and frame tolerance, in device units.
    static constexpr double kGripTolerance = 8.0;

    // file may be null for an author that belongs to no page (its elements then get no handles).
    CRedUser(const char16_t* name, CRedFile* file, EngineState* owner);
    virtual ~CRedUser();
    CRedUser(const CRedUser&) = delete;
    CRedUser& operator=(const CRedUser&) = delete;

    // The element list. NewElement appends an element with the engine's current defaults and
    // makes it current; 0 (and a null out) when memory runs out or the list holds 32767.
    int NewElement();
    int NewElement(CRedElement** element);
    // The same for an element that a binary record of 0xB000 or later is read into next
    // (CRedElement::ForRecord), made in a slot of run when it has one left.
    int NewRecordElement(CRedElement** element, ElementRun* run = nullptr);
    // Makes room for count more elements at once (never past the list's limit), so that a block
    // announcing its count is read without growing the list step by step.
    void ReserveElements(int count);
    // Deletes the element at the index and closes the gap; with onlyIfNew nothing happens to an
    // element read from a file. The current index becomes the last index (0 when empty).
    void RemoveElement(int index, BOOL onlyIfNew);
    void PurgeDeletedNew();
    void PurgeDeleted();
    int GetElementCount() const { return m_ElementCount; }
    // Bounds-checked: null for an index outside the list.
    CRedElement* GetElement(int index) const;
    CRedElement* GetCurrentElement() const { return GetElement(m_Current); }
    // The first element with the handle, or null / -1.
    CRedElement* FindElement(uint32_t handle) const;
    int FindElementIndex(uint32_t handle) const;

    // Captions: elements whose Associated handle is another element's Handle.
    CRedElement* FindAttached(uint32_t handle) const;
    void DeleteAttached(const CRedElement* element);
    // True when some selected element carries the Associated handle of this one.
    bool IsAttachedToSelected(const CRedElement& element) const;

    // Soft deletion and drawing order.
    void DeleteEdit();
    // False when the author holds no such element or it is deleted already.
    bool DeleteElement(uint32_t handle);
    void PushEdit(BOOL back);
    void PushByHandle(uint32_t handle, BOOL back);

    // Selection.
    HRESULT SelectElement(uint32_t handle);
    int SelectInRect(HDC hdc, Point3D point);
    int UpdateSelectionFrame();
    int HitTestFrame(Point3D point);
    void EraseSelectionFrame(HDC hdc);
    // Clears the selected and WasSelected marks of every element.
    void ClearSelectionMarks();

    // The author's body in a native XML document (CRedUserXml.cpp): its Time line and its
    // Entities, of every element (after the purge of deleted new ones) or of the selected ones.
    void WriteXml(CRedIO* stream);
    void WriteSelectedXml(CRedIO* stream);
    // The author's elements as "R360" entities, after the purge of deleted new ones.
    void Write360Xml(CR360Writer& writer);

    // The author's block of the binary markup file (CRedUserBinary.cpp): name, time stamp as held,
    // the element count (never above 32767) and the element records. WriteUserBlock first purges
    // the deleted new elements; WriteElementsBlock writes every element or only the selected
    // ones. ReadUserBlock reads one block into this empty author; a short or untrustworthy
    // record ends the block with the last-error word set and the record's element removed.
    void WriteUserBlock(CRedIO* stream);
    void WriteElementsBlock(CRedIO* stream, bool selectedOnly);
    void ReadUserBlock(CRedIO* stream, MarkupHeaderInfo& header, double scale, double translationX,
                       double translationY, double translationZ);
    // Comments file (CRedUserOlder.cpp): fills this new author with the records of the file's
    // element area of words 16-bit words, stopping at the first record that comes short.
    void ReadCommentsElements(CRedIO* stream, MarkupHeaderInfo& header, double scale,
                              double translationX, double translationY, double translationZ,
                              const SYSTEMTIME& stamp, const CommentsAuthorRecord& author,
                              uint32_t words);

    // Importing the element records of another binary markup file (a path or an http(s)
    // address) into this author, re-stamped as its own and fitted into the page's media box
    // (CRedUserImport.cpp): 1 when imported, 0 when not (elements imported before a failure
    // stay). Captions keep their parents: an imported Associated handle follows its parent to
    // the parent's new handle, and one whose parent was not imported is cleared.
    int ImportFile(LPCWSTR path);
    void ScaleImportedPoint(const MarkupHeaderInfo& header, double scale, Point3D& point) const;

    // The engine's current defaults applied to every element (deleted ones included); no stamp,
    // no undo state, no event.
    void ApplyNewAuthor();
    void ApplyNewColor();
    void ApplyNewLayer();
    void ApplyNewLineSize();
    void ApplyNewTextFont();
    void ApplyNewOtherFont();

    // Elements made outside the mouse (CRedUserMake.cpp). Copies take their source's place and
    // the source moves by 8 (CopyRedlines) or 16 (CopyElement) device units.
    void CopyRedlines();
    HRESULT CopyElement(uint32_t handle, LONG* newHandle);
    int PasteFromClipBoard();
    void CreateElement(INT left, INT top, INT right, INT bottom);
    void AttachCaption(uint32_t handle, const char16_t* caption);
    void StartEditPoints();
    // The Add operations: 1 with the new element's handle in *handle, 0 with nothing made.
    int AddSymbolEx(INT x, INT y, INT maxSize, HENHMETAFILE metafile, const char16_t* name,
                    const char16_t* library, const char16_t* id, const char16_t* link,
                    const char16_t* description, LONG* handle);
    int AddStamp(INT x, INT y, INT maxSize, HENHMETAFILE metafile, const char16_t* text,
                 LONG* handle);
    int AddStampEx(double x1, double y1, double x2, double y2, HENHMETAFILE metafile,
                   const char16_t* text, LONG* handle);
    int AddPicture64(double x1, double y1, double x2, double y2, HANDLE data, INT kind,
                     LONG* handle);
    int AddText(double x, double y, double height, const char16_t* text, COLORREF color, INT style,
                LONG* handle);
    // Every element in list order to the host's vector object.
    void ExportFile(IUnknown* host);
    // The author's mouse state machine (CRedUserMouse.cpp). OnMouse takes the point as the page
    // left it (stored coordinates; on a page with depth the host's point); OnEditInput the point
    // in device units. HitTest gives the index of the first element under the point that is a
    // note or text note, or carries a link (any: every shown element), or -1.
    void OnMouse(HDC hdc, INT key, SHORT lBut, SHORT rBut, Point3D point);
    void OnEditInput(HDC hdc, INT key, SHORT lBut, SHORT rBut, Point3D device);
    int HitTest(HDC hdc, BOOL any, SHORT* type, SHORT* layer, Point3D point, INT* link);

    // The two drawing passes; always 1.
    int Draw(HDC hdc, BOOL preDraw);
    // The elements of the pre-draw pass that only GDI can show (IsDrawnOnlyWithGdi), in list
    // order, through the drawer as that pass hands them over; for after a Direct2D pass.
    void DrawGdiOnlyElements(HDC hdc);
    // The snap marker at (x, y) in device pixels (CRedUserSnap.cpp): show set saves the 16 by 16
    // pixels under it and draws the figure of the kind; show clear puts the saved pixels back.
    void DrawSnapMarker(HDC hdc, BOOL show, SHORT kind, COLORREF color, INT x, INT y);

    int Undo();
    int Abort();

    EngineState* m_pOwner = nullptr;
    CRedFile* m_pFile = nullptr;
    SHORT m_MouseState = 0;
    BOOL m_EditPoints = 0;
    BOOL m_EditEnded = 0;
    UndoAction m_UndoAction = UNDO_NONE;
    INT m_EditPart = -1;
    BOOL m_SingleSelection = 0;
    std::unique_ptr<CRedDib> m_pSnapDib;
    uint8_t m_SnapShown = 0;
    INT m_SnapX = 0;
    INT m_SnapY = 0;
    Point3D m_LastPoint = {};
    Point3D m_PressPoint = {};
    INT m_PressAngle = 0;
    // The shown selection was changed (moved, resized, a point inserted) since it was made.
    BOOL m_SelectionChanged = 0;
    BOOL m_GripEditPoints = 0;
    BOOL m_GripRotate = 0;
    BOOL m_GripResize = 0;
    BOOL m_CurrentMark = 0;
    char16_t m_Name[kNameSize] = {};
    char16_t m_SourcePath[kPathSize] = {};
    SYSTEMTIME m_TimeStamp = {}; // UTC
    BOOL m_Enabled = 1;
    BOOL m_DeleteFlag = 0;
    BOOL m_OwnFile = 0;
    SHORT m_ElementCount = 0;
    SHORT m_Current = 0;
    Point3D m_EndPoint = {};
    // Owned; always m_ElementCount entries, none null.
    std::vector<std::unique_ptr<CRedElement>> m_ppElements;
    INT m_Capacity = 0;
    std::unique_ptr<CRedElement> m_pFrame;
    std::unique_ptr<CRedElement> m_pUndoCopy;
    std::unique_ptr<CRedElement> m_pEditCopy;
    std::unique_ptr<CRedElement> m_pAttachedCopy;
    // The element the last NewElement made while it is still in the list: the only one Undo of
    // UNDO_NEW may remove. Cleared when that element leaves the list.
    CRedElement* m_pUndoNew = nullptr;

private:
    // The name, stamp and count that start an author block of a file below the masked UTF-16
    // layout (CRedUserOlder.cpp); false when they did not arrive.
    bool ReadOlderBlockHead(CRedIO* stream, uint16_t version, uint16_t& count);
    // One element through the element drawer (mode a DrawMode); for DRAW_MODE_EXTENTS nonzero
    // when the element is shown (not culled).
    int DrawElement(CRedElement& element, HDC hdc, int mode);
    std::unique_ptr<CRedElement> MakeElement();
    // NewElement's work, the element made with the defaults of a record read or all of them.
    int AppendElement(bool forRecord, CRedElement** element, ElementRun* run = nullptr);
    void SelectOne(int index);
    void ApplyGripTable(CRedElement& element);
    void MoveSelectionBack();
    void MoveToEnd(int index, BOOL back);
    double FrameTolerance();
    bool IsNear(Point3D a, Point3D b, double tolerance) const;
    int HitTestFrameCorners(Point3D point, double tolerance);
    int HitTestVertices(Point3D point, double tolerance);
    bool IsNearLabel(const CRedElement& element, Point3D point);
    void RaiseDeleteElement(uint32_t handle);
    void RaiseNewElement(uint32_t handle);
    // The steps the Add operations and the paste share once the element is set up: the old
    // selection becomes WasSelected, a new frame on the element's box, undo of the new element
    // armed, rotate and resize grips. False when the frame cannot be made.
    bool FrameNewElement(CRedElement& element);
    // Removes the element just made when its set-up failed.
    void DropNewElement(const CRedElement* element);
    // The Add operations after their set-up: handle out, nothing selected, NewElement.
    int FinishAdd(CRedElement& element, LONG* handle);
    // A copy of the element in its place, the source moved by d stored units; null when no
    // element can be made.
    CRedElement* CopyInPlace(int index, double d);
    void RaiseChangeElement(uint32_t handle);
    void RaiseChangeSelected();
    // Parts of the state machine (CRedUserMouse.cpp).
    bool StartCreation();
    void EndCreation(HDC hdc, Point3D point);
    void CancelCreation(HDC hdc);
    void ConvertRectangleToArea(CRedElement& element);
    int ClassifyEditEvent(HDC hdc, INT key, SHORT lBut, SHORT rBut, Point3D point);
    void ActOnEditPart(HDC hdc, Point3D point);
    void StartDrag(HDC hdc, Point3D point);
    void DragStep(HDC hdc, Point3D point);
    void EndDrag(HDC hdc);
    void EndSelection(HDC hdc);
    void TakeEditCopies();
    void RaisePickElement(uint32_t handle);
};

// Move the page image between a device context and the engine's back buffer (the memory device
// context EngineState::m_hMemDC). The box is min x, y, z and max x, y, z; x and y are cut to whole
// pixels.
void CopyDcToBackBuffer(EngineState* owner, HDC hdc, const Point3D box[2]);
void CopyBackBufferToDc(EngineState* owner, HDC hdc, INT x, INT y);
