// The WinINet calls used for markup at http and https addresses, over libcurl. Only http and
// https are spoken, redirects included, and server certificates are verified.
//
// InternetOpenUrlW sends a GET and waits for the whole answer, which InternetReadFile then hands
// out (InternetSetFilePointer moves within it). A request made with HttpOpenRequestW streams its
// body: HttpSendRequestExW connects and sends the headers, InternetWriteFile hands each piece to
// the server, HttpEndRequestW waits for the answer. HttpQueryInfoW gives the status code.
//
// Every transfer keeps to the limits of InetSettings.h: an overall time that grows with the
// size, a low-speed floor, the largest answer taken, and the certificate authorities trusted.
#pragma once

#include "vellmark/WinTypes.h"

typedef WORD INTERNET_PORT;
typedef uintptr_t DWORD_PTR;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_SECURE 0x00800000u

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SERVICE_HTTP 3

#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define ICU_DECODE 0x10000000u

enum INTERNET_SCHEME {
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
};

struct URL_COMPONENTSW {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

struct INTERNET_BUFFERSW {
    DWORD dwStructSize;
    INTERNET_BUFFERSW* Next;
    LPCWSTR lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
};

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy,
                        LPCWSTR lpszProxyBypass, DWORD dwFlags);
HINTERNET InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl, LPCWSTR lpszHeaders,
                           DWORD dwHeadersLength, DWORD dwFlags, DWORD_PTR dwContext);
BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                      LPDWORD lpdwNumberOfBytesRead);
DWORD InternetSetFilePointer(HINTERNET hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                             DWORD dwMoveMethod, DWORD_PTR dwContext);

// Splits an address into its parts. Each part given a buffer is copied there (the length holds
// the buffer's size in characters on entry, the part's length on return; a part too long for its
// buffer fails the call). The path keeps the query when no buffer for it is given.
// With ICU_DECODE the user name and password are copied with their %XX escapes decoded, as
// InternetOpenUrlW sends them; they then need buffers. Host and path stay as written, since
// they are sent that way.
BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags,
                       URL_COMPONENTSW* lpUrlComponents);
HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCWSTR lpszUserName, LPCWSTR lpszPassword, DWORD dwService,
                           DWORD dwFlags, DWORD_PTR dwContext);
HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName,
                           LPCWSTR lpszVersion, LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes,
                           DWORD dwFlags, DWORD_PTR dwContext);
BOOL HttpSendRequestExW(HINTERNET hRequest, INTERNET_BUFFERSW* lpBuffersIn,
                        INTERNET_BUFFERSW* lpBuffersOut, DWORD dwFlags, DWORD_PTR dwContext);
BOOL InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                       LPDWORD lpdwNumberOfBytesWritten);
BOOL HttpEndRequestW(HINTERNET hRequest, INTERNET_BUFFERSW* lpBuffersOut, DWORD dwFlags,
                     DWORD_PTR dwContext);
BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                    LPDWORD lpdwBufferLength, LPDWORD lpdwIndex);
BOOL InternetCloseHandle(HINTERNET hInternet);
