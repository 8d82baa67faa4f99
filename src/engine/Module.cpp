#include "engine/Module.h"

#include "engine/CKvRedFactory.h"
#include "engine/Registration.h"
#include "platform/sys/Module.h"
#include "vellmark/KvRedIds.h"

#include <atomic>

namespace {
// Live objects (engine objects and class factories) plus LockServer locks. Calls arrive on the
// host's apartment thread; the atomic only keeps a stray thread from corrupting the count.
std::atomic<LONG> g_lockCount{0};
} // namespace

void ModuleLock() {
    ++g_lockCount;
}
void ModuleUnlock() {
    --g_lockCount;
}
LONG ModuleLockCount() {
    return g_lockCount.load();
}

HRESULT ModuleGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_KvRed)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CKvRedFactory::Create(riid, ppv);
}

HRESULT ModuleCanUnloadNow() {
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT ModuleRegisterServer(const char16_t* modulePath) {
    return RegisterServer(modulePath);
}
HRESULT ModuleUnregisterServer() {
    return UnregisterServer();
}
