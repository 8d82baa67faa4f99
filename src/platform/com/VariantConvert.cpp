// VariantChangeType: Automation's coercions between the fundamental types, without regard to
// the process locale.
#include "platform/com/VariantText.h"
#include "vellmark/OleAuto.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

enum class Kind { Empty, Null, Signed, Unsigned, Real, Bool, Text, Date, Object, Bytes };

// A source value reduced to what the conversions need; borrows the source's text, object and
// array.
struct Value {
    Kind kind = Kind::Empty;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    bool single = false; // a VT_R4 source: formatted with 7 significant digits
    BSTR text = nullptr;
    IUnknown* object = nullptr;
    SAFEARRAY* array = nullptr;
};

struct IntegerRange {
    VARTYPE vt;
    int64_t min;
    uint64_t max;
};

constexpr IntegerRange kIntegerRanges[] = {
    {VT_I1, INT8_MIN, INT8_MAX},    {VT_UI1, 0, UINT8_MAX},        {VT_I2, INT16_MIN, INT16_MAX},
    {VT_UI2, 0, UINT16_MAX},        {VT_I4, INT32_MIN, INT32_MAX}, {VT_UI4, 0, UINT32_MAX},
    {VT_INT, INT32_MIN, INT32_MAX}, {VT_UINT, 0, UINT32_MAX},      {VT_I8, INT64_MIN, INT64_MAX},
    {VT_UI8, 0, UINT64_MAX},
};

const IntegerRange* FindIntegerRange(VARTYPE vt) {
    for (const IntegerRange& r : kIntegerRanges)
        if (r.vt == vt)
            return &r;
    return nullptr;
}

