// Registration of the library as the in-process server of KvRed: the class, its two program
// identifiers, its type library and the library's two interfaces, all under HKEY_CLASSES_ROOT.
#pragma once

#include "vellmark/ComTypes.h"

// Writes the keys, with modulePath as the server (DllRegisterServer passes the library's own
// path). Keys of an earlier registration of the class are replaced. SELFREG_E_CLASS, with the
// partial keys removed again, when the registry refuses a write; E_INVALIDARG without a path.
HRESULT RegisterServer(const char16_t* modulePath);
// Removes what RegisterServer writes and nothing else: a program identifier that now names
// another class stays, and the shared CLSID, TypeLib and Interface keys stay unless they are
// left empty. S_OK also when nothing was registered.
HRESULT UnregisterServer();
