// IKvRed members: command lines. Each command is one row of a table, with the number of
// arguments it cannot do without; a line short of them is refused before anything changes.
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/CommandLine.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/SystemMetrics.h"
#include "render/CRedDib.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <array>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// The handle that names no element: the default of new elements, or every element.
constexpr LONG kAll = -1;
// Copy modes of command 1.
constexpr LONG kCopyMarkDeleted = 0;
// The original stays in place and undeleted, but hidden.
constexpr LONG kCopyHide = 1;
// The original is left alone; this is also the mode used when the line gives none. The range check
// in CopyToAuthor relies on it being the highest mode.
constexpr LONG kCopyKeep = 2;
// The answer text of the text commands holds at most this many characters.
constexpr size_t kAnswerTextMax = 255;

// What a numeric handler works with. It holds references alone, so it must not outlive the
// GenericCmd call that builds it; result is a local there and reaches the caller after the handler
// returns.
struct Command {
    CKvRed& red;
    CommandLine& line;
    LONG& result;

    // Null when no file is open. The page is looked up on each call, so handlers keep the pointer
    // in a local and test it once.
    CRedFile* Page() const { return red.GetActiveFile(); }
    EngineState& State() const { return red.State(); }
};

using Handler = HRESULT (*)(Command&);

struct CommandRow {
    LONG number;
    // A minimum, not an exact count: optional arguments after it are read with IntOr, and surplus
    // ones are ignored.
    size_t arguments; // required after the number
    Handler run;
};

// An element's layer is stored in 16 bits. Without this check a layer of 40000 would be cut to
// -25536 by the cast.
bool FitsShort(LONG value) {
    return value >= std::numeric_limits<SHORT>::min() && value <= std::numeric_limits<SHORT>::max();
}

// Every element of every author of the page.
template <class Fn> void ForEachElement(CRedFile& page, Fn fn) {
    // Elements marked deleted are visited too, which Undelete depends on. The counts are read
    // again on each step, so fn may change an element but must not add or remove any, or the walk
    // would skip or repeat some.
    for (int u = 0; u < page.m_UserCount; ++u)
        if (CRedUser* user = page.GetUser(u))
            for (int i = 0; i < user->GetElementCount(); ++i)
                if (CRedElement* e = user->GetElement(i))
                    fn(*e);
}

// The element the mouse is making or editing now: while it is, removing it would leave the
// mouse work on freed memory.
const CRedElement* ElementInUse(CKvRed& red) {
    CRedUser* user = red.GetCurrentUser();
    if (user == nullptr)
        return nullptr;
    const EngineState& s = red.State();
    // Both halves are needed: an element must be under creation or selected, and the author must
    // have a mouse action or point editing under way. A mere selection does not block Purge or
    // CopyToAuthor.
    const bool busy = (s.m_CreatingElement != 0 || s.m_ElementSelected != 0) &&
                      (user->m_MouseState != 0 || user->m_EditPoints != 0);
    return busy ? user->GetCurrentElement() : nullptr;
}

// An element by the handle that comes next on the line.
HRESULT TakeElement(Command& c, CRedElement*& e, LONG& handle) {
    if (!c.line.Int(handle))
        return E_FAIL;
    // Handles travel as signed numbers on the line and in results. The cast restores the same 32
    // bits, so -2 finds handle 0xFFFFFFFE.
    e = handle == kAll ? nullptr : c.red.FindElement(static_cast<DWORD>(handle));
    return e != nullptr ? S_OK : E_FAIL;
}

void SetBit(uint32_t& flags, uint32_t bit, bool on) {
    flags = on ? (flags | bit) : (flags & ~bit);
}

// ---------------------------------------------------------------------------------------------
// Element flags: one row per flag, read by one command and written by another.

struct FlagCommand {
    LONG get;
    LONG set;
    uint32_t bit;
    bool second;                // in Flags2
    // A pointer to member lets one SetFlag write a different default for each row. Null means the
    // flag has no default, and handle -1 is then refused.
    BOOL EngineState::*initial; // the default that handle -1 sets, or none
    bool rebuild;               // the measurement text follows the flag
};

