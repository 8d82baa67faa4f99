// The registry, kept in one text file: the path in VELLMARK_REGISTRY, else
// $XDG_CONFIG_HOME/vellmark/registry.txt, else ~/.config/vellmark/registry.txt. Every call reads
// the file afresh and every change rewrites it whole (a temporary file in the same folder, then a
// rename), under a lock, so processes sharing it see each other's keys and a crash never leaves
// half a registry. Key and value names compare without regard to case. A file that cannot be
// read as a registry is never overwritten: every call answers ERROR_BADDB until it is mended.
// There is no security here: the access asked for is kept only to refuse writes through a handle
// opened for reading, as Windows does.
#pragma once

#include "vellmark/WinTypes.h"

#include "platform/sys/LastError.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT HandleFromValue<HKEY>(0x80000000u)
#define HKEY_CURRENT_USER HandleFromValue<HKEY>(0x80000001u)
#define HKEY_LOCAL_MACHINE HandleFromValue<HKEY>(0x80000002u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

struct SECURITY_ATTRIBUTES;

// Creates every missing key of lpSubKey below hKey, or opens it.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                        DWORD dwOptions, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
// A null or empty name is the key's default value. The bytes are kept as given.
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData);
// Without lpData: the size only. ERROR_MORE_DATA with the size needed when it does not fit.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// Deletes lpSubKey with everything below it; with a null lpSubKey, the subkeys and values of hKey.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// The counts of subkeys and values and the longest names (in units, without NUL) and data (in
// bytes). No class names, security descriptors or write times are kept: those answer 0.
LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);
// The subkeys in order of their names. *lpcchName: in the room in units with the NUL, out the
// length without it. ERROR_NO_MORE_ITEMS past the last one.
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                      LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                      FILETIME* lpftLastWriteTime);
