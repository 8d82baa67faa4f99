// System time, local time and the FILETIME and SYSTEMTIME conversions, all answered from one
// clock and one time zone. By default these are the real clock and the process's local zone;
// a test can freeze the clock at a UTC time and give the zone a fixed bias.
#pragma once

#include "vellmark/WinTypes.h"

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);

// FALSE (ERROR_INVALID_PARAMETER) for a field out of range or a year outside 1601 to 30827;
// wDayOfWeek is not looked at.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// FALSE for a value of 2^63 or more; fills wDayOfWeek.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
// As on Windows, these two apply the zone's offset of the present moment, whatever the date of
// the value converted.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime);
// With a null zone: the current zone's offset at that instant (daylight saving included). With a
// zone: its Bias and StandardBias when it has no daylight rule; zones with daylight rules are
// refused (ERROR_CALL_NOT_IMPLEMENTED).
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpUniversalTime, SYSTEMTIME* lpLocalTime);

// Test side. Freezes the clock at utc (FALSE and no change for an invalid time).
BOOL SetTestClock(const SYSTEMTIME& utc);
void ClearTestClock();
// Windows' convention: UTC = local time + bias, so a zone one hour east of UTC has bias -60.
void SetTimeZoneBiasMinutes(LONG bias);
void ClearTimeZoneBias();