// The locked flag has its numbers the other way round: 45 reads and 44 writes. Custom text has 0
// as its writer because command 15 must also take the text and has its own handler; no caller can
// ask for 0, since GenericCmd refuses numbers below 1.
constexpr FlagCommand kFlagCommands[] = {
    {6, 7, ELEMENT_FLAG_INCLUDE_PERIMETER, false, &EngineState::m_DefIncludePerimeter, true},
    {8, 9, ELEMENT_FLAG_NO_LABEL_BOX, false, &EngineState::m_DefNoLabelBox, true},
    {10, 11, ELEMENT_FLAG_LABEL_LAYOUT2, false, &EngineState::m_DefLabelLayout2, true},
    {32, 33, ELEMENT_FLAG_ALWAYS_VISIBLE, false, nullptr, false},
    {34, 35, ELEMENT_FLAG_INCLUDE_VOLUME, false, &EngineState::m_DefIncludeVolume, true},
    {45, 44, ELEMENT_FLAG2_LOCKED, true, nullptr, false},
    {14, 0, ELEMENT_FLAG_CUSTOM_TEXT, false, nullptr, false},
};

// Finds the row by either of its numbers. Null means the number belongs to no flag.
const FlagCommand* FlagRow(LONG number) {
    for (const FlagCommand& f : kFlagCommands)
        if (f.get == number || f.set == number)
            return &f;
    return nullptr;
}

// Returns a reference so that the reader and the writer pick the word in the same way and SetFlag
// can change it in place.
uint32_t& FlagsOf(CRedElement& e, const FlagCommand& f) {
    return f.second ? e.Flags2 : e.Flags;
}

HRESULT GetFlag(Command& c, LONG number) {
    // The row is used without a null test, so each number given to GetFlagCmd or SetFlagCmd in
    // kCommands must also stand in kFlagCommands.
    const FlagCommand& f = *FlagRow(number);
    CRedElement* e = nullptr;
    LONG handle = 0;
    if (TakeElement(c, e, handle) != S_OK)
        return E_FAIL;
    c.result = (FlagsOf(*e, f) & f.bit) != 0 ? 1 : 0;
    return S_OK;
}

HRESULT SetFlag(Command& c, LONG number) {
    const FlagCommand& f = *FlagRow(number);
    LONG handle = 0;
    LONG on = 0;
    if (!c.line.Int(handle) || !c.line.Int(on))
        return E_FAIL;
    // Handle -1 changes the default for new elements and returns; existing elements keep their
    // flags.
    if (handle == kAll) {
        if (f.initial == nullptr)
            return E_FAIL;
        c.State().*f.initial = on != 0 ? 1 : 0;
        return S_OK;
    }
    CRedElement* e = c.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    SetBit(FlagsOf(*e, f), f.bit, on != 0);
    // Must follow SetBit, as the measurement text is built again from the changed flag. Rows
    // without rebuild do not affect that text.
    if (f.rebuild)
        e->UpdateMeasureText();
    return S_OK;
}

// A table row calls its handler with the Command alone. The template builds the number into the
// function, so one GetFlag serves all the reading rows.
template <LONG N> HRESULT GetFlagCmd(Command& c) {
    return GetFlag(c, N);
}
template <LONG N> HRESULT SetFlagCmd(Command& c) {
    return SetFlag(c, N);
}

// ---------------------------------------------------------------------------------------------
// Values of an element with a default for new elements.

struct ValueCommand {
    LONG get;
    LONG set;
    // Names the field inside the element, so the two templates below need no switch over the
    // numbers. The same rule as for flags holds: a number used in kCommands needs a row here.
    uint32_t CRedElement::*field;
    INT EngineState::*initial; // what handle -1 sets, or none (then -1 is refused)
};

constexpr ValueCommand kValueCommands[] = {
    {21, 20, &CRedElement::HatchStyle, &EngineState::m_HatchStyle},
    {28, 29, &CRedElement::LineStyle, &EngineState::m_LineStyle},
    {30, 31, &CRedElement::TextBackColor, nullptr},
};

const ValueCommand* ValueRow(LONG number) {
    for (const ValueCommand& v : kValueCommands)
        if (v.get == number || v.set == number)
            return &v;
    return nullptr;
}

template <LONG N> HRESULT GetValueCmd(Command& c) {
    const ValueCommand& v = *ValueRow(N);
    CRedElement* e = nullptr;
    LONG handle = 0;
    if (TakeElement(c, e, handle) != S_OK)
        return E_FAIL;
    // The unsigned field comes back with the same bits in a signed result, so a stored 0xFFFFFFFF
    // reads as -1.
    c.result = static_cast<LONG>(e->*v.field);
    return S_OK;
}