HRESULT ReadValue(const VARIANT& v, Value* out) {
    Value val;
    switch (v.vt) {
    case VT_EMPTY:
        val.kind = Kind::Empty;
        break;
    case VT_NULL:
        val.kind = Kind::Null;
        break;
    case VT_I1:
        val.kind = Kind::Signed;
        val.i = v.cVal;
        break;
    case VT_I2:
        val.kind = Kind::Signed;
        val.i = v.iVal;
        break;
    case VT_I4:
    case VT_INT:
        val.kind = Kind::Signed;
        val.i = v.lVal;
        break;
    case VT_I8:
        val.kind = Kind::Signed;
        val.i = v.llVal;
        break;
    case VT_UI1:
        val.kind = Kind::Unsigned;
        val.u = v.bVal;
        break;
    case VT_UI2:
        val.kind = Kind::Unsigned;
        val.u = v.uiVal;
        break;
    case VT_UI4:
    case VT_UINT:
        val.kind = Kind::Unsigned;
        val.u = v.ulVal;
        break;
    case VT_UI8:
        val.kind = Kind::Unsigned;
        val.u = v.ullVal;
        break;
    case VT_R4:
        val.kind = Kind::Real;
        val.d = v.fltVal;
        val.single = true;
        break;
    case VT_R8:
        val.kind = Kind::Real;
        val.d = v.dblVal;
        break;
    case VT_DATE:
        val.kind = Kind::Date;
        val.d = v.date;
        break;
    case VT_BOOL:
        val.kind = Kind::Bool;
        val.i = v.boolVal != 0 ? -1 : 0;
        break;
    case VT_BSTR:
        val.kind = Kind::Text;
        val.text = v.bstrVal;
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        val.kind = Kind::Object;
        val.object = v.punkVal;
        break;
    case VT_ARRAY | VT_UI1:
        val.kind = Kind::Bytes;
        val.array = v.parray;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    *out = val;
    return S_OK;
}

// Automation rounds half to even when a real becomes an integer.
double RoundHalfEven(double d) {
    const double f = std::floor(d);
    const double diff = d - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// A number as a signed or unsigned 64-bit integer within range, or the reason it is not one.
HRESULT RealToInteger(double d, const IntegerRange& range, Value* out) {
    if (std::isnan(d))
        return DISP_E_OVERFLOW;
    const double r = RoundHalfEven(d);
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    if (r < 0) {
        if (r < -kTwo63 || r < static_cast<double>(range.min))
            return DISP_E_OVERFLOW;
        out->kind = Kind::Signed;
        out->i = static_cast<int64_t>(r);
        return S_OK;
    }
    if (r >= kTwo64 || (range.max != UINT64_MAX && r > static_cast<double>(range.max)) ||
        (range.max == INT64_MAX && r >= kTwo63))
        return DISP_E_OVERFLOW;
    out->kind = Kind::Unsigned;
    out->u = static_cast<uint64_t>(r);
    return S_OK;
}

bool FitsRange(const Value& v, const IntegerRange& range) {
    if (v.kind == Kind::Signed && v.i < 0)
        return v.i >= range.min;
    const uint64_t u = v.kind == Kind::Signed ? static_cast<uint64_t>(v.i) : v.u;
    return u <= range.max;
}

HRESULT ValueOfObject(IUnknown* object, USHORT flags, Value* out, VARIANT* holder);

// Reduces text, dates, booleans and objects to a number (integer or real).
HRESULT ToNumber(const Value& v, USHORT flags, Value* out, VARIANT* holder) {
    switch (v.kind) {
    case Kind::Empty:
        out->kind = Kind::Signed;
        out->i = 0;
        return S_OK;
    case Kind::Signed:
    case Kind::Unsigned:
    case Kind::Real:
        *out = v;
        return S_OK;
    case Kind::Bool:
        out->kind = Kind::Signed;
        out->i = v.i;
        return S_OK;
    case Kind::Date:
        out->kind = Kind::Real;
        out->d = v.d;
        return S_OK;
    case Kind::Text: {
        ParsedNumber n;
        if (!ParseNumberText(v.text, SysStringLen(v.text), &n))
            return DISP_E_TYPEMISMATCH;
        if (!std::isfinite(n.d))
            return DISP_E_OVERFLOW; // a number beyond the range of a double
        out->kind = n.isInteger ? (n.negative ? Kind::Signed : Kind::Unsigned) : Kind::Real;
        out->i = n.i;
        out->u = n.u;
        out->d = n.d;
        return S_OK;
    }
    case Kind::Object: {
        Value inner;
        HRESULT hr = ValueOfObject(v.object, flags, &inner, holder);
        if (FAILED(hr))
            return hr;
        if (inner.kind == Kind::Object)
            return DISP_E_TYPEMISMATCH;
        return ToNumber(inner, flags, out, holder);
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

double AsDouble(const Value& n) {
    if (n.kind == Kind::Signed)
        return static_cast<double>(n.i);
    if (n.kind == Kind::Unsigned)
        return static_cast<double>(n.u);
    return n.d;
}

// The object's value property, unless the caller forbids it.
HRESULT ValueOfObject(IUnknown* object, USHORT flags, Value* out, VARIANT* holder) {
    if (object == nullptr || (flags & VARIANT_NOVALUEPROP) != 0)
        return DISP_E_TYPEMISMATCH;
    IDispatch* disp = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) ||
        disp == nullptr)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantClear(holder);
    const HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                    DISPATCH_PROPERTYGET, &none, holder, nullptr, nullptr);
    disp->Release();
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    if ((holder->vt & VT_BYREF) != 0)
        return DISP_E_TYPEMISMATCH;
    return ReadValue(*holder, out);
}

void StoreInteger(const Value& n, VARTYPE vt, VARIANT* out) {
    const uint64_t bits = n.kind == Kind::Signed ? static_cast<uint64_t>(n.i) : n.u;
    out->vt = vt;
    switch (vt) {
    case VT_I1:
        out->cVal = static_cast<CHAR>(static_cast<int8_t>(bits));
        break;
    case VT_UI1:
        out->bVal = static_cast<BYTE>(bits);
        break;
    case VT_I2:
        out->iVal = static_cast<SHORT>(bits);
        break;
    case VT_UI2:
        out->uiVal = static_cast<USHORT>(bits);
        break;
    case VT_I4:
    case VT_INT:
        out->lVal = static_cast<LONG>(bits);
        break;
    case VT_UI4:
    case VT_UINT:
        out->ulVal = static_cast<ULONG>(bits);
        break;
    default:
        out->ullVal = bits;
        break;
    }
}

HRESULT ToInteger(const Value& v, USHORT flags, const IntegerRange& range, VARIANT* out) {
    VARIANT holder;
    VariantInit(&holder);
    Value n;
    HRESULT hr = ToNumber(v, flags, &n, &holder);
    if (SUCCEEDED(hr) && n.kind == Kind::Real)
        hr = RealToInteger(n.d, range, &n);
    if (SUCCEEDED(hr) && !FitsRange(n, range))
        hr = DISP_E_OVERFLOW;
    if (SUCCEEDED(hr))
        StoreInteger(n, range.vt, out);
    VariantClear(&holder);
    return hr;
}

HRESULT ToReal(const Value& v, USHORT flags, VARTYPE vt, VARIANT* out) {
    VARIANT holder;
    VariantInit(&holder);
    Value n;
    HRESULT hr = ToNumber(v, flags, &n, &holder);
    VariantClear(&holder);
    if (FAILED(hr))
        return hr;
    const double d = AsDouble(n);
    if (vt == VT_R4) {
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out->vt = VT_R4;
        out->fltVal = static_cast<float>(d);
        return S_OK;
    }
    if (vt == VT_DATE) {
        if (!(d >= kMinDate && d < kMaxDate + 1.0))
            return DISP_E_OVERFLOW;
        out->vt = VT_DATE;
        out->date = d;
        return S_OK;
    }
    out->vt = VT_R8;
    out->dblVal = d;
    return S_OK;
}

HRESULT ToDate(const Value& v, USHORT flags, VARIANT* out) {
    if (v.kind == Kind::Text) {
        DATE date = 0;
        if (!ParseDateText(v.text, SysStringLen(v.text), &date))
            return DISP_E_TYPEMISMATCH;
        out->vt = VT_DATE;
        out->date = date;
        return S_OK;
    }
    return ToReal(v, flags, VT_DATE, out);
}

HRESULT ToBool(const Value& v, USHORT flags, VARIANT* out) {
    if (v.kind == Kind::Text) {
        int named = ParseBoolName(v.text, SysStringLen(v.text));
        if (named >= 0) {
            out->vt = VT_BOOL;
            out->boolVal = named != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    VARIANT holder;
    VariantInit(&holder);
    Value n;
    HRESULT hr = ToNumber(v, flags, &n, &holder);
    VariantClear(&holder);
    if (FAILED(hr))
        return hr;
    out->vt = VT_BOOL;
    out->boolVal = AsDouble(n) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextOf(const Value& v, USHORT flags, std::u16string* text) {
    switch (v.kind) {
    case Kind::Empty:
        text->clear();
        return S_OK;
    case Kind::Signed:
        *text = IntegerText(v.i);
        return S_OK;
    case Kind::Unsigned:
        *text = UnsignedText(v.u);
        return S_OK;
    case Kind::Real:
        *text = RealText(v.d, v.single ? 7 : 15);
        return S_OK;
    case Kind::Bool:
        if ((flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0)
            *text = v.i != 0 ? u"True" : u"False";
        else
            *text = v.i != 0 ? u"-1" : u"0";
        return S_OK;
    case Kind::Date:
        if (!DateText(v.d, text))
            return DISP_E_OVERFLOW;
        return S_OK;
    case Kind::Object: {
        VARIANT holder;
        VariantInit(&holder);
        Value inner;
        HRESULT hr = ValueOfObject(v.object, flags, &inner, &holder);
        if (SUCCEEDED(hr))
            hr = inner.kind == Kind::Object ? DISP_E_TYPEMISMATCH : TextOf(inner, flags, text);
        VariantClear(&holder);
        return hr;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToBstr(const Value& v, USHORT flags, VARIANT* out) {
    if (v.kind == Kind::Bytes) {
        // A byte array becomes a string of the same bytes.
        const SAFEARRAY* sa = v.array;
        const UINT n = sa == nullptr ? 0 : sa->rgsabound[0].cElements;
        BSTR s =
            SysAllocStringByteLen(sa == nullptr ? nullptr : static_cast<LPCSTR>(sa->pvData), n);
        if (s == nullptr)
            return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        out->bstrVal = s;
        return S_OK;
    }
    std::u16string text;
    const HRESULT hr = TextOf(v, flags, &text);
    if (FAILED(hr))
        return hr;
    BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (s == nullptr)
        return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = s;
    return S_OK;
}

HRESULT ToBytes(const Value& v, VARIANT* out) {
    if (v.kind != Kind::Text)
        return DISP_E_TYPEMISMATCH;
    const UINT n = SysStringByteLen(v.text);
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, n);
    if (sa == nullptr)
        return E_OUTOFMEMORY;
    if (n > 0)
        std::memcpy(sa->pvData, v.text, n);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = sa;
    return S_OK;
}

HRESULT ToObject(const Value& v, VARTYPE vt, VARIANT* out) {
    if (v.kind != Kind::Object)
        return DISP_E_TYPEMISMATCH;
    IUnknown* result = nullptr;
    if (v.object != nullptr) {
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        const HRESULT hr = v.object->QueryInterface(iid, reinterpret_cast<void**>(&result));
        if (FAILED(hr))
            return hr == E_NOINTERFACE ? hr : DISP_E_TYPEMISMATCH;
    }
    out->vt = vt;
    out->punkVal = result;
    return S_OK;
}

HRESULT Convert(const Value& v, USHORT flags, VARTYPE vt, VARIANT* out) {
    if (v.kind == Kind::Null)
        return DISP_E_TYPEMISMATCH;
    if (const IntegerRange* range = FindIntegerRange(vt))
        return ToInteger(v, flags, *range, out);
    switch (vt) {
    case VT_R4:
    case VT_R8:
        return ToReal(v, flags, vt, out);
    case VT_DATE:
        return ToDate(v, flags, out);
    case VT_BOOL:
        return ToBool(v, flags, out);
    case VT_BSTR:
        return ToBstr(v, flags, out);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return ToObject(v, vt, out);
    case VT_ARRAY | VT_UI1:
        return ToBytes(v, out);
    default:
        return DISP_E_BADVARTYPE;
    }
}

bool IsTarget(VARTYPE vt) {
    if (FindIntegerRange(vt) != nullptr)
        return true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_ARRAY | VT_UI1:
        return true;
    default:
        return false;
    }
}

// Moves a finished result into the destination, letting go of what it held before.
HRESULT Place(VARIANT* dest, VARIANT* result) {
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(result);
        return hr;
    }
    std::memcpy(dest, result, sizeof(VARIANT));
    return S_OK;
}

} // namespace

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr)
        return E_INVALIDARG;
    if (!IsTarget(vt))
        return DISP_E_BADVARTYPE;
    // A reference is first turned into the value it refers to.
    VARIANT source;
    VariantInit(&source);
    HRESULT hr = VariantCopyInd(&source, pvarSrc);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    if (source.vt == vt) {
        std::memcpy(&result, &source, sizeof(VARIANT));
        return Place(pvargDest, &result);
    }
    if (vt == VT_EMPTY || vt == VT_NULL) {
        const bool ok = vt == VT_EMPTY;
        VariantClear(&source);
        if (!ok)
            return DISP_E_TYPEMISMATCH;
        return Place(pvargDest, &result);
    }
    Value value;
    hr = ReadValue(source, &value);
    if (SUCCEEDED(hr))
        hr = Convert(value, wFlags, vt, &result);
    VariantClear(&source);
    if (FAILED(hr))
        return hr;
    return Place(pvargDest, &result);
}

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID /*lcid*/,
                            USHORT wFlags, VARTYPE vt) {
    return VariantChangeType(pvargDest, pvarSrc, wFlags, vt);
}
