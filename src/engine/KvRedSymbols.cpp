// IKvRed members: symbols, stamps, pictures and texts.
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The kinds of picture handle AddPicture64 takes.
constexpr LONG kPictureDib = CRedElement::kPictureKindDib;
constexpr LONG kPictureMetafile = CRedElement::kPictureKindMetafile;

// A BSTR as the text the author copies up to its NUL; a null BSTR is the empty text.
const char16_t* Text(BSTR text) {
    // The replacement is a string literal, so the result must only be read and never freed as a
    // BSTR.
    return text != nullptr ? text : u"";
}

HENHMETAFILE MetafileOf(LONG handle) {
    // Going through ULONG stops sign extension in a 64-bit build: a handle passed as 0x80000001
    // becomes 0x0000000080000001, not 0xFFFFFFFF80000001.
    return reinterpret_cast<HENHMETAFILE>(static_cast<uintptr_t>(static_cast<ULONG>(handle)));
}

// The end of every placing member: a made element marks the page as worth saving. Nothing made
// answers E_FAIL and leaves the caller's handle alone.
HRESULT Placed(CRedFile* page, int made) {
    // The page is touched only past this test. Callers have already found a current user before
    // they place anything, and page must not be null once something was made.
    if (made == 0)
        return E_FAIL;
    page->Ok2Save = 1;
    return S_OK;
}

bool IsSymbol(const CRedElement& e) {
    // Both fields must match: a picture element of another subtype is no symbol, and the name
    // getters answer S_FALSE for it.
    return e.Type == ELEMENT_PICTURE && e.SubType == PICTURE_SYMBOL;
}

// Each out BSTR the host gave receives a new copy; on a failure the ones made are freed again.
HRESULT NamesOut(std::initializer_list<std::pair<std::u16string_view, BSTR*>> names) {
    // All pointers are checked before the first allocation, so one null pointer means E_POINTER
    // with nothing allocated and no out parameter written.
    for (const auto& [text, out] : names)
        if (out == nullptr)
            return E_POINTER;
    // Copies are collected here first and handed out only once all exist. If the third of three
    // fails, the first two are freed and the caller's variables keep their old values.
    std::vector<BSTR> made;
    for (const auto& [text, out] : names) {
        BSTR b = nullptr;
        if (NewBstr(text, &b) != S_OK) {
            for (BSTR m : made)
                SysFreeString(m);
            return E_OUTOFMEMORY;
        }
        made.push_back(b);
    }
    // Both loops walk the list in the same order, so made[i] is the copy for the i-th pair. From
    // here the caller owns the strings.
    size_t i = 0;
    for (const auto& [text, out] : names)
        *out = made[i++];
    return S_OK;
}

} // namespace

HRESULT CKvRed::AddSymbol(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR bstrSymbolName,
                          BSTR bstrLibrary, BSTR bstrID, LONG* pHandle) {
    // The null hyperlink and description become empty texts in AddSymbolEx.
    return AddSymbolEx(x, y, maxsize, hSymbol, bstrSymbolName, bstrLibrary, bstrID, nullptr,
                       nullptr, pHandle);
}

HRESULT CKvRed::AddSymbolEx(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR pszSymbolName,
                            BSTR pszLibraryName, BSTR pszID, BSTR pszHyperlink, BSTR pszDescription,
                            LONG* pHandle) {
    // Arguments are judged before the user is looked up, so a zero handle answers E_INVALIDARG
    // even when there is no current user.
    if (hSymbol == 0 || pHandle == nullptr)
        return E_INVALIDARG;
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    // The user object makes the element and its result goes straight to Placed, which sets Ok2Save
    // on the active page only if that result is nonzero.
    return Placed(GetActiveFile(),
                  user->AddSymbolEx(x, y, maxsize, MetafileOf(hSymbol), Text(pszSymbolName),
                                    Text(pszLibraryName), Text(pszID), Text(pszHyperlink),
                                    Text(pszDescription), pHandle));
}

HRESULT CKvRed::AddStamp(LONG x, LONG y, LONG maxsize, LONG hStamp, BSTR bstrText, LONG* pHandle) {
    if (hStamp == 0 || pHandle == nullptr)
        return E_INVALIDARG;
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    return Placed(GetActiveFile(),
                  user->AddStamp(x, y, maxsize, MetafileOf(hStamp), Text(bstrText), pHandle));
}

