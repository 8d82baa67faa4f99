// IKvRed members: measurement settings and dimension queries.
#include "engine/CKvRed.h"

#include "element/CRedElement.h"
#include "element/Measurement.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <cmath>
#include <limits>

namespace {

// A page setting: put stores it on the active page, get reads it; without a page put ignores
// the value and get leaves the output as it was.
template <class T, class Field> HRESULT GetPageSetting(CRedFile* page, T* out, Field field) {
    if (out == nullptr)
        return E_POINTER;
    if (page != nullptr)
        *out = static_cast<T>(page->m_Settings.*field);
    return S_OK;
}

template <class V, class Field> HRESULT PutPageSetting(CRedFile* page, V value, Field field) {
    if (page != nullptr)
        page->m_Settings.*field = value;
    return S_OK;
}

} // namespace

// Unit texts longer than their field are cut to its 24 units.
HRESULT CKvRed::put_DimensionName(BSTR newVal) {
    CopyFixedText(m_State.m_DimensionName, BstrView(newVal));
    return S_OK;
}

// Stored as given; the number format bounds the decimals it writes.
HRESULT CKvRed::put_DimensionPrecision(SHORT newVal) {
    m_State.m_DimensionPrecision = newVal;
    return S_OK;
}

// Stored units become measured units through this factor and hatch spacings of exports are
// divided by it: a factor that is not a positive number is refused and the old one kept.
HRESULT CKvRed::put_DimensionScale(DOUBLE newVal) {
    if (!std::isfinite(newVal) || !(newVal > 0.0))
        return E_INVALIDARG;
    m_State.m_DimensionScale = newVal;
    return S_OK;
}

HRESULT CKvRed::GetDimensions(LONG handle, LONG* length, LONG* area) {
    if (length == nullptr || area == nullptr)
        return E_POINTER;
    *length = 0;
    *area = 0;
    DOUBLE l = 0.0, a = 0.0, v = 0.0;
    if (GetDimensionsEx(handle, &l, &a, &v) == S_OK) {
        *length = CutToLong(l);
        *area = CutToLong(a);
    }
    return S_OK;
}

HRESULT CKvRed::GetDimensionsD(LONG handle, DOUBLE* length, DOUBLE* area) {
    if (length == nullptr || area == nullptr)
        return E_POINTER;
    *length = 0.0;
    *area = 0.0;
    DOUBLE volume = 0.0;
    GetDimensionsEx(handle, length, area, &volume);
    return S_OK;
}

HRESULT CKvRed::get_AreaName(BSTR* pVal) {
    return NewBstr(FixedTextView(m_State.m_AreaName), pVal);
}

HRESULT CKvRed::put_AreaName(BSTR newVal) {
    CopyFixedText(m_State.m_AreaName, BstrView(newVal));
    return S_OK;
}

HRESULT CKvRed::get_ElementHeight(LONG handle, DOUBLE* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    const CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return E_FAIL;
    *pVal = element->Extra().ElementHeight;
    return S_OK;
}

// The label shows the new volume at once. A height that is not a number is refused.
HRESULT CKvRed::put_ElementHeight(LONG handle, DOUBLE newVal) {
    CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return E_FAIL;
    if (!std::isfinite(newVal))
        return E_INVALIDARG;
    element->SetElementHeight(newVal);
    element->UpdateMeasureText();
    return S_OK;
}

HRESULT CKvRed::get_MeasureUnit(LONG* pVal) {
    return GetPageSetting(GetActiveFile(), pVal, &MarkupSettings::MeasureUnit);
}

HRESULT CKvRed::put_MeasureUnit(LONG newVal) {
    return PutPageSetting(GetActiveFile(), static_cast<SHORT>(newVal & 0xFFFF),
                          &MarkupSettings::MeasureUnit);
}

HRESULT CKvRed::get_MeasureSubUnit(LONG* pVal) {
    return GetPageSetting(GetActiveFile(), pVal, &MarkupSettings::MeasureSubUnit);
}

HRESULT CKvRed::put_MeasureSubUnit(LONG newVal) {
    return PutPageSetting(GetActiveFile(), static_cast<SHORT>(newVal & 0xFFFF),
                          &MarkupSettings::MeasureSubUnit);
}

HRESULT CKvRed::get_VolumeName(BSTR* pVal) {
    return NewBstr(FixedTextView(m_State.m_VolumeName), pVal);
}

HRESULT CKvRed::put_VolumeName(BSTR newVal) {
    CopyFixedText(m_State.m_VolumeName, BstrView(newVal));
    return S_OK;
}

HRESULT CKvRed::get_ElementWidth(LONG handle, DOUBLE* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    const CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return E_FAIL;
    *pVal = element->Extra().ElementWidth;
    return S_OK;
}

HRESULT CKvRed::put_ElementWidth(LONG handle, DOUBLE newVal) {
    CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return E_FAIL;
    if (!std::isfinite(newVal))
        return E_INVALIDARG;
    element->SetElementWidth(newVal);
    element->UpdateMeasureText();
    return S_OK;
}

// In stored page units: neither the dimension scale nor the unit texts apply here.
HRESULT CKvRed::GetDimensionsEx(LONG handle, DOUBLE* length, DOUBLE* area, DOUBLE* Volume) {
    if (length == nullptr || area == nullptr || Volume == nullptr)
        return E_POINTER;
    *length = *area = *Volume = 0.0;
    const CRedElement* element = FindElement(static_cast<DWORD>(handle));
    if (element == nullptr)
        return S_FALSE;
    if (element->IsDeleted != 0)
        return S_OK;
    const ElementDimensions d = MeasureDimensions(*element);
    *length = d.length;
    *area = d.area;
    *Volume = d.volume;
    return S_OK;
}

HRESULT CKvRed::get_CalibrationValue(DOUBLE* pVal) {
    return GetPageSetting(GetActiveFile(), pVal, &MarkupSettings::CalibrationValue);
}

// The host's calibration is kept with the page for the host; a value that is not a number is
// refused.
HRESULT CKvRed::put_CalibrationValue(DOUBLE newVal) {
    if (!std::isfinite(newVal))
        return E_INVALIDARG;
    return PutPageSetting(GetActiveFile(), newVal, &MarkupSettings::CalibrationValue);
}

HRESULT CKvRed::get_DrawingScale(DOUBLE* pVal) {
    return GetPageSetting(GetActiveFile(), pVal, &MarkupSettings::DrawingScale);
}

HRESULT CKvRed::put_DrawingScale(DOUBLE newVal) {
    if (!std::isfinite(newVal))
        return E_INVALIDARG;
    return PutPageSetting(GetActiveFile(), newVal, &MarkupSettings::DrawingScale);
}
