#include "vellmark/ClassTable.h"

#include <new>
#include <vector>

namespace vm_com_detail {

struct ClassEntry {
    CLSID clsid;
    IUnknown* factory; // one reference, held until revoked
    DWORD cookie;
};

struct ClassTableData {
    std::vector<ClassEntry> entries;
    DWORD nextCookie = 1;
};

} // namespace vm_com_detail

using vm_com_detail::ClassTableData;

// The one table of the process. It is reached only through this non-inline function so that an
// executable and a shared library that both link the stand-in layer end up with one instance.
ClassTableData& ProcessClassTable();
ClassTableData& ProcessClassTable() {
    static ClassTableData table;
    return table;
}

HRESULT CoInitialize(LPVOID) {
    return S_OK;
}
HRESULT CoInitializeEx(LPVOID, DWORD) {
    return S_OK;
}
void CoUninitialize() {}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD /*dwClsContext*/,
                              DWORD /*flags*/, LPDWORD lpdwRegister) {
    if (pUnk == nullptr || lpdwRegister == nullptr)
        return E_INVALIDARG;
    *lpdwRegister = 0;
    ClassTableData& table = ProcessClassTable();
    try {
        table.entries.reserve(table.entries.size() + 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const DWORD cookie = table.nextCookie++;
    pUnk->AddRef();
    table.entries.push_back({rclsid, pUnk, cookie});
    *lpdwRegister = cookie;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    ClassTableData& table = ProcessClassTable();
    for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
        if (it->cookie == dwRegister) {
            IUnknown* factory = it->factory;
            table.entries.erase(it);
            factory->Release(); // after the table no longer names it
            return S_OK;
        }
    }
    return CO_E_OBJNOTREG;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD /*dwClsContext*/, LPVOID /*pvReserved*/,
                         REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    const ClassTableData& table = ProcessClassTable();
    for (auto it = table.entries.rbegin(); it != table.entries.rend(); ++it)
        if (it->clsid == rclsid)
            return it->factory->QueryInterface(riid, ppv);
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // The factory is held across the call, so a factory that revokes itself stays alive.
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}