HRESULT CKvRed::AddStampEx(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hStamp, BSTR bstrText,
                           LONG* pHandle) {
    if (hStamp == 0 || pHandle == nullptr)
        return E_INVALIDARG;
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    // Unlike AddStamp, which takes one point and a maxsize in whole numbers, this passes two
    // coordinate pairs on as doubles, so fractions are kept.
    return Placed(GetActiveFile(),
                  user->AddStampEx(x1, y1, x2, y2, MetafileOf(hStamp), Text(bstrText), pHandle));
}

HRESULT CKvRed::AddPicture(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hData, LONG lType,
                           LONG* pHandle) {
    // The handle is an unsigned 32-bit number: widened without sign.
    return AddPicture64(x1, y1, x2, y2, static_cast<LONGLONG>(static_cast<ULONG>(hData)), lType,
                        pHandle);
}

HRESULT CKvRed::AddPicture64(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONGLONG hData, LONG lType,
                             LONG* pHandle) {
    // AddPicture ends up here as well, so its zero handle and null pHandle are refused by this
    // same test.
    if (hData == 0 || pHandle == nullptr)
        return E_INVALIDARG;
    // Any other kind would read no picture and make an empty element.
    if (lType != kPictureDib && lType != kPictureMetafile)
        return E_INVALIDARG;
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    // The value passes through uintptr_t, so a 64-bit build keeps the whole handle, while a 32-bit
    // build keeps its low 32 bits.
    const HANDLE data = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(hData));
    return Placed(GetActiveFile(), user->AddPicture64(x1, y1, x2, y2, data, lType, pHandle));
}

HRESULT CKvRed::AddText(DOUBLE x, DOUBLE y, DOUBLE h, BSTR Text, LONG crText, LONG Style,
                        LONG* pHandle) {
    // Inside this member the parameter Text hides the helper of the same name, so the BSTR is
    // passed on as it came, null included.
    if (pHandle == nullptr)
        return E_INVALIDARG;
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    // A null text makes no element (the author refuses it): E_FAIL.
    return Placed(GetActiveFile(),
                  user->AddText(x, y, h, Text, static_cast<COLORREF>(crText), Style, pHandle));
}

HRESULT CKvRed::get_SymbolName(LONG handle, BSTR* pVal) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    // S_FALSE counts as success for the SUCCEEDED macro, yet *pVal has not been written; a caller
    // must compare with S_OK before using the string.
    if (!IsSymbol(*e))
        return S_FALSE;
    // A null pVal is noticed only here, so an unknown handle or a non-symbol is reported ahead of
    // E_POINTER.
    return NamesOut({{e->Extra().SymbolName.View(), pVal}});
}

HRESULT CKvRed::GetSymbolInfo(LONG handle, BSTR* SymbolName, BSTR* LibraryName, BSTR* SymbolID) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    if (!IsSymbol(*e))
        return S_FALSE;
    // All three out pointers are required: a caller wanting only the library name must still
    // supply the other two and free what they receive.
    return NamesOut({{e->Extra().SymbolName.View(), SymbolName},
                     {e->Extra().LibraryName.View(), LibraryName},
                     {e->Extra().SymbolID.View(), SymbolID}});
}

HRESULT CKvRed::GetSymbolInfoEx(LONG handle, BSTR* bstrSymbolName, BSTR* bstrLibraryName,
                                BSTR* bstrSymbolID, BSTR* bstrHyperLink, BSTR* bstrDescription) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    if (!IsSymbol(*e))
        return S_FALSE;
    // All or nothing across five strings: one null pointer or one failed copy leaves all five out
    // parameters unwritten. Each text must stay paired with its own pointer, since NamesOut
    // matches them by position alone.
    return NamesOut({{e->Extra().SymbolName.View(), bstrSymbolName},
                     {e->Extra().LibraryName.View(), bstrLibraryName},
                     {e->Extra().SymbolID.View(), bstrSymbolID},
                     {e->Extra().SymbolLink.View(), bstrHyperLink},
                     {e->Extra().SymbolDescription.View(), bstrDescription}});
}
