// The entry points of libvellmark.so, the in-process server of KvRed. A host that links the
// library calls them directly; a host that loads it with dlopen finds them by these names and
// calls them through the pointer types below.
#pragma once

#include "vellmark/ComTypes.h"

extern "C" {
// The class factory of CLSID_KvRed (CLASS_E_CLASSNOTAVAILABLE for any other class).
VELLMARK_API HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// S_OK when no object of the library is alive and no factory is locked, else S_FALSE.
VELLMARK_API HRESULT DllCanUnloadNow();
// Writes and removes the in-process server keys in the registry file (VELLMARK_REGISTRY).
VELLMARK_API HRESULT DllRegisterServer();
VELLMARK_API HRESULT DllUnregisterServer();
}

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
