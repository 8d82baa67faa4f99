// Date and time texts of the user's default locale. The stand-in knows one locale, the one the
// process starts with on a fresh system: short dates as "M/d/yyyy", times as "h:mm:ss tt".
#pragma once

#include "vellmark/WinTypes.h"

typedef DWORD LCID;
#define LOCALE_USER_DEFAULT 0x0400

// Both answer the units written with the NUL, or 0 for a null time, a field out of range or a
// buffer too small (nothing useful is written then). With cchDate (cchTime) 0 they answer the
// units needed. Only the default format (flags 0, a null format) is offered.
int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                   LPWSTR lpDateStr, int cchDate);
int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                   LPWSTR lpTimeStr, int cchTime);
