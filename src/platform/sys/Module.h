// Loading modules by name. Nothing is loaded from disk: a module answers LoadLibraryW only while
// a stand-in of the service it offers is registered under that name. The platform's own
// stand-ins ("D2D1.DLL") register themselves before main; withdrawing one plays a machine
// without it.
#pragma once

#include "vellmark/WinTypes.h"

typedef INT_PTR(WINAPI* FARPROC)();
// Answers the entry point of a built-in module by name, or null.
typedef FARPROC (*BuiltinProcLookup)(const char* procName);

// Names compare without regard to case, by their last path component, with ".DLL" added when
// they have no extension. Each success takes a reference that FreeLibrary gives back. Unknown
// names fail with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// Null with ERROR_PROC_NOT_FOUND for a name the module does not offer (and for ordinals), with
// ERROR_INVALID_HANDLE for a module that is not loaded.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// Null gives the program's own image; otherwise a loaded built-in module, or the image holding
// the stand-in layer (libvellmark.so in a host) by its file name.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// The full path; truncated to nSize - 1 units plus NUL, returning nSize with
// ERROR_INSUFFICIENT_BUFFER, when it does not fit. 0 for an unknown module.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// The image that holds this code: the library a host loaded, or a test program linked with it.
HMODULE GetCurrentModuleHandle();

// Makes LoadLibraryW(name) succeed from now on; lookup answers GetProcAddress. Registering a name
// again replaces the lookup. A null lookup withdraws the module from later loads.
void RegisterBuiltinModule(const char16_t* name, BuiltinProcLookup lookup);
