// The entry points a host finds in libvellmark.so.
#include "engine/InterfaceGuard.h"
#include "engine/Module.h"
#include "platform/atl/Utf.h"
#include "vellmark/Server.h"

#include <dlfcn.h>
#include <string>

namespace {
// The path of this library, for the server key (a host may have loaded it from anywhere).
std::u16string LibraryPath() {
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname)
        return {};
    return Utf8ToUtf16(info.dli_fname);
}
} // namespace

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return GuardEntryPoint([&] { return ModuleGetClassObject(rclsid, riid, ppv); });
}

HRESULT DllCanUnloadNow() {
    return GuardEntryPoint([] { return ModuleCanUnloadNow(); });
}

HRESULT DllRegisterServer() {
    return GuardEntryPoint([] {
        const std::u16string path = LibraryPath();
        return ModuleRegisterServer(path.empty() ? nullptr : path.c_str());
    });
}

HRESULT DllUnregisterServer() {
    return GuardEntryPoint([] { return ModuleUnregisterServer(); });
}
