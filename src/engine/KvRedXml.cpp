// IKvRed members: XML transfer, export and saved views.
#include "engine/CKvRed.h"

#include <string>
#include <string_view>

#include "element/CRedDateTime.h"
#include "element/CRedElement.h"
#include "engine/InterfaceResults.h"
#include "engine/KvRedEvents.h"
#include "io/CStringWrite.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"
#include "xml/XmlNode.h"
#include "xml/XmlTagWriters.h"

namespace {

// COM hosts pass a null BSTR for an empty string, so this gives the page methods below a readable
// pointer either way. The result borrows the host's text: it is valid only while that BSTR lives,
// and no length goes with it, so a name ends at its first zero character.
const char16_t* NameOf(BSTR text) {
    return text != nullptr ? text : u"";
}

// Parses a host's text into root with the engine's parse settings; false when it holds no
// well-formed element.
bool ParseHostText(BSTR text, XmlNode& root) {
    const std::u16string_view view = BstrView(text);
    // The options object is not local to this call, so an error recorded by an earlier parse is
    // cleared before the new one starts.
    XmlDefaultParseOptions.ClearError();
    // Load gets the length separately. For a text without data it receives an empty literal and
    // the view's size rather than a null pointer.
    return root.Load(view.data() != nullptr ? view.data() : u"", view.size(),
                     XmlDefaultParseOptions) != nullptr;
}

// The author an element is added to: -1 the current author, else an index of the page's table.
HRESULT AuthorFor(CRedFile& page, LONG index, CRedUser** user) {
    *user = index == -1 ? page.GetCurrentUser() : page.GetUser(index);
    // One null test serves both lookups, and the index then picks the code: a page without a
    // current author is a failure of state, while an index that finds no author is a bad argument
    // from the host.
    if (*user != nullptr)
        return S_OK;
    return index == -1 ? E_FAIL : E_INVALIDARG;
}

} // namespace

// The setting lives in the engine's own state, so it can be read and written with no active page.
HRESULT CKvRed::get_ExportTextEntities(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = m_State.m_ExportTextEntities;
    return S_OK;
}

HRESULT CKvRed::put_ExportTextEntities(LONG newVal) {
    m_State.m_ExportTextEntities = newVal;
    return S_OK;
}

HRESULT CKvRed::SaveFileXML(BSTR sFileName) {
    // The error is cleared first because the test after the save must see only what this save
    // recorded.
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    // With no page there is nothing to save, which counts as success here; LoadFileXML fails in
    // the same case.
    if (page == nullptr)
        return S_OK;
    const int written = page->SaveFileXML(NameOf(sFileName));
    // A save can return nonzero and still have recorded an error on the way, so both signs must be
    // good for S_OK.
    return !written || m_State.m_LastError != 0 ? E_FAIL : S_OK;
}

HRESULT CKvRed::get_XmlData(BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    m_State.m_LastError = 0;
    // The writer is given the same m_State whose m_LastError is tested below, which is why the
    // field is reset before any output. On S_FALSE *pVal is left as it was; since S_FALSE passes
    // SUCCEEDED, a host has to compare with S_OK before it uses the text.
    CStringWrite out(&m_State);
    page->WriteMarkupXml(&out, 0);
    // A text with a gap must not pass for the page.
    if (m_State.m_LastError != 0)
        return S_FALSE;
    return NewBstr(out.m_Text.view(), pVal);
}

HRESULT CKvRed::put_XmlData(BSTR newVal) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    // The text is parsed completely into a separate tree before ReadMarkupXml touches the page.
    XmlNode root;
    if (!ParseHostText(newVal, root))
        return E_FAIL; // not markup: the page stays as it was
    return page->ReadMarkupXml(&root) ? S_OK : E_FAIL;
}

HRESULT CKvRed::LoadFileXML(BSTR sFileName) {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    return page->LoadFileXML(NameOf(sFileName));
}