template <LONG N> HRESULT SetValueCmd(Command& c) {
    const ValueCommand& v = *ValueRow(N);
    LONG handle = 0;
    LONG value = 0;
    if (!c.line.Int(handle) || !c.line.Int(value))
        return E_FAIL;
    // For command 31 there is no default, so -1 fails; for 20 and 29 it sets what new elements
    // start with and touches no existing one.
    if (handle == kAll) {
        if (v.initial == nullptr)
            return E_FAIL;
        c.State().*v.initial = value;
        return S_OK;
    }
    CRedElement* e = c.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    e->*v.field = static_cast<uint32_t>(value);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The other commands, by number.

HRESULT Nothing(Command&) {
    return E_FAIL;
}

// Arguments in order: source author, handle, target author, layer, then optionally mode and
// colour. All of them are checked before the new element is made, so a refused line leaves both
// authors as they were.
HRESULT CopyToAuthor(Command& c) {
    LONG from = 0, handle = 0, to = 0, layer = 0;
    if (!c.line.Int(from) || !c.line.Int(handle) || !c.line.Int(to) || !c.line.Int(layer))
        return E_FAIL;
    const LONG mode = c.line.IntOr(kCopyKeep);
    const LONG color = c.line.IntOr(kAll);
    CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    // -1 means the current author for the target only. A source of -1 fails the range test below.
    if (to == kAll)
        to = page->m_CurrentUser;
    CRedUser* source = from >= 0 && from < page->m_UserCount ? page->GetUser(from) : nullptr;
    CRedUser* target = to >= 0 && to < page->m_UserCount ? page->GetUser(to) : nullptr;
    if (source == nullptr || target == nullptr)
        return E_INVALIDARG;
    if ((layer != kAll && !FitsShort(layer)) || mode < kCopyMarkDeleted || mode > kCopyKeep)
        return E_INVALIDARG;
    CRedElement* original = source->FindElement(static_cast<DWORD>(handle));
    if (original == nullptr)
        return E_FAIL;
    // A new element becomes its author's current one: not while the mouse works on that one.
    if (target == c.red.GetCurrentUser() && ElementInUse(c.red) != nullptr)
        return E_FAIL;
    CRedElement* copy = nullptr;
    if (!target->NewElement(&copy) || copy == nullptr)
        return E_OUTOFMEMORY;
    // The handle given by NewElement is saved and put back, so the copy keeps its own whatever
    // CopyFrom brings over. Otherwise two elements could answer to one handle. Parent is set again
    // for the same reason, to point at the target author.
    const uint32_t newHandle = copy->Handle;
    copy->CopyFrom(*original);
    copy->Handle = newHandle;
    copy->Parent = target;
    if (layer != kAll)
        copy->Layer = static_cast<int16_t>(layer);
    if (color != kAll)
        copy->Color = static_cast<COLORREF>(color);
    // The original is touched last: if no copy could be made it is still intact, and the copy does
    // not pick up the deleted or hidden mark set here.
    if (mode == kCopyMarkDeleted)
        original->MarkDeleted(c.State().m_Signature);
    else if (mode == kCopyHide)
        original->Hidden = 1;
    page->RedlinesChanged = 1;
    page->OtherUsersChanged = 1;
    return S_OK;
}

// The hit point of commands 2: mirrored on each axis the page runs backwards, then moved by the
// file's origin.
bool TakeHitPoint(Command& c, Point3D& point) {
    LONG x = 0, y = 0;
    if (!c.line.Int(x) || !c.line.Int(y))
        return false;
    const LONG z = c.line.IntOr(0);
    const CRedFile* page = c.Page();
    point = {double(x), double(y), double(z)};
    if (page == nullptr)
        return true;
    // With media from 0 to 100 on a backwards axis, x = 30 becomes 70.
    if (page->m_DirectionX < 0)
        point.x = (page->m_MediaMaxX - page->m_MediaMinX) - point.x;
    if (page->m_DirectionY < 0)
        point.y = (page->m_MediaMaxY - page->m_MediaMinY) - point.y;
    if (page->m_DirectionZ < 0)
        point.z = (page->m_MediaMaxZ - page->m_MediaMinZ) - point.z;
    // The origin is added after the mirroring. With an origin of 10 the 70 above becomes 80;
    // adding it first would give 100 - 40 = 60, a different spot.
    point.x += c.State().m_FileLeft;
    point.y += c.State().m_FileTop;
    return true;
}

HRESULT HitTestCmd(Command& c) {
    Point3D p;
    if (!TakeHitPoint(c, p))
        return E_FAIL;
    CRedElement* e = nullptr;
    if (c.Page() == nullptr || !c.red.HitTest(p.x, p.y, &e, nullptr) || e == nullptr)
        return E_FAIL;
    c.result = static_cast<LONG>(e->Handle);
    return S_OK;
}

HRESULT CurrentAuthor(Command& c) {
    const CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    c.result = page->m_CurrentUser;
    return S_OK;
}

HRESULT ElementLayer(Command& c) {
    LONG user = 0, handle = 0;
    if (!c.line.Int(user) || !c.line.Int(handle))
        return E_FAIL;
    // Looks in the named author alone, unlike the commands that take just a handle and search
    // through FindElement.
    const CRedElement* e = c.red.FindUserElement(user, static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    c.result = e->Layer;
    return S_OK;
}

HRESULT LabelAngle(Command& c) {
    CRedElement* e = nullptr;
    LONG handle = 0;
    if (TakeElement(c, e, handle) != S_OK)
        return E_FAIL;
    // The second bit is tested first, so it wins if an element carries both.
    c.result = (e->Flags & ELEMENT_FLAG_LABEL_ANGLE2) != 0   ? 2
               : (e->Flags & ELEMENT_FLAG_LABEL_ANGLE1) != 0 ? 1
                                                             : 0;
    return S_OK;
}

HRESULT SetLabelAngle(Command& c) {
    LONG handle = 0, mode = 0;
    if (!c.line.Int(handle) || !c.line.Int(mode))
        return E_FAIL;
    if (handle == kAll) {
        c.State().m_DefLabelAngle = mode;
        return S_OK;
    }
    CRedElement* e = c.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    // Clearing both bits first keeps them exclusive. Any mode other than 1 or 2 then leaves
    // neither, which LabelAngle reads as 0.
    e->Flags &= ~uint32_t(ELEMENT_FLAG_LABEL_ANGLE1 | ELEMENT_FLAG_LABEL_ANGLE2);
    if (mode == 1)
        e->Flags |= ELEMENT_FLAG_LABEL_ANGLE1;
    else if (mode == 2)
        e->Flags |= ELEMENT_FLAG_LABEL_ANGLE2;
    e->UpdateMeasureText();
    return S_OK;
}

HRESULT SetCustomText(Command& c) {
    LONG handle = 0, on = 0;
    if (!c.line.Int(handle) || !c.line.Int(on))
        return E_FAIL;
    CRedElement* e = handle == kAll ? nullptr : c.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    std::u16string_view text;
    if (on == 0) {
        // The bit is dropped before the rebuild, so that the element is no longer marked as having
        // custom text when its measurement text is made.
        e->Flags &= ~uint32_t(ELEMENT_FLAG_CUSTOM_TEXT);
        e->UpdateMeasureText();
    } else if (c.line.Text(text)) {
        // The text is set before the flag, so when memory runs out the flag is unchanged. The text
        // itself is not among the required arguments: with on set and no text the element stays as
        // it is and the answer is S_OK.
        if (!e->SetText(text, true))
            return E_OUTOFMEMORY;
        e->Flags |= ELEMENT_FLAG_CUSTOM_TEXT;
    }
    return S_OK;
}

HRESULT SharedSurface(Command& c) {
    LONG value = 0;
    if (!c.line.Int(value))
        return E_FAIL;
    // While this is nonzero, ScreenSizeChanged leaves the files' back buffers as they are.
    c.State().m_SharedSurface = value;
    return S_OK;
}

HRESULT Purge(Command& c) {
    LONG handle = 0;
    if (!c.line.Int(handle))
        return E_FAIL;
    CRedFile* page = c.Page();
    if (page == nullptr)
        return S_OK;
    const CRedElement* inUse = ElementInUse(c.red);
    if (handle == kAll) {
        // PurgeDeleted would free the element under the mouse if it is marked deleted, so the
        // whole purge is refused. If it is not marked, the purge may go on around it.
        if (inUse != nullptr && inUse->IsDeleted)
            return E_FAIL;
        for (int u = 0; u < page->m_UserCount; ++u)
            if (CRedUser* user = page->GetUser(u))
                user->PurgeDeleted();
    } else {
        CRedElement* e = nullptr;
        int userIndex = -1;
        if (c.red.FindElementAndUser(static_cast<DWORD>(handle), &e, &userIndex)) {
            // A single handle removes the element whether or not it is marked deleted, so the one
            // in use is refused in either state. A handle that is not found changes no element and
            // still ends in S_OK.
            if (e == inUse)
                return E_FAIL;
            CRedUser* user = page->GetUser(userIndex);
            const int index = user->FindElementIndex(static_cast<uint32_t>(handle));
            if (index >= 0)
                user->RemoveElement(index, FALSE);
        }
    }
    // Removing other elements moves the author's current index: it stays on the element the
    // mouse works on.
    if (inUse != nullptr)
        if (CRedUser* user = c.red.GetCurrentUser()) {
            // The index is looked up afresh by handle. With the mouse on index 3, removing index 1
            // moves that element to 2, and the old index would name its neighbour.
            const int index = user->FindElementIndex(inUse->Handle);
            if (index >= 0)
                user->m_Current = static_cast<SHORT>(index);
        }
    page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT Undelete(Command& c) {
    LONG handle = 0;
    if (!c.line.Int(handle))
        return E_FAIL;
    CRedFile* page = c.Page();
    if (page == nullptr)
        return S_OK;
    if (handle == kAll) {
        // Walks all authors, not just the current one, and leaves elements that are not deleted
        // untouched.
        ForEachElement(*page, [](CRedElement& e) {
            if (e.IsDeleted)
                e.Undelete();
        });
    } else if (CRedElement* e = c.red.FindElement(static_cast<DWORD>(handle))) {
        e->Undelete();
    }
    page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT ScreenSizeChanged(Command& c) {
    EngineState& s = c.State();
    if (c.Page() != nullptr) {
        // GDI does not delete a bitmap while it is selected into a device context. The original
        // bitmap therefore goes back in before the buffers are replaced.
        if (s.m_hMemDC != nullptr && s.m_hOrgBitmap != nullptr)
            SelectObject(s.m_hMemDC, s.m_hOrgBitmap);
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        // GetSystemMetrics answers 0 on failure; the last known size is then kept for the new
        // surfaces.
        if (width > 0 && height > 0) {
            s.m_ScreenWidth = width;
            s.m_ScreenHeight = height;
        }
        // Each open file has its own back buffer, so all are remade, not just the active one.
        // Empty slots are skipped.
        for (int i = 0; i < s.m_FileCount && i < EngineState::kMaxFiles; ++i)
            if (CRedFile* page = s.m_Files[i].get(); page != nullptr && !s.m_SharedSurface)
                page->ReplaceBackBuffer(page->MakeBackBuffer(s.m_ScreenWidth, s.m_ScreenHeight));
        // Comes after the loop so that the active file is selected with its new buffer.
        c.red.SelectFileDib(s.m_ActiveFile);
    }
    // The scratch surface keeps the depth the engine made it with.
    auto* dib = new (std::nothrow) CRedDib(s.m_ScreenWidth, s.m_ScreenHeight, 32);
    // An object without a bitmap is of no use and counts as a failed allocation.
    if (dib != nullptr && dib->m_hBitmap == nullptr) {
        delete dib;
        dib = nullptr;
    }
    // The old surface goes even when no new one could be made. m_pScreenDib may then be null while
    // the command still answers S_OK.
    delete s.m_pScreenDib;
    s.m_pScreenDib = dib;
    return S_OK;
}

HRESULT AddCutout(Command& c) {
    CRedElement* e = nullptr;
    LONG handle = 0, count = 0;
    if (!c.line.Int(handle) || !c.line.Int(count))
        return E_FAIL;
    // Every point must be on the line before anything is made of them.
    if (count < 1 || c.line.Remaining() / 2 < static_cast<size_t>(count))
        return E_FAIL;
    // The count is now at most half the arguments left, so a huge number on the line cannot size
    // this vector: 3 points need 6 more numbers. Halving what remains, instead of doubling the
    // count, also keeps the test free of overflow.
    std::vector<Point3D> ring(static_cast<size_t>(count));
    for (Point3D& p : ring)
        if (!c.line.Real(p.x) || !c.line.Real(p.y))
            return E_FAIL;
    e = handle == kAll ? nullptr : c.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    const HRESULT hr = e->AddCutout(static_cast<uint32_t>(ring.size()), ring.data());
    // Listeners hear of the change only when the cutout was really added; any other code goes back
    // to the caller without an event.
    if (hr == S_OK)
        c.red.Events().ChangeElement(static_cast<DWORD>(handle));
    return hr;
}

HRESULT CutoutCount(Command& c) {
    CRedElement* e = nullptr;
    LONG handle = 0;
    if (TakeElement(c, e, handle) != S_OK)
        return E_FAIL;
    c.result = e->CutoutCount;
    return S_OK;
}

HRESULT RemoveCutout(Command& c) {
    CRedElement* e = nullptr;
    LONG handle = 0, index = 0;
    if (!c.line.Int(handle) || !c.line.Int(index))
        return E_FAIL;
    e = handle == kAll ? nullptr : c.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    // Refused before the cast, which would turn -1 into 4294967295.
    if (index < 0)
        return E_INVALIDARG;
    const HRESULT hr = e->RemoveCutout(static_cast<uint32_t>(index));
    if (hr == S_OK) {
        // The result is 1 after a removal and stays 0 otherwise, so a caller can go by either the
        // result or the returned code.
        c.result = 1;
        c.red.Events().ChangeElement(static_cast<DWORD>(handle));
    }
    return hr;
}

HRESULT ClipboardFormat(Command& c) {
    c.result = static_cast<LONG>(c.State().m_ClipboardFormat);
    return S_OK;
}

// Changes the selected elements of all authors. -1 for the layer or the colour leaves that
// property as it is, so one of them can be set alone.
HRESULT SelectedLayerColor(Command& c) {
    LONG layer = 0, color = 0;
    if (!c.line.Int(layer) || !c.line.Int(color))
        return E_FAIL;
    CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    if (layer != kAll && !FitsShort(layer))
        return E_INVALIDARG;
    bool any = false;
    ForEachElement(*page, [&](CRedElement& e) {
        if (!e.Selected)
            return;
        any = true;
        if (layer != kAll)
            e.Layer = static_cast<int16_t>(layer);
        if (color != kAll)
            e.Color = static_cast<COLORREF>(color);
    });
    // With nothing selected the command fails, which tells the caller that no element was touched.
    return any ? S_OK : E_FAIL;
}

HRESULT Recalculate(Command& c) {
    LONG handle = 0;
    if (!c.line.Int(handle))
        return E_FAIL;
    CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    // Tells whether any element was reached. Handle -1 on an empty page succeeds without marking
    // the page as changed, while an unknown single handle fails.
    bool any = false;
    if (handle == kAll) {
        ForEachElement(*page, [&](CRedElement& e) {
            e.UpdateMeasureText();
            any = true;
        });
    } else if (CRedElement* e = c.red.FindElement(static_cast<DWORD>(handle))) {
        e->UpdateMeasureText();
        any = true;
    } else {
        return E_FAIL;
    }
    if (any)
        page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT LayerOverride(Command& c) {
    const CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    c.result = page->m_Settings.LayerOverride() ? 1 : 0;
    return S_OK;
}

HRESULT SetLayerOverride(Command& c) {
    LONG on = 0;
    if (!c.line.Int(on))
        return E_FAIL;
    CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    page->m_Settings.SetLayerOverride(on != 0);
    return S_OK;
}

HRESULT FontHeight(Command& c) {
    LONG handle = 0, height = 0;
    if (!c.line.Int(handle) || !c.line.Int(height))
        return E_FAIL;
    const LONG flags = c.line.IntOr(0);
    CRedFile* page = c.Page();
    if (page == nullptr)
        return E_FAIL;
    LONG value = height;
    // Bit 0 of the optional flags asks for the height to be converted through the page's
    // LengthToFile; without it the number is used as given. The conversion is done once, ahead of
    // the loop, since it is the same for all elements.
    if ((flags & 1) != 0)
        value = CutToLong(page->LengthToFile(double(height)));
    bool any = false;
    // Shared by the single and the all-elements case. The font height is set before the text is
    // rebuilt, so the rebuild works with the new size.
    const auto apply = [&](CRedElement& e) {
        e.Font.lfHeight = value;
        e.UpdateMeasureText();
        any = true;
    };
    if (handle == kAll) {
        ForEachElement(*page, apply);
    } else if (CRedElement* e = c.red.FindElement(static_cast<DWORD>(handle))) {
        apply(*e);
    } else {
        return E_FAIL;
    }
    if (any)
        page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT SetEditRectAsPolygon(Command& c) {
    // The first argument has no effect but must be read, as the line is taken in order and the
    // value comes second.
    LONG ignored = 0, value = 0;
    if (!c.line.Int(ignored) || !c.line.Int(value))
        return E_FAIL;
    c.State().m_EditRectAsPolygon = value;
    // Echoes the stored value, so 46 answers what 47 would answer next.
    c.result = value;
    return S_OK;
}

HRESULT EditRectAsPolygon(Command& c) {
    c.result = c.State().m_EditRectAsPolygon;
    return S_OK;
}

// Sets both the table's size and the highest number GenericCmd accepts. A new command at the end
// needs this raised together with its row.
constexpr LONG kLastCommand = 47;

// Indexed by command number; row 0 is never reached.
constexpr std::array<CommandRow, kLastCommand + 1> kCommands = {{
    {0, 0, Nothing},
    {1, 4, CopyToAuthor},
    {2, 2, HitTestCmd},
    {3, 0, CurrentAuthor},
    {4, 2, ElementLayer},
    {5, 0, Nothing},
    {6, 1, GetFlagCmd<6>},
    {7, 2, SetFlagCmd<7>},
    {8, 1, GetFlagCmd<8>},
    {9, 2, SetFlagCmd<9>},
    {10, 1, GetFlagCmd<10>},
    {11, 2, SetFlagCmd<11>},
    {12, 1, LabelAngle},
    {13, 2, SetLabelAngle},
    {14, 1, GetFlagCmd<14>},
    {15, 2, SetCustomText},
    {16, 1, SharedSurface},
    {17, 1, Purge},
    {18, 1, Undelete},
    {19, 0, ScreenSizeChanged},
    {20, 2, SetValueCmd<20>},
    {21, 1, GetValueCmd<21>},
    {22, 2, AddCutout},
    {23, 1, CutoutCount},
    {24, 2, RemoveCutout},
    {25, 0, Nothing},
    {26, 0, Nothing},
    {27, 0, ClipboardFormat},
    {28, 1, GetValueCmd<28>},
    {29, 2, SetValueCmd<29>},
    {30, 1, GetValueCmd<30>},
    {31, 2, SetValueCmd<31>},
    {32, 1, GetFlagCmd<32>},
    {33, 2, SetFlagCmd<33>},
    {34, 1, GetFlagCmd<34>},
    {35, 2, SetFlagCmd<35>},
    {36, 2, SelectedLayerColor},
    {37, 1, Recalculate},
    {38, 0, LayerOverride},
    {39, 1, SetLayerOverride},
    {40, 2, FontHeight},
    {41, 0, Nothing},
    {42, 0, Nothing},
    {43, 0, Nothing},
    {44, 2, SetFlagCmd<44>},
    {45, 1, GetFlagCmd<45>},
    {46, 2, SetEditRectAsPolygon},
    {47, 0, EditRectAsPolygon},
}};

// GenericCmd indexes the table without comparing numbers, so a misplaced row would run the wrong
// command. A missing row is caught as well: the array fills its tail with zeroed rows, and number
// 0 does not match an index above 0.
constexpr bool RowsInOrder() {
    for (size_t i = 0; i < kCommands.size(); ++i)
        if (kCommands[i].number != static_cast<LONG>(i))
            return false;
    return true;
}
static_assert(RowsInOrder());

// ---------------------------------------------------------------------------------------------
// Text commands.

struct TextCommand {
    CKvRed& red;
    CommandLine& line;
    // Filled by the handler. GenericCmdString passes it on after S_OK and empties it for any other
    // code.
    std::u16string& answer;
};

std::u16string Ascii(const char* text) {
    std::u16string out;
    // The step through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9 and not 0xFFE9
    // where char is signed.
    for (const char* p = text; *p != 0; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

HRESULT TextHitTest(TextCommand& t) {
    LONG ignored = 0;
    // TakeHitPoint expects a numeric command, so one is wrapped around the same line; its result
    // slot goes unused. Both hit tests thus treat the point alike.
    Command c{t.red, t.line, ignored};
    Point3D p;
    if (!TakeHitPoint(c, p))
        return E_INVALIDARG;
    CRedElement* e = nullptr;
    int user = -1;
    if (t.red.GetActiveFile() == nullptr || !t.red.HitTest(p.x, p.y, &e, &user) || e == nullptr)
        return E_FAIL;
    // Two 32-bit numbers take at most 11 characters each, which with the semicolon and the NUL
    // makes 24.
    char text[32];
    std::snprintf(text, sizeof text, "%d;%d", static_cast<int>(static_cast<LONG>(e->Handle)), user);
    t.answer = Ascii(text);
    return S_OK;
}

// Text rows carry no argument count, so each handler checks its own. E_INVALIDARG is kept for a
// missing argument, because GenericCmdString returns early on it; an element that does not fit
// must give E_FAIL.
HRESULT TextStamp(TextCommand& t) {
    LONG user = 0, handle = 0;
    if (!t.line.Int(user) || !t.line.Int(handle))
        return E_INVALIDARG;
    const CRedElement* e = t.red.FindUserElement(user, static_cast<DWORD>(handle));
    // An area polyline has the same subtype number; only a picture is a stamp.
    if (e == nullptr || e->Type != ELEMENT_PICTURE || e->SubType != PICTURE_STAMP)
        return E_FAIL;
    t.answer = e->Extra().StampText.View();
    return S_OK;
}

HRESULT TextOfElement(TextCommand& t) {
    LONG handle = 0;
    if (!t.line.Int(handle))
        return E_INVALIDARG;
    const CRedElement* e = handle == kAll ? nullptr : t.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    // An element without text is no failure: the answer stays empty with S_OK. The view is bounded
    // by the size of the element's text storage.
    if (const char16_t* text = e->GetText())
        t.answer = FixedTextView(text, e->Text.size());
    return S_OK;
}

HRESULT TextAreaOffset(TextCommand& t) {
    LONG handle = 0;
    if (!t.line.Int(handle))
        return E_INVALIDARG;
    const CRedElement* e = handle == kAll ? nullptr : t.red.FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    char text[kAnswerTextMax + 1];
    // Six decimals for each part, so 1.5 reads 1.500000. Very large values can run past the
    // buffer's 255 characters, and snprintf then cuts the text and still ends it with a NUL.
    std::snprintf(text, sizeof text, "%4.6f;%4.6f;%4.6f", e->Extra().AreaTextOffset.x,
                  e->Extra().AreaTextOffset.y, e->Extra().AreaTextOffset.z);
    t.answer = Ascii(text);
    return S_OK;
}

struct TextCommandRow {
    LONG number;
    HRESULT (*run)(TextCommand&);
};

// Searched by number, so gaps are fine. The numbers are separate from those of kCommands: 14 reads
// the custom text flag there and the element's text here.
constexpr TextCommandRow kTextCommands[] = {
    {2, TextHitTest},
    {5, TextStamp},
    {14, TextOfElement},
    {42, TextAreaOffset},
};

} // namespace

// The parameter hides the class of the same name, which is why the body writes ::CommandLine.
HRESULT CKvRed::GenericCmd(BSTR CommandLine, LONG* Result) {
    if (Result == nullptr)
        return E_INVALIDARG;
    *Result = 0;
    ::CommandLine line(BstrView(CommandLine));
    if (line.Empty())
        return E_OUTOFMEMORY;
    const LONG number = line.Number();
    // This test must come before the table is indexed.
    if (number < 1 || number > kLastCommand)
        return E_FAIL;
    const CommandRow& row = kCommands[static_cast<size_t>(number)];
    // Command 1 needs four arguments; with three left the line is refused here and the caller's
    // result stays 0.
    if (line.Remaining() < row.arguments)
        return E_FAIL;
    // Handlers write to this local, which is copied out whatever they return. They set it just on
    // success, so a failed command reads as 0.
    LONG result = 0;
    Command command{*this, line, result};
    const HRESULT hr = row.run(command);
    *Result = result;
    return hr;
}

HRESULT CKvRed::GenericCmdString(BSTR CommandLine, BSTR* Result) {
    if (Result == nullptr)
        return E_INVALIDARG;
    ::CommandLine line(BstrView(CommandLine));
    if (line.Empty())
        return E_OUTOFMEMORY;
    const LONG number = line.Number();
    std::u16string answer;
    HRESULT hr = E_FAIL;
    // A number without a row leaves hr at its starting E_FAIL and goes on to the empty answer
    // below.
    for (const TextCommandRow& row : kTextCommands)
        if (row.number == number) {
            TextCommand command{*this, line, answer};
            hr = row.run(command);
            if (hr == E_INVALIDARG)
                return hr; // an argument missing: the result stays as it was
            break;
        }
    // Text from a handler that did not succeed is dropped, so the caller never sees half an
    // answer.
    if (hr != S_OK)
        answer.clear();
    if (answer.size() > kAnswerTextMax)
        answer.resize(kAnswerTextMax);
    // Past the argument check a string is made even for a failed command, an empty one, and it is
    // the caller's to free. If making it fails, that error hides the command's own code.
    const HRESULT made = NewBstr(answer, Result);
    return FAILED(made) ? made : hr;
}
