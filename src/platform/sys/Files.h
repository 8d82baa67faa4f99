// Win32 and C-runtime file calls over POSIX. Names are UTF-16; both '/' and '\\' separate folders,
// as on Windows, so a name built with backslashes reaches the same file as one built with slashes.
// Handles are entries of a table: a stale or foreign handle fails the call and is never followed.
#pragma once

#include <cstdio>
#include <string>

#include "vellmark/WinTypes.h"

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(0xFFFFFFFF))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFF))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
#define REPLACEFILE_WRITE_THROUGH 0x00000001u

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// A desired access of 0 opens the file only to ask about it (GetFinalPathNameByHandleW). A
// failure leaves its reason in the thread's last-error word: ERROR_FILE_EXISTS for a name that
// is taken, ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT where the folder or the file may not be
// written, ERROR_DISK_FULL and the like for the rest.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL CloseHandle(HANDLE hObject);
// Puts the file's data on the disk before it returns.
BOOL FlushFileBuffers(HANDLE hFile);
// Ends the file at its file pointer.
BOOL SetEndOfFile(HANDLE hFile);
// Starts putting the data written so far on the disk and returns without waiting for it, so that
// a later FlushFileBuffers has less to wait for. Only a hint: it reports nothing.
void StartWriteBack(HANDLE hFile);
// An exclusive lock of the byte range, taken at once or refused with ERROR_LOCK_VIOLATION; it
// ends when the handle is closed. On a handle opened for reading only it still keeps every other
// handle's lock out. Processes that open the file without asking for a lock are not kept out.
BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
              DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh);
// The path of the opened file with every symbolic link resolved (a POSIX path, absolute); the
// length without the NUL, or the size needed when the buffer is too small, 0 on failure.
DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath,
                                DWORD dwFlags);

BOOL DeleteFileW(LPCWSTR lpFileName);
// With MOVEFILE_WRITE_THROUGH the move is on the disk when the call returns (FALSE when the
// folder could not be flushed after the move).
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// Puts the replacement file in place of the replaced one, which keeps its access rights. No
// backup file is supported (lpBackupFileName must be null). REPLACEFILE_WRITE_THROUGH as
// MOVEFILE_WRITE_THROUGH.
BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName,
                  LPCWSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude,
                  LPVOID lpReserved);
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
DWORD GetFileAttributesW(LPCWSTR lpFileName);

// Enumeration of one folder. The last part of the pattern may hold '*' and '?'; letters match
// without regard to case. Entries whose names cannot be written as a Windows name (a backslash,
// bytes that are not UTF-8, longer than MAX_PATH - 1) are passed over.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// The temporary folder: $TMPDIR when it names a folder, else /tmp; always with a trailing '/'.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// With uUnique 0 the file is created here, exclusively and readable by its owner only (0600), so
// no other user can open or replace it. lpTempFileName must hold MAX_PATH characters.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                      LPWSTR lpTempFileName);
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

FILE* _wfopen(LPCWSTR filename, LPCWSTR mode);
int _wremove(LPCWSTR path);

// The POSIX spelling of a wide name: UTF-8, every backslash turned into '/'. False for a name
// that is not valid UTF-16 (an unpaired surrogate), which therefore names no file.
bool PosixPathFromWide(LPCWSTR name, std::string& out);
