// IKvRed members: pages and markup files.
#include "engine/CKvRed.h"

#include "element/FixedText.h"
#include "engine/InterfaceResults.h"
#include "platform/atl/FormatW.h"
#include "platform/sys/VersionInfo.h"

HRESULT CKvRed::OpenFile(BSTR FileName) {
    (void)FileName;
    return E_NOTIMPL;
}

HRESULT CKvRed::CloseFile(BSTR FileName) {
    (void)FileName;
    return E_NOTIMPL;
}

HRESULT CKvRed::OpenPage(BSTR FileName, BSTR LayoutName, IDispatch* pIContainer) {
    (void)FileName;
    (void)LayoutName;
    (void)pIContainer;
    return E_NOTIMPL;
}

HRESULT CKvRed::SaveFile() {
    return E_NOTIMPL;
}

HRESULT CKvRed::RefreshFile() {
    return E_NOTIMPL;
}

HRESULT CKvRed::ExportFile(IDispatch* pIVBlock) {
    (void)pIVBlock;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetActiveFile(BSTR FileName) {
    (void)FileName;
    return E_NOTIMPL;
}

HRESULT CKvRed::Abort() {
    return E_NOTIMPL;
}

HRESULT CKvRed::OpenFileAs(BSTR sFileName, BSTR sRedName) {
    (void)sFileName;
    (void)sRedName;
    return E_NOTIMPL;
}

HRESULT CKvRed::SaveFileAs(BSTR sRedName) {
    (void)sRedName;
    return E_NOTIMPL;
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
    (void)pVal;
    return E_NOTIMPL;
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
    (void)pVal;
    return E_NOTIMPL;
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
    (void)sFileName;
    (void)sRedLineList;
    return E_NOTIMPL;
}

HRESULT CKvRed::SaveCurrentUser(BSTR sFileName) {
    (void)sFileName;
    return E_NOTIMPL;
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
    (void)Stream;
    (void)StreamName;
    return E_NOTIMPL;
}

HRESULT CKvRed::ImportFile(BSTR FileName) {
    (void)FileName;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_IsConsolidated(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}