HRESULT CKvRed::get_ElementXML(LONG handle, BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    // Handles are unsigned inside the engine but travel as LONG, so a large one arrives negative:
    // -2 becomes 0xFFFFFFFE again here.
    CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return E_FAIL;
    m_State.m_LastError = 0;
    CStringWrite out(&m_State);
    // The element's own XML is framed by hand with a declaration and one root element, so that the
    // result is a complete document. A single test of m_LastError afterwards covers all three
    // writes.
    WriteUtf8(&out, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellMarkup>\r\n");
    element->SaveXML(&out);
    WriteUtf8(&out, u"</VantrellMarkup>\r\n");
    if (m_State.m_LastError != 0)
        return E_FAIL;
    return NewBstr(out.m_Text.view(), pVal);
}

HRESULT CKvRed::AddElementXML(LONG UserIndex, BSTR XML, LONG* handle) {
    if (handle == nullptr)
        return E_POINTER;
    // The text is parsed before the page and the author are looked up. E_INVALIDARG for a bad
    // UserIndex therefore tells the host that its text was well formed and a page was active.
    XmlNode root;
    if (!ParseHostText(XML, root))
        return E_FAIL;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    CRedUser* user = nullptr;
    if (const HRESULT hr = AuthorFor(*page, UserIndex, &user); hr != S_OK)
        return hr;
    // Checked before anything is made, so that a fragment without a record leaves no element.
    const XmlNode* record = root.GetChild(u"Entity");
    if (record == nullptr)
        return E_FAIL;
    CRedElement* element = nullptr;
    if (!user->NewElement(&element) || element == nullptr)
        return E_OUTOFMEMORY;
    *handle = static_cast<LONG>(element->Handle);
    element->LoadXML(record);
    element->UpdateMeasureText();
    // The page's current layout and page names are copied after LoadXML, so they win over any the
    // record brought and the element belongs to the view now active.
    CopyFixedText(element->Layout, page->m_LayoutName);
    CopyFixedText(element->View, page->m_PageName);
    // The event goes out once the element is loaded, measured and placed, so a handler that looks
    // it up finds it finished. The handle is read again afterwards for the host.
    if (element->Handle != 0) {
        Events().NewElement(element->Handle);
        *handle = static_cast<LONG>(element->Handle);
    }
    // Reached only when an element was really added; the early returns above leave the page's
    // changed mark alone.
    page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT CKvRed::get_SavedViews(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    // No active page is reported as zero views, not as an error.
    const CRedFile* page = GetActiveFile();
    *pVal = page != nullptr ? page->GetSavedViewCount() : 0;
    return S_OK;
}

HRESULT CKvRed::AddSavedView(BSTR ViewName, LONG lLayout, LONG lPage, DOUBLE dScale,
                             DOUBLE dRotation, DOUBLE dFileLeft, DOUBLE dFileTop) {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    return page->AddSavedView(NameOf(ViewName), lLayout, lPage, dScale, dRotation, dFileLeft,
                              dFileTop);
}

HRESULT CKvRed::GetSavedViewInfo(BSTR ViewName, LONG* plLayout, LONG* plPage, DOUBLE* pdScale,
                                 DOUBLE* pdRotation, DOUBLE* pdFileLeft, DOUBLE* pdFileTop,
                                 BSTR* pUserName, DATE* TimeSaved) {
    m_State.m_LastError = 0;
    const CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    // The page fills locals of its own types, which are converted for the host only after success.
    // Each out pointer may therefore be null, and a failed lookup leaves them all untouched.
    INT layout = 0, pageIndex = 0;
    double scale = 0.0, rotation = 0.0, left = 0.0, top = 0.0;
    std::u16string user;
    SYSTEMTIME saved = {};
    const HRESULT hr = page->GetSavedViewInfo(NameOf(ViewName), &layout, &pageIndex, &scale,
                                              &rotation, &left, &top, &user, &saved);
    if (hr != S_OK)
        return hr; // nothing is written for a view that is not there
    const auto put = [](auto* out, auto value) {
        if (out != nullptr)
            *out = value;
    };
    put(plLayout, layout);
    put(plPage, pageIndex);
    put(pdScale, scale);
    put(pdRotation, rotation);
    put(pdFileLeft, left);
    put(pdFileTop, top);
    // An automation DATE counts days from 30 December 1899 with the time as a fraction: 2.25 is 1
    // January 1900, 06:00.
    put(TimeSaved, CRedDateTime(saved).m_dt);
    // The user name comes last because it is the one output that needs an allocation; if that
    // fails, the other values have already been written.
    return pUserName != nullptr ? NewBstr(user, pUserName) : S_OK;
}

HRESULT CKvRed::DeleteSavedView(BSTR ViewName) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    return page->DeleteSavedView(NameOf(ViewName));
}

HRESULT CKvRed::GetSavedViewName(LONG lIndex, BSTR* ViewName) {
    const CRedFile* page = GetActiveFile();
    // Without a page the call succeeds and does not write *ViewName, so a host should set it
    // beforehand. This test precedes the pointer check, so even a null ViewName gives S_OK then.
    if (page == nullptr)
        return S_OK;
    if (ViewName == nullptr)
        return E_POINTER;
    std::u16string name;
    const HRESULT hr = page->GetSavedViewName(lIndex, &name);
    return hr != S_OK ? hr : NewBstr(name, ViewName);
}

HRESULT CKvRed::ExportSelectedItems(BSTR sFileName, KV_EXPORT_FORMATS enumFormat) {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return E_FAIL;
    switch (enumFormat) {
    case KV_FORMAT_XML:
        // 0 also when a write or the upload failed, not only when the target did not open.
        return page->ExportSelectedXml(NameOf(sFileName)) ? S_OK : E_FAIL;
    case KV_FORMAT_XCM:
        // 0 when the current author has no elements, the target did not open or a write failed.
        return page->ExportSelectedBinary(NameOf(sFileName)) ? S_OK : E_FAIL;
    default:
        return E_FAIL;
    }
}

HRESULT CKvRed::get_SavedRotation(LONG* pVal) {
    const CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = page->m_Settings.SavedRotation;
    return S_OK;
}

HRESULT CKvRed::put_SavedRotation(LONG newVal) {
    CRedFile* page = GetActiveFile();
    // Without a page the value is dropped and the call still succeeds, in line with the getter
    // above.
    if (page != nullptr)
        page->m_Settings.SavedRotation = newVal;
    return S_OK;
}

HRESULT CKvRed::Save360XML(BSTR sFileName) {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    const int written = page->Save360XML(NameOf(sFileName));
    // Judged as in SaveFileXML: a zero result or an error recorded during the save fails the call.
    return !written || m_State.m_LastError != 0 ? E_FAIL : S_OK;
}
