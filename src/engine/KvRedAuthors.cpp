// IKvRed members: authors, layers, undo and clipboard.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::Undo() {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetUserInfo(SHORT /*Index*/, BSTR* /*Name*/, BSTR* /*Date*/, BSTR* /*File*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteUsers() {
    return E_NOTIMPL;
}

HRESULT CKvRed::ApplyNew(SHORT /*type*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::DeleteEdit() {
    return E_NOTIMPL;
}

HRESULT CKvRed::PushEdit(LONG /*Back*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::PasteFromClipBoard() {
    return E_NOTIMPL;
}

HRESULT CKvRed::CopyRedlines() {
    return E_NOTIMPL;
}

HRESULT CKvRed::CreateUser(BSTR /*sUserName*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SetUserDelFlag(SHORT /*nIndex*/, LONG /*bDel*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SetUserEnable(SHORT /*nIndex*/, LONG /*bOn*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetUserEnable(SHORT /*nIndex*/, LONG* /*pbOn*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetLayerEnable(SHORT /*nIndex*/, LONG* /*pbOn*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SetLayerEnable(SHORT /*nIndex*/, LONG /*bOn*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Ok2Undo(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_NoOfUsers(SHORT* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetMarkupLayerInfo(LONG /*Index*/, LONG* /*state*/, LONG* /*Color*/,
                                   BSTR* /*Name*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::SetMarkupLayerInfo(LONG /*Index*/, LONG /*state*/, LONG /*Color*/, BSTR /*Name*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_LayerOverride(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_LayerOverride(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_NumLayers(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_NumLayers(LONG /*newVal*/) {
    return E_NOTIMPL;
}
