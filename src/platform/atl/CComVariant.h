// A VARIANT that owns its value: cleared when it goes, deep-copied when copied.
#pragma once

#include "vellmark/OleAuto.h"

#include <cstddef>

class CComVariant : public VARIANT {
public:
    CComVariant() noexcept { VariantInit(this); }
    CComVariant(const VARIANT& src);
    CComVariant(const CComVariant& src);
    CComVariant(CComVariant&& src) noexcept;
    CComVariant(bool value) noexcept;
    // VT_I4 by default; VT_INT or VT_ERROR when asked.
    CComVariant(int value, VARTYPE vtSrc = VT_I4) noexcept;
    CComVariant(unsigned int value, VARTYPE vtSrc = VT_UI4) noexcept;
    CComVariant(SHORT value) noexcept;
    CComVariant(USHORT value) noexcept;
    CComVariant(BYTE value) noexcept;
    CComVariant(CHAR value) noexcept;
    CComVariant(LONGLONG value) noexcept;
    CComVariant(ULONGLONG value) noexcept;
    CComVariant(float value) noexcept;
    // VT_R8 by default; VT_DATE when asked.
    CComVariant(double value, VARTYPE vtSrc = VT_R8) noexcept;
    // A new BSTR with the text (null text: a null BSTR).
    CComVariant(LPCOLESTR text);
    CComVariant(IDispatch* p) noexcept;
    CComVariant(IUnknown* p) noexcept;
    CComVariant(std::nullptr_t) = delete; // say which interface type
    ~CComVariant() { VariantClear(this); }

    CComVariant& operator=(const CComVariant& src);
    CComVariant& operator=(CComVariant&& src) noexcept;
    CComVariant& operator=(const VARIANT& src);

    HRESULT Clear() { return VariantClear(this); }
    HRESULT Copy(const VARIANT* src) { return VariantCopy(this, src); }
    // Takes over src's value and leaves src empty.
    HRESULT Attach(VARIANT* src);
    // Moves the value out into dest (cleared first) and leaves this empty.
    HRESULT Detach(VARIANT* dest);
    // Converts in place, or from src when given.
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* src = nullptr);
    // A copy of the value into an uninitialised or empty variant owned by the caller.
    HRESULT CopyTo(VARIANT* dest) const;
};
