// Version information of the library. Only the library's own file carries it; the Windows calls
// answer for that file as they would for a module with a version resource.
#pragma once

#include "vellmark/WinTypes.h"

typedef UINT* PUINT;

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS__WINDOWS32 0x00000004u
#define VFT_DLL 0x00000002u

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

struct ModuleVersion {
    WORD major;
    WORD minor;
    WORD build;
    WORD revision;
    const char16_t* productVersion; // the same four parts as text, "1.0.0.0"
};

// The version of this library, kept equal to the project's version.
ModuleVersion GetModuleVersion();

// For the file GetModuleFileNameW(GetCurrentModuleHandle()) names: the size of its block. For any
// other file 0 with ERROR_RESOURCE_TYPE_NOT_FOUND. *lpdwHandle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the block (FALSE with ERROR_INSUFFICIENT_BUFFER when dwLen is too small for it).
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Only the root block u"\\" (the VS_FIXEDFILEINFO) is there to query.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
