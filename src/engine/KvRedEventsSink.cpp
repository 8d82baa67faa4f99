#include "engine/KvRedEventsSink.h"

#include "vellmark/KvRedDispIds.h"
#include "vellmark/OleAuto.h"

namespace {

// args in DISPPARAMS order: the last parameter first.
HRESULT InvokeSink(IDispatch* sink, DISPID id, VARIANT* args, UINT count) {
    if (sink == nullptr)
        return E_POINTER;
    DISPPARAMS params = {args, nullptr, count, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                    &result, nullptr, nullptr);
    VariantClear(&result); // events have no result; drop whatever a sink left
    return hr;
}

HRESULT RaiseHandleEvent(IDispatch* sink, DISPID id, LONG handle) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = handle;
    return InvokeSink(sink, id, &arg, 1);
}

} // namespace

HRESULT RaiseFileOpen(IDispatch* sink, BSTR* fileName, LONG* goAhead) {
    if (fileName == nullptr || goAhead == nullptr)
        return E_POINTER;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_BYREF | VT_BSTR;
    args[1].pbstrVal = fileName;
    args[0].vt = VT_BYREF | VT_I4;
    args[0].plVal = goAhead;
    return InvokeSink(sink, KvRedEventsDispId::FileOpen, args, 2);
}

HRESULT RaiseNewElement(IDispatch* sink, LONG handle) {
    return RaiseHandleEvent(sink, KvRedEventsDispId::NewElement, handle);
}

HRESULT RaiseDeleteElement(IDispatch* sink, LONG handle) {
    return RaiseHandleEvent(sink, KvRedEventsDispId::DeleteElement, handle);
}

HRESULT RaiseChangeElement(IDispatch* sink, LONG handle) {
    return RaiseHandleEvent(sink, KvRedEventsDispId::ChangeElement, handle);
}

HRESULT RaisePickElement(IDispatch* sink, LONG handle) {
    return RaiseHandleEvent(sink, KvRedEventsDispId::PickElement, handle);
}
