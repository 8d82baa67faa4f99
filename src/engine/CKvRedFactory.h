// The class factory of KvRed: one CKvRed per CreateInstance, aggregation allowed.
#pragma once

#include "vellmark/ComTypes.h"

class CKvRedFactory final : public IClassFactory {
public:
    static HRESULT Create(REFIID riid, void** ppv);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

private:
    CKvRedFactory();
    ~CKvRedFactory() override;
    ULONG m_refs = 1;
};
