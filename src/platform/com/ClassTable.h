// The in-process class table behind CoCreateInstance. Hosts and tests register the class
// factories of their own components; there is no registry lookup and no out-of-process server.
// The table is one per process: the sample host and the engine library share it.
#pragma once

#include "vellmark/ComTypes.h"

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

// There is nothing to start or stop: both answer S_OK.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();

// pUnk must answer IClassFactory; the table keeps a reference until the cookie is revoked. A
// later registration of the same class wins over an earlier one until it is revoked.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister);
// CO_E_OBJNOTREG for a cookie that is not registered.
HRESULT CoRevokeClassObject(DWORD dwRegister);
// REGDB_E_CLASSNOTREG when the class is not in the table.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv);
