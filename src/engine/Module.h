// The library's module state: counts of live objects and server locks, which DllCanUnloadNow
// reports, and the class objects a host obtains through DllGetClassObject.
#pragma once

#include "vellmark/ComTypes.h"

void ModuleLock();
void ModuleUnlock();
LONG ModuleLockCount();

HRESULT ModuleGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT ModuleCanUnloadNow();
// modulePath is the library's own file, which the server key names.
HRESULT ModuleRegisterServer(const char16_t* modulePath);
HRESULT ModuleUnregisterServer();
