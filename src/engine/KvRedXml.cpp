// IKvRed members: XML transfer, export and saved views.
#include "engine/CKvRed.h"

#include "element/FixedText.h"
#include "engine/InterfaceResults.h"

HRESULT CKvRed::get_ExportTextEntities(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ExportTextEntities(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::SaveFileXML(BSTR sFileName) {
    (void)sFileName;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_XmlData(BSTR* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_XmlData(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::LoadFileXML(BSTR sFileName) {
    (void)sFileName;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ElementXML(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddElementXML(LONG UserIndex, BSTR XML, LONG* handle) {
    (void)UserIndex;
    (void)XML;
    (void)handle;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_SavedViews(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::AddSavedView(BSTR ViewName, LONG lLayout, LONG lPage, DOUBLE dScale,
                             DOUBLE dRotation, DOUBLE dFileLeft, DOUBLE dFileTop) {
    (void)ViewName;
    (void)lLayout;
    (void)lPage;
    (void)dScale;
    (void)dRotation;
    (void)dFileLeft;
    (void)dFileTop;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetSavedViewInfo(BSTR ViewName, LONG* plLayout, LONG* plPage, DOUBLE* pdScale,
                                 DOUBLE* pdRotation, DOUBLE* pdFileLeft, DOUBLE* pdFileTop,
                                 BSTR* pUserName, DATE* TimeSaved) {
    (void)ViewName;
    (void)plLayout;
    (void)plPage;
    (void)pdScale;
    (void)pdRotation;
    (void)pdFileLeft;
    (void)pdFileTop;
    (void)pUserName;
    (void)TimeSaved;
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteSavedView(BSTR ViewName) {
    (void)ViewName;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetSavedViewName(LONG lIndex, BSTR* ViewName) {
    (void)lIndex;
    (void)ViewName;
    return E_NOTIMPL;
}

HRESULT CKvRed::ExportSelectedItems(BSTR sFileName, KV_EXPORT_FORMATS enumFormat) {
    (void)sFileName;
    (void)enumFormat;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_SavedRotation(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_SavedRotation(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::Save360XML(BSTR sFileName) {
    (void)sFileName;
    return E_NOTIMPL;
}
