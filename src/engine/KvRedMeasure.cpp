// IKvRed members: measurement settings and dimension queries.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::put_DimensionName(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DimensionPrecision(SHORT newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DimensionScale(DOUBLE newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDimensions(LONG handle, LONG* length, LONG* area) {
    (void)handle;
    (void)length;
    (void)area;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDimensionsD(LONG handle, DOUBLE* length, DOUBLE* area) {
    (void)handle;
    (void)length;
    (void)area;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_AreaName(BSTR* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_AreaName(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ElementHeight(LONG handle, DOUBLE* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ElementHeight(LONG handle, DOUBLE newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_MeasureUnit(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_MeasureUnit(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_MeasureSubUnit(LONG* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_MeasureSubUnit(LONG newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_VolumeName(BSTR* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_VolumeName(BSTR newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ElementWidth(LONG handle, DOUBLE* pVal) {
    (void)handle;
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ElementWidth(LONG handle, DOUBLE newVal) {
    (void)handle;
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDimensionsEx(LONG handle, DOUBLE* length, DOUBLE* area, DOUBLE* Volume) {
    (void)handle;
    (void)length;
    (void)area;
    (void)Volume;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_CalibrationValue(DOUBLE* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_CalibrationValue(DOUBLE newVal) {
    (void)newVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawingScale(DOUBLE* pVal) {
    (void)pVal;
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawingScale(DOUBLE newVal) {
    (void)newVal;
    return E_NOTIMPL;
}
