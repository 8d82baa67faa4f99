// IKvRed members: drawing and display modes.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::CreateDib(LONG /*w*/, LONG /*h*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::OnDraw(BSTR /*FileName*/, LONG /*hDC*/, LONG /*BgrCol*/, LONG /*bPre*/,
                       LONG /*FileL*/, LONG /*FileT*/, IDispatch* /*pDescriptor*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::Snap(LONG /*hDC*/, LONG /*bShow*/, SHORT /*nType*/, LONG /*lColor*/, LONG /*nX*/,
                     LONG /*nY*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ScreenRelative(LONG newVal) {
    m_State.m_ScreenRelative = newVal;
    return S_OK;
}

HRESULT CKvRed::get_DibDC(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    m_State.m_LastError = 0;
    *pVal = static_cast<LONG>(HandleValue(m_State.m_hMemDC));
    return S_OK;
}

HRESULT CKvRed::put_DibIsUpdated(LONG newVal) {
    m_State.m_DibIsUpdated = newVal;
    return S_OK;
}

HRESULT CKvRed::SetDescriptor(BSTR /*FileName*/, IDispatch* /*pDescriptor*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_AllowRotatedText(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_AllowRotatedText);
}

HRESULT CKvRed::put_AllowRotatedText(LONG newVal) {
    m_State.m_AllowRotatedText = newVal;
    return S_OK;
}

HRESULT CKvRed::get_ShowMeasureText(LONG /*handle*/, LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ShowMeasureText(LONG /*handle*/, LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_HideMeasureText(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_HideMeasureText);
}

HRESULT CKvRed::put_HideMeasureText(LONG newVal) {
    m_State.m_HideMeasureText = newVal;
    return S_OK;
}

HRESULT CKvRed::get_Monochrome(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_Monochrome);
}

HRESULT CKvRed::put_Monochrome(LONG newVal) {
    m_State.m_Monochrome = newVal;
    return S_OK;
}

HRESULT CKvRed::get_MonoColor(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_MonoColor);
}

HRESULT CKvRed::put_MonoColor(LONG newVal) {
    m_State.m_MonoColor = static_cast<COLORREF>(newVal);
    return S_OK;
}

HRESULT CKvRed::SetBackImageSize(ULONG /*dwW*/, ULONG /*dwH*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_EnableDirect2D(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_EnableDirect2D);
}

HRESULT CKvRed::put_EnableDirect2D(LONG newVal) {
    m_State.m_EnableDirect2D = newVal;
    return S_OK;
}

HRESULT CKvRed::get_Enable360Mode(LONG* pVal) {
    return ReturnValue(pVal, m_State.m_Enable360Mode);
}

HRESULT CKvRed::put_Enable360Mode(LONG newVal) {
    m_State.m_Enable360Mode = newVal;
    return S_OK;
}
