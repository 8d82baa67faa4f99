// The dispatch table of IKvRed: one entry per member of the interface, in type-library order
// (dispatch id, then a property's get before its put). Each entry gives the member's name,
// dispatch id, invoke kind, parameters and the small function that calls the member on an IKvRed
// with arguments already converted to the declared types. IDispatch::GetIDsOfNames and
// IDispatch::Invoke of the engine are driven by it (KvRedDispatcher), since there is no type
// library to ask.
#pragma once

#include "vellmark/IKvRed.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

enum class InvokeKind : WORD {
    Method = DISPATCH_METHOD,
    PropertyGet = DISPATCH_PROPERTYGET,
    PropertyPut = DISPATCH_PROPERTYPUT,
};

// Parameter flags, with the values of the type library's PARAMFLAG_FIN, _FOUT and _FRETVAL.
constexpr USHORT kParamIn = 0x01;
constexpr USHORT kParamOut = 0x02;
constexpr USHORT kParamRetval = 0x08;

struct DispatchParam {
    VARTYPE vt;   // declared type; VT_BYREF is part of it for pointer parameters
    USHORT flags; // kParamIn, kParamOut, kParamRetval
    constexpr bool IsRetval() const { return (flags & kParamRetval) != 0; }
    constexpr bool IsByRef() const { return (vt & VT_BYREF) != 0; }
    constexpr VARTYPE BaseType() const { return static_cast<VARTYPE>(vt & ~VT_BYREF); }
};

constexpr size_t kMaxDispatchParams = 11;

// The parameters of one member in declared order, the retval (when there is one) last.
struct DispatchParams {
    DispatchParam items[kMaxDispatchParams] = {};
    uint8_t count = 0;

    constexpr DispatchParams(std::initializer_list<DispatchParam> list) {
        for (const DispatchParam& p : list)
            items[count++] = p; // more than kMaxDispatchParams fails to compile in the table
    }
    constexpr const DispatchParam* begin() const { return items; }
    constexpr const DispatchParam* end() const { return items + count; }
    constexpr const DispatchParam& operator[](size_t i) const { return items[i]; }
    constexpr size_t size() const { return count; }
};

// Calls one member. args holds one VARIANT per declared parameter in declared order (not the
// reversed order of DISPPARAMS): an input holds a value of the declared type, a pointer
// parameter holds VT_BYREF with the address the member writes to.
using DispatchInvoker = HRESULT (*)(IKvRed* object, VARIANT* args);

struct DispatchEntry {
    const char16_t* name;
    DISPID id;
    InvokeKind kind;
    DispatchParams params;
    DispatchInvoker invoke;

    // Arguments a caller passes: every parameter except the retval.
    constexpr size_t ArgumentCount() const {
        size_t n = 0;
        for (const DispatchParam& p : params)
            n += p.IsRetval() ? 0 : 1;
        return n;
    }
    // Type of the value Invoke hands back in pVarResult; VT_EMPTY when the member has none.
    constexpr VARTYPE ResultType() const {
        return params.count > 0 && params[params.count - 1].IsRetval()
                   ? params[params.count - 1].BaseType()
                   : static_cast<VARTYPE>(VT_EMPTY);
    }
};

// All 217 entries of IKvRed.
std::span<const DispatchEntry> KvRedDispatchTable();

// The entry of id whose invoke kind is among flags (DISPATCH_METHOD, DISPATCH_PROPERTYGET,
// DISPATCH_PROPERTYPUT, combined as callers combine them); a put is preferred when flags ask for
// one. Null when no such entry exists.
const DispatchEntry* FindDispatchEntry(DISPID id, WORD flags);

// The dispatch id of a member name, compared without regard to case as Automation does;
// DISPID_UNKNOWN when no member has that name. name may be null.
DISPID FindDispatchId(const char16_t* name);
