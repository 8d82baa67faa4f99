// The in-process class table behind CoCreateInstance. Hosts and tests register the class
// factories of their own components; there is no registry lookup and no out-of-process server.
// The table is one per process and lives in libvellmark.so: a host registers its own components
// (the page transform) there through these exported calls.
#pragma once

#include "vellmark/ComTypes.h"

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

// There is nothing to start or stop: both answer S_OK.
VELLMARK_API HRESULT CoInitialize(LPVOID pvReserved);
VELLMARK_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
VELLMARK_API void CoUninitialize();

// pUnk must answer IClassFactory; the table keeps a reference until the cookie is revoked. A
// later registration of the same class wins over an earlier one until it is revoked.
VELLMARK_API HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext,
                                           DWORD flags, LPDWORD lpdwRegister);
// CO_E_OBJNOTREG for a cookie that is not registered.
VELLMARK_API HRESULT CoRevokeClassObject(DWORD dwRegister);
// REGDB_E_CLASSNOTREG when the class is not in the table.
VELLMARK_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved,
                                      REFIID riid, LPVOID* ppv);
VELLMARK_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                      REFIID riid, LPVOID* ppv);
