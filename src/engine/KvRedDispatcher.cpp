#include "engine/KvRedDispatcher.h"

#include "engine/DispatchTable.h"
#include "vellmark/OleAuto.h"

#include <cstring>

namespace {

bool IsMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == static_cast<SCODE>(DISP_E_PARAMNOTFOUND);
}

VARIANT EmptyVariant() {
    VARIANT v;
    std::memset(&v, 0, sizeof v);
    return v;
}

// The arguments of one call in declared order, with the storage of outputs that do not go
// straight to the caller's reference. Every value the frame owns is cleared when it ends.
class ArgumentFrame {
public:
    ArgumentFrame() {
        for (size_t i = 0; i < kMaxDispatchParams; ++i) {
            args[i] = EmptyVariant();
            local[i] = EmptyVariant();
        }
    }
    ArgumentFrame(const ArgumentFrame&) = delete;
    ArgumentFrame& operator=(const ArgumentFrame&) = delete;
    ~ArgumentFrame() {
        for (size_t i = 0; i < kMaxDispatchParams; ++i) {
            if (ownsArg[i])
                VariantClear(&args[i]);
            if (ownsLocal[i])
                VariantClear(&local[i]);
        }
    }

    // An input converted to its declared type.
    HRESULT SetInput(size_t i, const DispatchParam& p, const VARIANT& source) {
        VARIANT value = EmptyVariant();
        HRESULT hr = VariantCopyInd(&value, &source);
        if (FAILED(hr))
            return hr;
        if (IsMissing(value))
            return DISP_E_PARAMNOTOPTIONAL;
        if (p.vt == VT_VARIANT) {
            args[i] = value; // taken over as it stands
        } else {
            hr = VariantChangeType(&args[i], &value, 0, p.vt);
            VariantClear(&value);
            if (FAILED(hr))
                return hr;
        }
        ownsArg[i] = true;
        return S_OK;
    }

    // An output the caller passed: its own reference, or a variant that receives the value.
    HRESULT SetOutput(size_t i, const DispatchParam& p, const VARIANT& source) {
        if (IsMissing(source))
            return DISP_E_PARAMNOTOPTIONAL;
        if (source.vt == p.vt) {
            args[i] = source; // the member writes through the caller's reference
            return S_OK;
        }
        if (source.vt == (VT_BYREF | VT_VARIANT) && source.pvarVal != nullptr) {
            UseLocal(i, p);
            target[i] = source.pvarVal;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }

    // The retval, kept here until it is handed to the caller.
    void SetRetval(size_t i, const DispatchParam& p) { UseLocal(i, p); }

    // Moves the values of outputs kept here into the caller's variants.
    void DeliverOutputs(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (target[i] == nullptr)
                continue;
            VariantClear(target[i]);
            *target[i] = local[i];
            ownsLocal[i] = false;
        }
    }

    // Moves the retval at i into result, or drops it when there is no result variant.
    void DeliverRetval(size_t i, VARIANT* result) {
        if (result == nullptr)
            return;
        *result = local[i];
        ownsLocal[i] = false;
    }

    VARIANT args[kMaxDispatchParams];

private:
    void UseLocal(size_t i, const DispatchParam& p) {
        local[i].vt = p.BaseType();
        ownsLocal[i] = true;
        args[i].vt = p.vt;
        args[i].byref = &local[i].llVal; // every scalar member of the union starts here
    }

    VARIANT local[kMaxDispatchParams];
    VARIANT* target[kMaxDispatchParams] = {};
    bool ownsArg[kMaxDispatchParams] = {};
    bool ownsLocal[kMaxDispatchParams] = {};
};

HRESULT CheckNamedArguments(const DispatchEntry& entry, const DISPPARAMS& params) {
    if (params.cNamedArgs == 0)
        return S_OK;
    if (entry.kind == InvokeKind::PropertyPut && params.cNamedArgs == 1 &&
        params.rgdispidNamedArgs != nullptr && params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)
        return S_OK;
    return DISP_E_NONAMEDARGS;
}

// Fills the frame from the caller's arguments. Declared parameter i is rgvarg[cArgs - 1 - i];
// a put's value, declared last, is thereby rgvarg[0], where the named DISPID_PROPERTYPUT stands.
HRESULT PrepareArguments(const DispatchEntry& entry, const DISPPARAMS& params, ArgumentFrame& frame,
                         UINT* puArgErr) {
    for (size_t i = 0; i < entry.params.size(); ++i) {
        const DispatchParam& p = entry.params[i];
        if (p.IsRetval()) {
            frame.SetRetval(i, p);
            continue;
        }
        const UINT position = params.cArgs - 1 - static_cast<UINT>(i);
        const VARIANT& source = params.rgvarg[position];
        const HRESULT hr =
            p.IsByRef() ? frame.SetOutput(i, p, source) : frame.SetInput(i, p, source);
        if (FAILED(hr)) {
            if (puArgErr != nullptr)
                *puArgErr = position;
            return hr;
        }
    }
    return S_OK;
}

HRESULT ReportFailure(HRESULT hr, EXCEPINFO* pExcepInfo) {
    if (pExcepInfo != nullptr) {
        std::memset(pExcepInfo, 0, sizeof *pExcepInfo);
        pExcepInfo->scode = hr;
    }
    return DISP_E_EXCEPTION;
}

HRESULT InvokeEntry(IKvRed* object, const DispatchEntry& entry, const DISPPARAMS& params,
                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    HRESULT hr = CheckNamedArguments(entry, params);
    if (FAILED(hr))
        return hr;
    if (params.cArgs != entry.ArgumentCount())
        return DISP_E_BADPARAMCOUNT;
    if (params.cArgs > 0 && params.rgvarg == nullptr)
        return E_INVALIDARG;

    ArgumentFrame frame;
    hr = PrepareArguments(entry, params, frame, puArgErr);
    if (FAILED(hr))
        return hr;

    const HRESULT result = entry.invoke(object, frame.args);
    frame.DeliverOutputs(entry.params.size());
    if (pVarResult != nullptr)
        *pVarResult = EmptyVariant();
    if (FAILED(result))
        return ReportFailure(result, pExcepInfo);
    if (entry.ResultType() != VT_EMPTY)
        frame.DeliverRetval(entry.params.size() - 1, pVarResult);
    return S_OK;
}

} // namespace

HRESULT KvRedDispatcher::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT KvRedDispatcher::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr)
        return E_POINTER;
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT KvRedDispatcher::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                       DISPID* rgDispId) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0)
        return S_OK;
    if (rgszNames == nullptr || rgDispId == nullptr)
        return E_POINTER;
    rgDispId[0] = FindDispatchId(rgszNames[0]);
    for (UINT i = 1; i < cNames; ++i)
        rgDispId[i] = DISPID_UNKNOWN;
    return rgDispId[0] == DISPID_UNKNOWN || cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT KvRedDispatcher::Invoke(IKvRed* object, DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                UINT* puArgErr) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (object == nullptr)
        return E_POINTER;
    const DispatchEntry* entry = FindDispatchEntry(dispIdMember, wFlags);
    if (entry == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    const DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return InvokeEntry(object, *entry, pDispParams != nullptr ? *pDispParams : none, pVarResult,
                       pExcepInfo, puArgErr);
}
