// IKvRed members: pages and markup files.
#include "engine/CKvRed.h"

#include "element/CRedElement.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/CComVariant.h"
#include "platform/atl/FormatW.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/VersionInfo.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <new>
#include <string>
#include <string_view>

namespace {

// Last-error codes of the page table.
constexpr INT kErrPageNotMade = 1;
constexpr INT kErrTooManyPages = 2;
constexpr INT kErrNoPage = 3;

// Pages are found by their whole drawing name, unit by unit, case counting.
bool IsPageNamed(const CRedFile* page, std::u16string_view name) {
    return page != nullptr && FixedTextView(page->m_DrawingPath) == name;
}

// A text that does not fit its field is refused rather than cut: a cut drawing name would name
// another page, a cut markup name another file.
bool FitsPath(std::u16string_view text) {
    return text.size() < CRedFile::kPathSize;
}

// The common start of the members that open a page: a new page in the next slot, active, with
// its drawing name and markup file name (empty unless given). The page is handed back in *made.
HRESULT CreatePage(EngineState& s, BSTR drawingName, BSTR markupName, CRedFile** made) {
    if (s.m_FileCount >= EngineState::kMaxFiles) {
        s.m_LastError = kErrTooManyPages;
        return E_FAIL;
    }
    if (!FitsPath(BstrView(drawingName)) || !FitsPath(BstrView(markupName)))
        return E_INVALIDARG;
    OwnedPage page;
    try {
        page = AdoptPage(new CRedFile(&s));
    } catch (const std::bad_alloc&) {
        s.m_LastError = kErrPageNotMade;
        return E_FAIL;
    }
    CopyFixedText(page->m_DrawingPath, BstrView(drawingName));
    CopyFixedText(page->m_MarkupPath, BstrView(markupName));
    if (made != nullptr)
        *made = page.get();
    s.m_Files[s.m_FileCount] = std::move(page);
    s.m_ActiveFile = s.m_FileCount;
    ++s.m_FileCount;
    return S_OK;
}

// Deletes the page in a slot; the pages behind it move down. The active page stays the same
// page while it stays open; when it is the one closed, the page in front of it becomes active.
void RemovePage(EngineState& s, int index) {
    if (index < 0 || index >= s.m_FileCount)
        return;
    s.m_Files[index].reset();
    for (int i = index; i + 1 < s.m_FileCount; ++i)
        s.m_Files[i] = std::move(s.m_Files[i + 1]);
    --s.m_FileCount;
    if (s.m_ActiveFile >= index && s.m_ActiveFile > 0)
        --s.m_ActiveFile;
    if (s.m_ActiveFile >= s.m_FileCount)
        s.m_ActiveFile = s.m_FileCount > 0 ? s.m_FileCount - 1 : 0;
}

// Makes a page active and selects its bitmap; the selection state belongs to the page left.
void ActivatePage(CKvRed& red, int index) {
    EngineState& s = red.State();
    if (index != s.m_ActiveFile)
        s.m_ElementSelected = 0;
    red.SelectFileDib(index);
    s.m_ActiveFile = index;
}

// Shared-surface mode: one screen-sized 32-bit bottom-up bitmap, made on first use, held by the
// memory device context for every page.
void SelectSharedSurface(EngineState& s) {
    if (s.m_hSharedDib == nullptr) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = s.m_ScreenWidth;
        info.bmiHeader.biHeight = s.m_ScreenHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        void* bits = nullptr;
        s.m_hSharedDib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (screen != nullptr)
            ReleaseDC(nullptr, screen);
    }
    if (s.m_hSharedDib == nullptr || s.m_hMemDC == nullptr)
        return;
    const HGDIOBJ replaced = SelectObject(s.m_hMemDC, s.m_hSharedDib);
    if (s.m_hOrgBitmap == nullptr && replaced != nullptr && replaced != s.m_hSharedDib)
        s.m_hOrgBitmap = static_cast<HBITMAP>(replaced);
}

// The page holds the container's IPageContainer interface, or none when it does not answer it.
void BindContainer(CRedFile& page, IDispatch* container) {
    IPageContainer* pageContainer = nullptr;
    if (container != nullptr && FAILED(container->QueryInterface(
                                    IID_IPageContainer, reinterpret_cast<void**>(&pageContainer))))
        pageContainer = nullptr;
    if (pageContainer == static_cast<IPageContainer*>(page.m_pContainer)) {
        if (pageContainer != nullptr)
            pageContainer->Release();
        return;
    }
    page.m_pContainer.Release();
    if (pageContainer != nullptr)
        page.m_pContainer.Attach(pageContainer);
}

// The object the container or document relates to, or none; the caller takes its reference.
template <class From> IUnknown* Related(From* from) {
    IUnknown* object = nullptr;
    if (from == nullptr || FAILED(from->GetRelatedObject(0, 0, 0, &object)))
        return nullptr;
    return object;
}

