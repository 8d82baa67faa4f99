// IKvRed members: authors, layers, undo and clipboard.
#include "engine/CKvRed.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/sys/Clock.h"
#include "platform/sys/LocaleFormat.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <iterator>
#include <string>

namespace {

constexpr int kDateTextSize = 64; // 63 characters and the NUL
constexpr int kTimeTextSize = 32; // 31 characters and the NUL

// The author's UTC stamp as local date and time text: "date - time".
std::u16string StampText(const SYSTEMTIME& utc) {
    SYSTEMTIME local = utc;
    // The null zone argument stands for the machine's current time zone. If the conversion fails,
    // the stamp is shown in UTC rather than from a half-filled structure.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    // Both buffers start zeroed, so a format call that writes nothing leaves an empty part and the
    // " - " still stands between the two.
    char16_t date[kDateTextSize] = {};
    char16_t time[kTimeTextSize] = {};
    // Flags 0 with a null format string give the short date of the user's locale.
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, date, kDateTextSize);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, kTimeTextSize);
    return std::u16string(FixedTextView(date)) + u" - " + std::u16string(FixedTextView(time));
}

bool IsLayerIndex(LONG index) {
    // The upper bound is exclusive. A SHORT index widens to LONG with its sign, so -1 stays
    // negative here and is refused.
    return index >= 0 && index < EngineState::kLayerCount;
}

// ApplyNew's types 1 to 6, in order.
using ApplyOperation = void (*)(CRedFile&);
// The row position is the interface number less one, so reordering rows changes what callers get.
// A row added at the end widens the accepted range by itself, because ApplyNew takes the bound
// from the table's size.
const ApplyOperation kApplyNew[] = {
    [](CRedFile& p) { p.ApplyNewAuthor(); },   [](CRedFile& p) { p.ApplyNewColor(); },
    [](CRedFile& p) { p.ApplyNewLayer(); },    [](CRedFile& p) { p.ApplyNewLineSize(); },
    [](CRedFile& p) { p.ApplyNewTextFont(); }, [](CRedFile& p) { p.ApplyNewOtherFont(); },
};

} // namespace

HRESULT CKvRed::Undo() {
    CRedFile* page = GetActiveFile();
    // With no page or nothing armed the call still answers S_OK; get_Ok2Undo is how a caller
    // learns beforehand whether there is anything to undo.
    if (page != nullptr && page->Ok2Undo != 0) {
        page->Undo();
        // One undo per armed action, also when the author found nothing to undo.
        page->Ok2Undo = 0;
    }
    return S_OK;
}

// Each output is optional and a null pointer skips it. For an unknown author, or with no page
// open, the answer is S_OK with the outputs untouched, so a caller must set them before the call
// to notice that.
HRESULT CKvRed::GetUserInfo(SHORT Index, BSTR* Name, BSTR* Date, BSTR* File) {
    const CRedFile* page = GetActiveFile();
    const CRedUser* user = page != nullptr ? page->GetUser(Index) : nullptr;
    if (user == nullptr)
        return S_OK;
    if (Name != nullptr && FAILED(NewBstr(FixedTextView(user->m_Name), Name)))
        return E_OUTOFMEMORY;
    if (Date != nullptr && FAILED(NewBstr(StampText(user->m_TimeStamp), Date)))
        return E_OUTOFMEMORY;
    if (File != nullptr && FAILED(NewBstr(FixedTextView(user->m_SourcePath), File)))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CKvRed::DeleteUsers() {
    if (CRedFile* page = GetActiveFile())
        page->DeleteUsers();
    return S_OK;
}

HRESULT CKvRed::ApplyNew(SHORT type) {
    CRedFile* page = GetActiveFile();
    const size_t index = static_cast<size_t>(type) - 1; // type 0 and below wrap past the table
    // Type 6 gives index 5, the last row; type 7 gives 6, equals the table size and is ignored. An
    // ignored type still returns S_OK.
    if (page != nullptr && type >= 1 && index < std::size(kApplyNew))
        kApplyNew[index](*page);
    return S_OK;
}

HRESULT CKvRed::DeleteEdit() {
    if (CRedFile* page = GetActiveFile())
        page->DeleteEdit();
    return S_OK;
}

HRESULT CKvRed::PushEdit(LONG Back) {
    if (CRedFile* page = GetActiveFile())
        page->PushEdit(Back != 0);
    return S_OK;
}

HRESULT CKvRed::PasteFromClipBoard() {
    CRedFile* page = GetActiveFile();
    // No page is not an error here, while a paste that brings in nothing is: the two cases differ
    // in the returned code.
    if (page == nullptr)
        return S_OK;
    const int pasted = page->PasteFromClipBoard();
    // Runs before the paste count is looked at, so the save state is refreshed after a failed
    // paste as well.
    page->UpdateOk2Save();
    return pasted != 0 ? S_OK : E_FAIL;
}

HRESULT CKvRed::CopyRedlines() {
    if (CRedFile* page = GetActiveFile())
        page->CopyRedlines();
    return S_OK;
}

HRESULT CKvRed::CreateUser(BSTR sUserName) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    // The name is cut to the author's field; a null name is the empty one.
    const std::u16string name(BstrView(sUserName));
    // The call takes a plain pointer, so the local string supplies NUL-terminated text and keeps
    // it alive until the call returns.
    page->CreateExtraUser(name.c_str());
    return S_OK;
}

