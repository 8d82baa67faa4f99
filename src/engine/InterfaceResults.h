// Small helpers for the values IKvRed members hand back to the host.
#pragma once

#include "vellmark/OleAuto.h"

#include <cmath>
#include <limits>
#include <string_view>

// A new BSTR with the text in *out; E_POINTER without out, E_OUTOFMEMORY when it cannot be had.
inline HRESULT NewBstr(std::u16string_view text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Hands a value to the host through an out pointer; E_POINTER without one.
template <class T, class V> HRESULT ReturnValue(T* out, V value) {
    if (!out)
        return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
}

// A real number as the whole number a LONG member hands back: cut toward zero, held within
// 32 bits; not a number gives 0.
inline LONG CutToLong(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<LONG>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}
