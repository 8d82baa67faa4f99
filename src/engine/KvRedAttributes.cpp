// IKvRed members: drawing attributes of new and edited elements.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::get_RedText(BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_RedText(BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawType(SHORT* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawType(SHORT /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawAlternative(SHORT* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawAlternative(SHORT /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawSubType(SHORT* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawSubType(SHORT /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Rotation(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Rotation(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_LineSize(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_LineSize(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_RubberSize(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_RubberSize(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Marker(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Marker(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Color(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Color(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Layer(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Layer(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontName(BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontName(BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontHeight(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontHeight(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontItalic(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontItalic(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontUnderline(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontUnderline(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontWeight(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontWeight(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontCharSet(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontCharSet(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FontPitch(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FontPitch(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_Hyperlink(BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_Hyperlink(BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_RevCloudStyle(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_RevCloudStyle(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_LineStyle(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_LineStyle(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_HatchStyle(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_HatchStyle(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ShapeSize(DOUBLE* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ShapeSize(DOUBLE /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_FillColor(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_FillColor(LONG /*newVal*/) {
    return E_NOTIMPL;
}