template <class T> CComPtr<T> Query(IUnknown* object, const IID& iid) {
    CComPtr<T> result;
    if (object != nullptr) {
        T* p = nullptr;
        if (SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p != nullptr)
            result.Attach(p);
        object->Release();
    }
    return result;
}

// "FilterName" and "DocType" of the host's document; each stays as it was when the document or
// its properties cannot be reached or the value is not of its type.
void ReadDocumentProperties(CRedFile& page) {
    CComPtr<IPageDocument> document = Query<IPageDocument>(
        Related(static_cast<IPageContainer*>(page.m_pContainer)), IID_IPageDocument);
    CComPtr<IPageProperties> properties =
        Query<IPageProperties>(Related(static_cast<IPageDocument*>(document)), IID_IPageProperties);
    if (!properties)
        return;
    CComVariant filter;
    CComBSTR filterName(u"FilterName");
    if (properties->GetProperty(filterName, 0, &filter) == S_OK && filter.vt == VT_BSTR)
        CopyFixedText(page.m_FilterName, BstrView(filter.bstrVal));
    CComVariant docType;
    CComBSTR docTypeName(u"DocType");
    if (properties->GetProperty(docTypeName, 0, &docType) == S_OK && docType.vt == VT_I4)
        page.m_DocType = docType.lVal;
}

} // namespace

HRESULT CKvRed::OpenFile(BSTR FileName) {
    m_State.m_LastError = 0;
    return CreatePage(m_State, FileName, nullptr, nullptr);
}

HRESULT CKvRed::CloseFile(BSTR FileName) {
    EngineState& s = m_State;
    s.m_LastError = 0;
    s.m_ElementSelected = 0;
    const std::u16string_view name = BstrView(FileName);
    for (int i = 0; i < s.m_FileCount;) {
        if (IsPageNamed(s.m_Files[i].get(), name))
            RemovePage(s, i); // the next page has moved into slot i
        else
            ++i;
    }
    return S_OK;
}

HRESULT CKvRed::OpenPage(BSTR FileName, BSTR LayoutName, IDispatch* pIContainer) {
    EngineState& s = m_State;
    s.m_LastError = 0;
    const std::u16string_view name = BstrView(FileName);
    for (int i = 0; i < s.m_FileCount; ++i) {
        CRedFile* page = s.m_Files[i].get();
        if (!IsPageNamed(page, name))
            continue;
        ActivatePage(*this, i);
        CopyFixedText(page->m_LayoutName, BstrView(LayoutName));
        BindContainer(*page, pIContainer);
        ReadDocumentProperties(*page);
        page->LoadPage();
    }
    return s.m_LastError != 0 ? E_FAIL : S_OK;
}

namespace {

// A page save under another markup file name; a save that fails answers E_FAIL, whatever the
// reason, and leaves the page with the name it had.
HRESULT SaveUnderName(EngineState& state, CRedFile& page, std::u16string_view name) {
    const std::u16string before(FixedTextView(page.m_MarkupPath));
    CopyFixedText(page.m_MarkupPath, name);
    if (page.SavePage() && state.m_LastError == 0)
        return S_OK;
    CopyFixedText(page.m_MarkupPath, before);
    if (state.m_LastError == 0)
        state.m_LastError = 4; // write failed
    return E_FAIL;
}

} // namespace

HRESULT CKvRed::SaveFile() {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    // The naming and location settings choose the file.
    return page != nullptr ? SaveUnderName(m_State, *page, u"") : S_OK;
}

HRESULT CKvRed::RefreshFile() {
    m_State.m_LastError = 0;
    if (CRedFile* page = GetActiveFile())
        page->RefreshFile();
    return m_State.m_LastError != 0 ? E_FAIL : S_OK;
}

HRESULT CKvRed::ExportFile(IDispatch* pIVBlock) {
    m_State.m_LastError = 0;
    if (CRedFile* page = GetActiveFile())
        page->ExportFile(pIVBlock);
    return m_State.m_LastError != 0 ? E_FAIL : S_OK;
}

HRESULT CKvRed::SetActiveFile(BSTR FileName) {
    EngineState& s = m_State;
    s.m_LastError = 0;
    if (s.m_SharedSurface) {
        SelectSharedSurface(s);
        s.m_LastError = kErrNoPage;
        return E_FAIL;
    }
    const std::u16string_view name = BstrView(FileName);
    for (int i = 0; i < s.m_FileCount; ++i) {
        if (IsPageNamed(s.m_Files[i].get(), name)) {
            ActivatePage(*this, i);
            return S_OK;
        }
    }
    s.m_LastError = kErrNoPage;
    return E_FAIL;
}

HRESULT CKvRed::Abort() {
    if (CRedFile* page = GetActiveFile())
        page->Abort();
    return S_OK;
}

HRESULT CKvRed::OpenFileAs(BSTR sFileName, BSTR sRedName) {
    m_State.m_LastError = 0;
    return CreatePage(m_State, sFileName, sRedName, nullptr);
}

HRESULT CKvRed::SaveFileAs(BSTR sRedName) {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    if (!FitsPath(BstrView(sRedName)))
        return E_INVALIDARG;
    return SaveUnderName(m_State, *page, BstrView(sRedName));
}

