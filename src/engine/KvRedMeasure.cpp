// IKvRed members: measurement settings and dimension queries.
#include "engine/CKvRed.h"

#include "engine/InterfaceResults.h"
#include "shared/FixedText.h"

HRESULT CKvRed::put_DimensionName(BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DimensionPrecision(SHORT /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DimensionScale(DOUBLE /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDimensions(LONG /*handle*/, LONG* /*length*/, LONG* /*area*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDimensionsD(LONG /*handle*/, DOUBLE* /*length*/, DOUBLE* /*area*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_AreaName(BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_AreaName(BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ElementHeight(LONG /*handle*/, DOUBLE* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ElementHeight(LONG /*handle*/, DOUBLE /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_MeasureUnit(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_MeasureUnit(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_MeasureSubUnit(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_MeasureSubUnit(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_VolumeName(BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_VolumeName(BSTR /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_ElementWidth(LONG /*handle*/, DOUBLE* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_ElementWidth(LONG /*handle*/, DOUBLE /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::GetDimensionsEx(LONG /*handle*/, DOUBLE* /*length*/, DOUBLE* /*area*/,
                                DOUBLE* /*Volume*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_CalibrationValue(DOUBLE* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_CalibrationValue(DOUBLE /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::get_DrawingScale(DOUBLE* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CKvRed::put_DrawingScale(DOUBLE /*newVal*/) {
    return E_NOTIMPL;
}
