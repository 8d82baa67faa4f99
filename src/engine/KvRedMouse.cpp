// IKvRed members: mouse and key input, and the editing modes it follows.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"

HRESULT CKvRed::OnMouse(BSTR /*FileName*/, LONG /*hDC*/, LONG /*Key*/, SHORT /*LBut*/,
                        SHORT /*RBut*/, LONG /*x*/, LONG /*y*/, LONG /*z*/, LONG* /*refresh*/,
                        LONG* /*status*/, SHORT* /*action*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::OnWorldMouse(BSTR /*FileName*/, LONG /*hDC*/, LONG /*Key*/, SHORT /*LBut*/,
                             SHORT /*RBut*/, LONG /*x*/, LONG /*y*/, LONG /*z*/, LONG* /*refresh*/,
                             LONG* /*status*/, SHORT* /*action*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::OnWorldMouse2(BSTR /*FileName*/, LONG /*hDC*/, LONG /*Key*/, SHORT /*LBut*/,
                              SHORT /*RBut*/, DOUBLE /*x*/, DOUBLE /*y*/, DOUBLE /*z*/,
                              LONG* /*refresh*/, LONG* /*status*/, SHORT* /*action*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EditPointsMode(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_EditPointsMode(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_OrthoMode(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_OrthoMode(LONG /*newVal*/) {
    return E_NOTIMPL;
}
