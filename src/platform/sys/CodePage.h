// Code page conversions. CP_UTF8, and CP_ACP/CP_OEMCP/CP_THREAD_ACP, which are taken as UTF-8
// too. MultiByteToWideChar also reads the Windows code pages that fonts' character sets name
// (874, 932, 936, 949, 950, 1250 to 1258, 1361). Other code pages fail with
// ERROR_INVALID_PARAMETER.
//
// Windows' size rules hold: a source length of -1 means "up to and including the NUL" (the NUL
// is converted and counted); a destination size of 0 asks for the size needed; a destination
// too small fails with ERROR_INSUFFICIENT_BUFFER and answers 0. Invalid sequences become U+FFFD
// (or "?" bytes' UTF-8 equivalent), unless MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS asks for
// failure with ERROR_NO_UNICODE_TRANSLATION.
#pragma once

#include "vellmark/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define ERROR_NO_UNICODE_TRANSLATION 1113

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// lpDefaultChar is not used with UTF-8; *lpUsedDefaultChar, when asked, is set to FALSE.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar);