HRESULT CKvRed::SetUserDelFlag(SHORT nIndex, LONG bDel) {
    const CRedFile* page = GetActiveFile();
    // A page held as const still hands out authors that can be changed, so the flag can be written
    // through it.
    if (CRedUser* user = page != nullptr ? page->GetUser(nIndex) : nullptr)
        user->m_DeleteFlag = bDel;
    return S_OK;
}

HRESULT CKvRed::SetUserEnable(SHORT nIndex, LONG bOn) {
    const CRedFile* page = GetActiveFile();
    if (CRedUser* user = page != nullptr ? page->GetUser(nIndex) : nullptr)
        user->m_Enabled = bOn;
    return S_OK;
}

// The answer is 0 for a disabled author, an unknown index and no page alike; S_OK does not show
// that the author exists.
HRESULT CKvRed::GetUserEnable(SHORT nIndex, LONG* pbOn) {
    if (pbOn == nullptr)
        return E_POINTER;
    const CRedFile* page = GetActiveFile();
    const CRedUser* user = page != nullptr ? page->GetUser(nIndex) : nullptr;
    *pbOn = user != nullptr ? user->m_Enabled : 0;
    return S_OK;
}

// Layer switches sit in the engine's state and not in the page, so this pair works with no file
// open and one setting serves whichever file is active. A refused index leaves the output as it
// was.
HRESULT CKvRed::GetLayerEnable(SHORT nIndex, LONG* pbOn) {
    if (pbOn == nullptr)
        return E_POINTER;
    if (!IsLayerIndex(nIndex))
        return E_INVALIDARG;
    *pbOn = m_State.m_LayerEnable[nIndex];
    return S_OK;
}

HRESULT CKvRed::SetLayerEnable(SHORT nIndex, LONG bOn) {
    if (!IsLayerIndex(nIndex))
        return E_INVALIDARG;
    m_State.m_LayerEnable[nIndex] = bOn;
    return S_OK;
}

HRESULT CKvRed::get_Ok2Undo(LONG* pVal) {
    const CRedFile* page = GetActiveFile();
    return ReturnValue(pVal, page != nullptr && page->Ok2Undo != 0 ? 1 : 0);
}

HRESULT CKvRed::get_NoOfUsers(SHORT* pVal) {
    const CRedFile* page = GetActiveFile();
    return ReturnValue(pVal, page != nullptr ? page->m_UserCount : 0);
}

HRESULT CKvRed::GetMarkupLayerInfo(LONG Index, LONG* state, LONG* Color, BSTR* Name) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    // The index is checked before the page is asked. The bound is the fixed kLayerCount, not the
    // page's own m_LayerCount that put_NumLayers changes.
    const MarkupLayer* layer = IsLayerIndex(Index) ? page->GetLayer(Index) : nullptr;
    if (layer == nullptr)
        return E_INVALIDARG;
    if (state != nullptr)
        *state = layer->State;
    if (Color != nullptr)
        *Color = static_cast<LONG>(layer->Color);
    // The name comes last because it is the one output that can fail; state and colour are already
    // written by then.
    return Name != nullptr ? NewBstr(FixedTextView(layer->Name), Name) : S_OK;
}

HRESULT CKvRed::SetMarkupLayerInfo(LONG Index, LONG state, LONG Color, BSTR Name) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    MarkupLayer* layer = IsLayerIndex(Index) ? page->GetLayer(Index) : nullptr;
    if (layer == nullptr)
        return E_INVALIDARG;
    // The name is cut to its field; a null name is the empty one.
    CopyFixedText(layer->Name, BstrView(Name));
    // The colour keeps its bits through both casts: -1 is stored as 0xFFFFFFFF and
    // GetMarkupLayerInfo hands it back as -1.
    layer->Color = static_cast<uint32_t>(Color);
    // Any nonzero state is stored as 1, unlike SetLayerEnable, which keeps the number it is given.
    layer->State = state != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::get_LayerOverride(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = 0;
    const CRedFile* page = GetActiveFile();
    // The output was zeroed first, so a caller that ignores E_FAIL reads 0 and not an old value.
    if (page == nullptr)
        return E_FAIL;
    *pVal = page->m_Settings.LayerOverride() ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::put_LayerOverride(LONG newVal) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    page->m_Settings.SetLayerOverride(newVal != 0);
    return S_OK;
}

HRESULT CKvRed::get_NumLayers(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = 0;
    const CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    *pVal = page->m_LayerCount;
    return S_OK;
}

HRESULT CKvRed::put_NumLayers(LONG newVal) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    // The page's table and the markup file hold at most 1000 layer records.
    if (newVal < 0 || newVal > CRedFile::kMaxLayers)
        return E_INVALIDARG;
    // The value is a count, so 0 and kMaxLayers itself are both accepted. Just the count changes
    // here; the layer records are not cleared or filled.
    page->m_LayerCount = newVal;
    return S_OK;
}
