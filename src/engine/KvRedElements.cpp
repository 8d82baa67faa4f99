// IKvRed members: element queries and edits by handle.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::CreateElement(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom) {
    (void)lLeft;
    (void)lTop;
    (void)lRight;
    (void)lBottom;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementInfo(LONG lHandle, LONG* plType, LONG* plStyle, LONG* plAlt,
                               LONG* pbMarker, LONG* plColor, LONG* plLayer, DOUBLE* pdWidth,
                               LONG* plRotation) {
    (void)lHandle;
    (void)plType;
    (void)plStyle;
    (void)plAlt;
    (void)pbMarker;
    (void)plColor;
    (void)plLayer;
    (void)pdWidth;
    (void)plRotation;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetElementInfo(LONG lHandle, LONG lType, LONG lStyle, LONG lAlt, LONG bMarker,
                               LONG lColor, LONG lLayer, DOUBLE dWidth, LONG lRotation) {
    (void)lHandle;
    (void)lType;
    (void)lStyle;
    (void)lAlt;
    (void)bMarker;
    (void)lColor;
    (void)lLayer;
    (void)dWidth;
    (void)lRotation;
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteElement(LONG handle) {
    (void)handle;
    return E_NOTIMPL;
}

HRESULT CKvRed::AttachCaption(LONG handle, BSTR sCaption) {
    (void)handle;
    (void)sCaption;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetElementFont(LONG handle, BSTR Name, LONG Height, LONG Weight, LONG Italic,
                               LONG Underline, LONG Charset, LONG Pitch) {
    (void)handle;
    (void)Name;
    (void)Height;
    (void)Weight;
    (void)Italic;
    (void)Underline;
    (void)Charset;
    (void)Pitch;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementFont(LONG handle, BSTR* Name, LONG* Height, LONG* Weight, LONG* Italic,
                               LONG* Underline, LONG* Charset, LONG* Pitch) {
    (void)handle;
    (void)Name;
    (void)Height;
    (void)Weight;
    (void)Italic;
    (void)Underline;
    (void)Charset;
    (void)Pitch;
    return E_NOTIMPL;
}

HRESULT CKvRed::PushByHandle(LONG handle, LONG Back) {
    (void)handle;
    (void)Back;
    return E_NOTIMPL;
}

HRESULT CKvRed::SelectElement(LONG handle) {
    (void)handle;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementRect(LONG handle, LONG* x1, LONG* y1, LONG* x2, LONG* y2) {
    (void)handle;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetAuthor(LONG handle, BSTR* author) {
    (void)handle;
    (void)author;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementRectD(LONG handle, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2, DOUBLE* y2) {
    (void)handle;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_NoOfElements(LONG lUserIndex, LONG* pVal) {
    (void)lUserIndex;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementInfoIndex(LONG lUser, LONG lIndex, LONG* lHandle, LONG* plType,
                                    LONG* plStyle, LONG* plAlt, LONG* pbMarker, LONG* plColor,
                                    LONG* plLayer, DOUBLE* pdWidth, LONG* plRotation) {
    (void)lUser;
    (void)lIndex;
    (void)lHandle;
    (void)plType;
    (void)plStyle;
    (void)plAlt;
    (void)pbMarker;
    (void)plColor;
    (void)plLayer;
    (void)pdWidth;
    (void)plRotation;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementText(LONG handle, BSTR* Text) {
    (void)handle;
    (void)Text;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetCreated(LONG handle, DATE* Time, BSTR* User) {
    (void)handle;
    (void)Time;
    (void)User;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetLastModified(LONG handle, LONG* Version, DATE* Time, BSTR* User) {
    (void)handle;
    (void)Version;
    (void)Time;
    (void)User;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDeleted(LONG handle, DATE* Time, BSTR* User) {
    (void)handle;
    (void)Time;
    (void)User;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_IsDeleted(LONG handle, LONG* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_HasHyperLink(LONG handle, LONG* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EntityHyperLink(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_EntityHyperLink(LONG handle, BSTR newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EntityHandle(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementLocation(LONG handle, BSTR* layout, BSTR* page, LONG* x1, LONG* y1,
                                   LONG* x2, LONG* y2) {
    (void)handle;
    (void)layout;
    (void)page;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementLocationD(LONG handle, BSTR* layout, BSTR* page, DOUBLE* x1, DOUBLE* y1,
                                    DOUBLE* x2, DOUBLE* y2) {
    (void)handle;
    (void)layout;
    (void)page;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementPoints(LONG handle, VARIANT* pPoints) {
    (void)handle;
    (void)pPoints;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EntityName(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_EntityName(LONG handle, BSTR newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::InsertPolylinePoint(LONG handle, LONG Position, LONG MouseX, LONG MouseY) {
    (void)handle;
    (void)Position;
    (void)MouseX;
    (void)MouseY;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_CustomData(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_CustomData(LONG handle, BSTR newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_MetaData(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_MetaData(LONG handle, BSTR newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::CopyElement(LONG handle, LONG* NewHandle) {
    (void)handle;
    (void)NewHandle;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Category(LONG handle, BSTR* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Category(LONG handle, BSTR newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementReplies(LONG handle, LONG* numReplies) {
    (void)handle;
    (void)numReplies;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetElementReply(LONG handle, LONG Index, BSTR* Signature, BSTR* Reply, DATE* Time) {
    (void)handle;
    (void)Index;
    (void)Signature;
    (void)Reply;
    (void)Time;
    return E_NOTIMPL;
}
