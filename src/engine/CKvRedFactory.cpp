#include "engine/CKvRedFactory.h"

#include "engine/CKvRed.h"
#include "engine/Module.h"

#include <new>

CKvRedFactory::CKvRedFactory() {
    ModuleLock();
}
CKvRedFactory::~CKvRedFactory() {
    ModuleUnlock();
}

HRESULT CKvRedFactory::Create(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto* factory = new (std::nothrow) CKvRedFactory();
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

HRESULT CKvRedFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CKvRedFactory::AddRef() {
    return ++m_refs;
}

ULONG CKvRedFactory::Release() {
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CKvRedFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    return CKvRed::CreateInstance(pUnkOuter, riid, ppvObject);
}

HRESULT CKvRedFactory::LockServer(BOOL fLock) {
    if (fLock)
        ModuleLock();
    else
        ModuleUnlock();
    return S_OK;
}
