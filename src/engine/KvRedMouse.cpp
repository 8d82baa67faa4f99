// IKvRed members: mouse and key input, and the editing modes it follows.
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/BstrView.h"

namespace {

// Routes mouse and key events from the host to the page whose drawing name they carry, and reads
// or sets the point-editing and ortho modes. The mouse members differ only in the units tag and
// the coordinate type they pass to HandleMouseEvent. The results travel through the engine state:
// the fields are cleared, the page handles the event, and the fields are then copied to the out
// parameters. An event also makes its page the active one, which is the page the mode members
// consult.
constexpr INT kUndoKey = 'Z';

enum class PointUnits : INT { DevicePixels = 0, PageUnits = 1 };

struct MouseEvent {
    BSTR fileName;
    LONG hDC;
    LONG key;
    SHORT lBut;
    SHORT rBut;
    Point3D point;
};

// Device contexts arrive as 32-bit numbers and are widened with their sign.
HDC ToHdc(LONG value) {
    return reinterpret_cast<HDC>(static_cast<intptr_t>(value));
}

int FindPageNamed(const EngineState& s, std::u16string_view name) {
    // The lowest matching slot wins when several pages hold the same drawing name; empty slots are
    // passed over.
    for (int i = 0; i < s.m_FileCount; ++i) {
        const CRedFile* page = s.m_Files[i].get();
        if (page != nullptr && FixedTextView(page->m_DrawingPath) == name)
            return i;
    }
    return -1;
}

void WriteResults(const EngineState& s, LONG* refresh, LONG* status, SHORT* action) {
    if (refresh != nullptr)
        *refresh = s.m_MouseRefresh;
    if (status != nullptr)
        *status = s.m_MouseStatus;
    // Only the low 16 bits go out, so 0x12345 is handed over as 0x2345.
    if (action != nullptr)
        *action = static_cast<SHORT>(s.m_MouseAction & 0xFFFF);
}

// The shared body of the three mouse members.
void HandleMouseEvent(CKvRed& red, PointUnits units, const MouseEvent& event, LONG* refresh,
                      LONG* status, SHORT* action) {
    EngineState& s = red.State();
    // Cleared before the disabled test, so a disabled or unmatched event reports zeros instead of
    // the results of the event before it.
    s.m_MouseAction = 0;
    s.m_MouseRefresh = 0;
    s.m_MouseStatus = 0;
    if (s.m_MouseDisabled) {
        WriteResults(s, refresh, status, action);
        return;
    }
    const int index = FindPageNamed(s, BstrView(event.fileName));
    if (index >= 0) {
        // Compared before m_ActiveFile is overwritten below; afterwards a change of page could no
        // longer be noticed.
        if (index != s.m_ActiveFile)
            s.m_ElementSelected = 0;
        red.SelectFileDib(index);
        s.m_ActiveFile = index;
        CRedFile& page = *s.m_Files[index];
        // Clearing Ok2Undo keeps a repeated key from undoing again until the flag is set anew. The
        // key is still forwarded to the page's OnMouse.
        if (event.key == kUndoKey && page.Ok2Undo) {
            page.Undo();
            page.Ok2Undo = 0;
        }
        Point3D point = event.point;
        page.OnMouse(ToHdc(event.hDC), event.key, event.lBut, event.rBut, static_cast<INT>(units),
                     point);
    }
    WriteResults(s, refresh, status, action);
}

} // namespace

HRESULT CKvRed::OnMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y,
                        LONG z, LONG* refresh, LONG* status, SHORT* action) {
    HandleMouseEvent(*this, PointUnits::DevicePixels,
                     {FileName, hDC, Key, LBut, RBut, Point3D{double(x), double(y), double(z)}},
                     refresh, status, action);
    return S_OK;
}

HRESULT CKvRed::OnWorldMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x,
                             LONG y, LONG z, LONG* refresh, LONG* status, SHORT* action) {
    HandleMouseEvent(*this, PointUnits::PageUnits,
                     {FileName, hDC, Key, LBut, RBut, Point3D{double(x), double(y), double(z)}},
                     refresh, status, action);
    return S_OK;
}

// Fractions survive here: an x of 10.5 reaches the page as 10.5, while OnWorldMouse can only be
// given whole numbers.
HRESULT CKvRed::OnWorldMouse2(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, DOUBLE x,
                              DOUBLE y, DOUBLE z, LONG* refresh, LONG* status, SHORT* action) {
    HandleMouseEvent(*this, PointUnits::PageUnits,
                     {FileName, hDC, Key, LBut, RBut, Point3D{x, y, z}}, refresh, status, action);
    return S_OK;
}

HRESULT CKvRed::get_EditPointsMode(LONG* pVal) {
    // Zeroed first so that the E_FAIL path also leaves a defined value; a null pVal is tolerated.
    if (pVal != nullptr)
        *pVal = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    const CRedUser* user = page->GetCurrentUser();
    if (pVal != nullptr)
        *pVal = (user != nullptr && user->m_EditPoints) ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::put_EditPointsMode(LONG newVal) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    CRedUser* user = page->GetCurrentUser();
    if (user == nullptr)
        return S_OK;
    if (newVal == 0) {
        user->m_EditPart = -1;
        return S_OK;
    }
    // Vertex editing is for paths and lines only.
    const CRedElement* current = user->GetCurrentElement();
    // With no current element, or one of another type, the mode stays as it was and the answer is
    // still S_OK, so the result code does not tell whether the mode was switched on.
    if (current != nullptr && (current->Type == ELEMENT_POLYLINE || current->Type == ELEMENT_LINE))
        user->m_EditPoints = 1;
    return S_OK;
}

HRESULT CKvRed::get_OrthoMode(LONG* pVal) {
    // Tested before the pointer: without an active page the answer is S_OK and *pVal is not
    // written.
    if (GetActiveFile() == nullptr)
        return S_OK;
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = m_State.m_OrthoMode;
    return S_OK;
}

HRESULT CKvRed::put_OrthoMode(LONG newVal) {
    // The value is stored as given, not reduced to 0 or 1; without an active page it is dropped
    // and S_OK returned.
    if (GetActiveFile() != nullptr)
        m_State.m_OrthoMode = newVal;
    return S_OK;
}
