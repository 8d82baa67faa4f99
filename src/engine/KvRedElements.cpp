// IKvRed members: element queries and edits by handle.
#include "engine/CKvRed.h"

#include "element/CRedElement.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "shared/FixedText.h"

HRESULT CKvRed::CreateElement(LONG /*lLeft*/, LONG /*lTop*/, LONG /*lRight*/, LONG /*lBottom*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementInfo(LONG /*lHandle*/, LONG* /*plType*/, LONG* /*plStyle*/,
                               LONG* /*plAlt*/, LONG* /*pbMarker*/, LONG* /*plColor*/,
                               LONG* /*plLayer*/, DOUBLE* /*pdWidth*/, LONG* /*plRotation*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SetElementInfo(LONG /*lHandle*/, LONG /*lType*/, LONG /*lStyle*/, LONG /*lAlt*/,
                               LONG /*bMarker*/, LONG /*lColor*/, LONG /*lLayer*/,
                               DOUBLE /*dWidth*/, LONG /*lRotation*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteElement(LONG /*handle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::AttachCaption(LONG /*handle*/, BSTR /*sCaption*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SetElementFont(LONG /*handle*/, BSTR /*Name*/, LONG /*Height*/, LONG /*Weight*/,
                               LONG /*Italic*/, LONG /*Underline*/, LONG /*Charset*/,
                               LONG /*Pitch*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementFont(LONG /*handle*/, BSTR* /*Name*/, LONG* /*Height*/, LONG* /*Weight*/,
                               LONG* /*Italic*/, LONG* /*Underline*/, LONG* /*Charset*/,
                               LONG* /*Pitch*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::PushByHandle(LONG /*handle*/, LONG /*Back*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SelectElement(LONG /*handle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementRect(LONG /*handle*/, LONG* /*x1*/, LONG* /*y1*/, LONG* /*x2*/,
                               LONG* /*y2*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetAuthor(LONG /*handle*/, BSTR* /*author*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementRectD(LONG /*handle*/, DOUBLE* /*x1*/, DOUBLE* /*y1*/, DOUBLE* /*x2*/,
                                DOUBLE* /*y2*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_NoOfElements(LONG /*lUserIndex*/, LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementInfoIndex(LONG /*lUser*/, LONG /*lIndex*/, LONG* /*lHandle*/,
                                    LONG* /*plType*/, LONG* /*plStyle*/, LONG* /*plAlt*/,
                                    LONG* /*pbMarker*/, LONG* /*plColor*/, LONG* /*plLayer*/,
                                    DOUBLE* /*pdWidth*/, LONG* /*plRotation*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementText(LONG /*handle*/, BSTR* /*Text*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetCreated(LONG /*handle*/, DATE* /*Time*/, BSTR* /*User*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetLastModified(LONG /*handle*/, LONG* /*Version*/, DATE* /*Time*/,
                                BSTR* /*User*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDeleted(LONG /*handle*/, DATE* /*Time*/, BSTR* /*User*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_IsDeleted(LONG /*handle*/, LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_HasHyperLink(LONG /*handle*/, LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EntityHyperLink(LONG /*handle*/, BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_EntityHyperLink(LONG /*handle*/, BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EntityHandle(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementLocation(LONG /*handle*/, BSTR* /*layout*/, BSTR* /*page*/, LONG* /*x1*/,
                                   LONG* /*y1*/, LONG* /*x2*/, LONG* /*y2*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementLocationD(LONG /*handle*/, BSTR* /*layout*/, BSTR* /*page*/,
                                    DOUBLE* /*x1*/, DOUBLE* /*y1*/, DOUBLE* /*x2*/,
                                    DOUBLE* /*y2*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementPoints(LONG /*handle*/, VARIANT* /*pPoints*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EntityName(LONG /*handle*/, BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_EntityName(LONG /*handle*/, BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::InsertPolylinePoint(LONG handle, LONG Position, LONG MouseX, LONG MouseY) {
    CRedFile* page = GetActiveFile();
    CRedElement* element = page != nullptr ? FindElement(static_cast<DWORD>(handle)) : nullptr;
    if (element == nullptr)
        return E_FAIL;
    Point3D point{double(MouseX), double(MouseY), 0.0};
    if (!page->HasDepth())
        page->DeviceToFile(point);
    // A path that could not grow keeps its points, and the caller hears of it.
    return element->InsertPolylinePoint(nullptr, Position, point) < 0 ? E_OUTOFMEMORY : S_OK;
}

HRESULT CKvRed::get_CustomData(LONG /*handle*/, BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_CustomData(LONG /*handle*/, BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_MetaData(LONG /*handle*/, BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_MetaData(LONG /*handle*/, BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::CopyElement(LONG /*handle*/, LONG* /*NewHandle*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Category(LONG /*handle*/, BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Category(LONG /*handle*/, BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementReplies(LONG /*handle*/, LONG* /*numReplies*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementReply(LONG /*handle*/, LONG /*Index*/, BSTR* /*Signature*/,
                                BSTR* /*Reply*/, DATE* /*Time*/) {
    return E_NOTIMPL;
}
