// IKvRed members: authors, layers, undo and clipboard.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::Undo() {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetUserInfo(SHORT Index, BSTR* Name, BSTR* Date, BSTR* File) {
    (void)Index;
    (void)Name;
    (void)Date;
    (void)File;
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteUsers() {
    return E_NOTIMPL;
}

HRESULT CKvRed::ApplyNew(SHORT type) {
    (void)type;
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteEdit() {
    return E_NOTIMPL;
}

HRESULT CKvRed::PushEdit(LONG Back) {
    (void)Back;
    return E_NOTIMPL;
}

HRESULT CKvRed::PasteFromClipBoard() {
    return E_NOTIMPL;
}

HRESULT CKvRed::CopyRedlines() {
    return E_NOTIMPL;
}

HRESULT CKvRed::CreateUser(BSTR sUserName) {
    (void)sUserName;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetUserDelFlag(SHORT nIndex, LONG bDel) {
    (void)nIndex;
    (void)bDel;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetUserEnable(SHORT nIndex, LONG bOn) {
    (void)nIndex;
    (void)bOn;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetUserEnable(SHORT nIndex, LONG* pbOn) {
    (void)nIndex;
    (void)pbOn;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetLayerEnable(SHORT nIndex, LONG* pbOn) {
    (void)nIndex;
    (void)pbOn;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetLayerEnable(SHORT nIndex, LONG bOn) {
    (void)nIndex;
    (void)bOn;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Ok2Undo(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_NoOfUsers(SHORT* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetMarkupLayerInfo(LONG Index, LONG* state, LONG* Color, BSTR* Name) {
    (void)Index;
    (void)state;
    (void)Color;
    (void)Name;
    return E_NOTIMPL;
}

HRESULT CKvRed::SetMarkupLayerInfo(LONG Index, LONG state, LONG Color, BSTR Name) {
    (void)Index;
    (void)state;
    (void)Color;
    (void)Name;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_LayerOverride(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_LayerOverride(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_NumLayers(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_NumLayers(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}
