// IKvRed members: drawing attributes of new and edited elements.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::get_RedText(BSTR* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_RedText(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawType(SHORT* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawType(SHORT newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawAlternative(SHORT* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawAlternative(SHORT newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawSubType(SHORT* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawSubType(SHORT newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Rotation(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Rotation(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_LineSize(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_LineSize(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_RubberSize(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_RubberSize(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Marker(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Marker(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Color(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Color(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Layer(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Layer(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontName(BSTR* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontName(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontHeight(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontHeight(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontItalic(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontItalic(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontUnderline(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontUnderline(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontWeight(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontWeight(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontCharSet(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontCharSet(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontPitch(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontPitch(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Hyperlink(BSTR* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Hyperlink(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_RevCloudStyle(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_RevCloudStyle(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_LineStyle(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_LineStyle(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_HatchStyle(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_HatchStyle(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ShapeSize(DOUBLE* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ShapeSize(DOUBLE newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FillColor(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FillColor(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}