HRESULT CKvRed::GetRedlineVersion(BSTR* sVersion) {
    if (!sVersion)
        return E_POINTER;
    const ModuleVersion v = GetModuleVersion();
    const std::u16string text = FormatW(u"%u.%u.%u.%u", v.major, v.minor, v.build, v.revision);
    NewBstr(text, sVersion);
    return S_OK;
}

HRESULT CKvRed::get_Ok2Save(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    const CRedFile* page = GetActiveFile();
    *pVal = page != nullptr && page->Ok2Save != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::put_Signature(BSTR newVal) {
    CopyFixedText(m_State.m_Signature, newVal);
    return S_OK;
}

HRESULT CKvRed::put_FileType(SHORT newVal) {
    m_State.m_FileType = newVal;
    return S_OK;
}

HRESULT CKvRed::put_FolderType(SHORT newVal) {
    m_State.m_FolderType = newVal;
    return S_OK;
}

HRESULT CKvRed::put_FileExtension(BSTR newVal) {
    CopyFixedText(m_State.m_FileExtension, newVal);
    return S_OK;
}

HRESULT CKvRed::put_FolderPath(BSTR newVal) {
    CopyFixedText(m_State.m_FolderPath, newVal);
    return S_OK;
}

HRESULT CKvRed::put_RedEnable(LONG newVal) {
    m_State.m_MouseDisabled = newVal == 0 ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::put_EditOldRedlines(LONG newVal) {
    m_State.m_EditOldRedlines = newVal;
    return S_OK;
}

HRESULT CKvRed::get_RedlinesChanged(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    const CRedFile* page = GetActiveFile();
    *pVal = page != nullptr ? static_cast<LONG>(page->RedlinesChanged) : 0;
    return S_OK;
}

HRESULT CKvRed::get_StatusText(BSTR* pVal) {
    return NewBstr(FixedTextView(m_State.m_StatusText), pVal);
}

HRESULT CKvRed::get_LastError(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    *pVal = m_State.m_LastError;
    return S_OK;
}

HRESULT CKvRed::OpenFileList(BSTR sFileName, BSTR sRedLineList) {
    m_State.m_LastError = 0;
    CRedFile* page = nullptr;
    const HRESULT hr = CreatePage(m_State, sFileName, nullptr, &page);
    if (FAILED(hr))
        return hr;
    try {
        page->m_pFileList =
            std::make_unique<std::u16string>(std::u16string(BstrView(sRedLineList)) + u";");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY; // the page stays open and active, without a list
    }
    return S_OK;
}

HRESULT CKvRed::SaveCurrentUser(BSTR sFileName) {
    m_State.m_LastError = 0;
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    if (!page->SaveCurrentUser(std::u16string(BstrView(sFileName)).c_str()) &&
        m_State.m_LastError == 0)
        m_State.m_LastError = 4; // a failed save is never an answer of success
    return m_State.m_LastError != 0 ? E_FAIL : S_OK;
}

HRESULT CKvRed::get_AdministratorMode(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    *pVal = m_State.m_AdministratorMode ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::put_AdministratorMode(LONG newVal) {
    m_State.m_AdministratorMode = newVal != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::SetMarkupStream(VARIANT Stream, BSTR StreamName) {
    EngineState& s = m_State;
    s.m_LastError = 0;
    CRedFile* page = nullptr;
    const HRESULT hr = CreatePage(m_State, StreamName, nullptr, &page);
    if (FAILED(hr))
        return hr == E_FAIL && s.m_LastError == kErrPageNotMade ? E_OUTOFMEMORY : hr;
    IUnknown* source = nullptr;
    if (Stream.vt == VT_UNKNOWN)
        source = Stream.punkVal;
    else if (Stream.vt == VT_DISPATCH)
        source = Stream.pdispVal;
    IStream* stream = nullptr;
    if (source == nullptr ||
        FAILED(source->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))) ||
        stream == nullptr) {
        RemovePage(s, s.m_FileCount - 1);
        return E_FAIL;
    }
    page->m_pStream.Attach(stream);
    CopyFixedText(page->m_StreamName, BstrView(StreamName));
    return S_OK;
}

HRESULT CKvRed::ImportFile(BSTR FileName) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr || page->GetCurrentUser() == nullptr)
        return E_FAIL;
    const std::u16string path(BstrView(FileName));
    return page->ImportFile(path.c_str()) != 0 ? S_OK : E_FAIL;
}

HRESULT CKvRed::get_IsConsolidated(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    *pVal = 0;
    const EngineState& s = m_State;
    const CRedFile* page = s.m_ActiveFile >= 0 && s.m_ActiveFile < EngineState::kMaxFiles
                               ? s.m_Files[s.m_ActiveFile].get()
                               : nullptr;
    if (page == nullptr)
        return S_FALSE;
    *pVal = page->m_IsConsolidated != 0 ? 1 : 0;
    return S_OK;
}
