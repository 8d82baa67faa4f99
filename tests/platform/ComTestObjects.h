// Small COM objects for the platform tests: a counted IDispatch whose value property answers a
// given VARIANT and that records the calls it receives.
#pragma once

#include "vellmark/OleAuto.h"

#include <vector>

class CountedDispatch : public IDispatch {
public:
    CountedDispatch() { VariantInit(&value); }
    virtual ~CountedDispatch() { VariantClear(&value); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || (hasExtraIid && riid == extraIid)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        invoked.push_back(id);
        if (params != nullptr && params->cArgs > 0)
            lastArgCount = params->cArgs;
        if (id == DISPID_VALUE && (flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr)
            return VariantCopy(result, &value);
        return S_OK;
    }

    ULONG refs = 1; // the test holds the first reference
    bool hasExtraIid = false;
    IID extraIid = {};
    VARIANT value;
    std::vector<DISPID> invoked;
    UINT lastArgCount = 0;
};

// An object that answers only IUnknown.
class PlainUnknown : public IUnknown {
public:
    virtual ~PlainUnknown() = default;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};
