#include "platform/atl/CComVariant.h"

#include <cstring>

CComVariant::CComVariant(const VARIANT& src) {
    VariantInit(this);
    if (FAILED(VariantCopy(this, &src))) {
        vt = VT_ERROR;
        scode = E_OUTOFMEMORY;
    }
}

CComVariant::CComVariant(const CComVariant& src) : CComVariant(static_cast<const VARIANT&>(src)) {}

CComVariant::CComVariant(CComVariant&& src) noexcept {
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&src), sizeof(VARIANT));
    VariantInit(&src);
}

CComVariant::CComVariant(bool value) noexcept {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

CComVariant::CComVariant(int value, VARTYPE vtSrc) noexcept {
    VariantInit(this);
    vt = vtSrc == VT_INT || vtSrc == VT_ERROR ? vtSrc : VARTYPE(VT_I4);
    lVal = value;
}

CComVariant::CComVariant(unsigned int value, VARTYPE vtSrc) noexcept {
    VariantInit(this);
    vt = vtSrc == VT_UINT ? VT_UINT : VT_UI4;
    ulVal = value;
}

CComVariant::CComVariant(SHORT value) noexcept {
    VariantInit(this);
    vt = VT_I2;
    iVal = value;
}

CComVariant::CComVariant(USHORT value) noexcept {
    VariantInit(this);
    vt = VT_UI2;
    uiVal = value;
}

CComVariant::CComVariant(BYTE value) noexcept {
    VariantInit(this);
    vt = VT_UI1;
    bVal = value;
}

CComVariant::CComVariant(CHAR value) noexcept {
    VariantInit(this);
    vt = VT_I1;
    cVal = value;
}

CComVariant::CComVariant(LONGLONG value) noexcept {
    VariantInit(this);
    vt = VT_I8;
    llVal = value;
}

CComVariant::CComVariant(ULONGLONG value) noexcept {
    VariantInit(this);
    vt = VT_UI8;
    ullVal = value;
}

CComVariant::CComVariant(float value) noexcept {
    VariantInit(this);
    vt = VT_R4;
    fltVal = value;
}

CComVariant::CComVariant(double value, VARTYPE vtSrc) noexcept {
    VariantInit(this);
    vt = vtSrc == VT_DATE ? VT_DATE : VT_R8;
    dblVal = value;
}

CComVariant::CComVariant(LPCOLESTR text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
    if (bstrVal == nullptr && text != nullptr) {
        vt = VT_ERROR;
        scode = E_OUTOFMEMORY;
    }
}

CComVariant::CComVariant(IDispatch* p) noexcept {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = p;
    if (p != nullptr)
        p->AddRef();
}

CComVariant::CComVariant(IUnknown* p) noexcept {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = p;
    if (p != nullptr)
        p->AddRef();
}

CComVariant& CComVariant::operator=(const CComVariant& src) {
    if (this != &src)
        VariantCopy(this, &src);
    return *this;
}

CComVariant& CComVariant::operator=(CComVariant&& src) noexcept {
    if (this != &src) {
        VariantClear(this);
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&src), sizeof(VARIANT));
        VariantInit(&src);
    }
    return *this;
}

CComVariant& CComVariant::operator=(const VARIANT& src) {
    if (static_cast<const VARIANT*>(this) != &src)
        VariantCopy(this, &src);
    return *this;
}

HRESULT CComVariant::Attach(VARIANT* src) {
    if (src == nullptr)
        return E_INVALIDARG;
    const HRESULT hr = VariantClear(this);
    if (FAILED(hr))
        return hr;
    std::memcpy(static_cast<VARIANT*>(this), src, sizeof(VARIANT));
    src->vt = VT_EMPTY;
    return S_OK;
}

HRESULT CComVariant::Detach(VARIANT* dest) {
    if (dest == nullptr)
        return E_POINTER;
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
        return hr;
    std::memcpy(dest, static_cast<VARIANT*>(this), sizeof(VARIANT));
    vt = VT_EMPTY;
    return S_OK;
}

HRESULT CComVariant::ChangeType(VARTYPE vtNew, const VARIANT* src) {
    return VariantChangeType(this, src == nullptr ? this : src, 0, vtNew);
}

HRESULT CComVariant::CopyTo(VARIANT* dest) const {
    if (dest == nullptr)
        return E_POINTER;
    VariantInit(dest);
    return VariantCopy(dest, this);
}
