// VARIANT life cycle: initialising, clearing and copying.
#include "vellmark/OleAuto.h"

#include <cstring>

void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return;
    std::memset(pvarg, 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if ((vt & VT_BYREF) == 0) {
        if ((vt & VT_ARRAY) != 0) {
            const HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr))
                return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && pvarg->punkVal != nullptr) {
            // A VT_DISPATCH pointer is an IUnknown pointer too.
            pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

namespace {

// Copies a value that is not a reference into an empty destination.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    VARIANT out;
    std::memcpy(&out, src, sizeof(VARIANT));
    const VARTYPE vt = src->vt;
    if ((vt & VT_BYREF) == 0) {
        if ((vt & VT_ARRAY) != 0) {
            out.parray = nullptr;
            if (src->parray != nullptr) {
                const HRESULT hr = SafeArrayCopy(src->parray, &out.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (vt == VT_BSTR) {
            out.bstrVal = nullptr;
            if (src->bstrVal != nullptr) {
                out.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                                    SysStringByteLen(src->bstrVal));
                if (out.bstrVal == nullptr)
                    return E_OUTOFMEMORY;
            }
        } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && src->punkVal != nullptr) {
            src->punkVal->AddRef();
        }
    }
    std::memcpy(dest, &out, sizeof(VARIANT));
    return S_OK;
}

// The value a VT_BYREF variant refers to, as a variant of its own (borrowed, not owning).
HRESULT Dereference(const VARIANT* src, VARIANT* view) {
    VariantInit(view);
    const VARTYPE base = src->vt & ~VT_BYREF;
    if (src->byref == nullptr)
        return E_INVALIDARG;
    if (base == VT_VARIANT) {
        const VARIANT* inner = src->pvarVal;
        if ((inner->vt & VT_BYREF) != 0)
            return E_INVALIDARG; // a reference to a reference is not a value
        std::memcpy(view, inner, sizeof(VARIANT));
        return S_OK;
    }
    view->vt = base;
    if ((base & VT_ARRAY) != 0) {
        view->parray = *src->pparray;
        return S_OK;
    }
    switch (base) {
    case VT_I1:
    case VT_UI1:
        view->bVal = *src->pbVal;
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        view->iVal = *src->piVal;
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_HRESULT:
        view->lVal = *src->plVal;
        break;
    case VT_R4:
        view->fltVal = *src->pfltVal;
        break;
    case VT_R8:
    case VT_DATE:
        view->dblVal = *src->pdblVal;
        break;
    case VT_I8:
    case VT_UI8:
    case VT_CY:
        view->llVal = *src->pllVal;
        break;
    case VT_BSTR:
        view->bstrVal = *src->pbstrVal;
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        view->punkVal = *src->ppunkVal;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

} // namespace

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    VARIANT copy;
    const HRESULT hr = CopyValue(&copy, pvargSrc);
    if (FAILED(hr))
        return hr;
    const HRESULT cleared = VariantClear(pvargDest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    std::memcpy(pvargDest, &copy, sizeof(VARIANT));
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (pvarDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    if ((pvargSrc->vt & VT_BYREF) == 0)
        return VariantCopy(pvarDest, pvargSrc);
    VARIANT view;
    HRESULT hr = Dereference(pvargSrc, &view);
    if (FAILED(hr))
        return hr;
    VARIANT copy;
    hr = CopyValue(&copy, &view);
    if (FAILED(hr))
        return hr;
    // The source may be the destination: only now is the old content let go.
    const HRESULT cleared = VariantClear(pvarDest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    std::memcpy(pvarDest, &copy, sizeof(VARIANT));
    return S_OK;
}
