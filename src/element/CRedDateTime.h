// A point in time held as an automation date (days since 30 December 1899, the fraction being
// the time of day) with a validity status. The engine turns its SYSTEMTIME stamps into the DATE
// values of the interface through it.
#pragma once

#include <cstdint>
#include <string>

#include "vellmark/ComTypes.h"
#include "vellmark/WinTypes.h"

class CRedDateTime {
public:
    static constexpr DWORD STATUS_VALID = 0;
    static constexpr DWORD STATUS_INVALID = 1;
    static constexpr DATE MIN_DATE = -657434.0; // 1 January 100
    static constexpr DATE MAX_DATE = 2958465.0; // 31 December 9999

    CRedDateTime();
    CRedDateTime(const CRedDateTime& other);
    CRedDateTime& operator=(const CRedDateTime& other);
    explicit CRedDateTime(const SYSTEMTIME& st);
    explicit CRedDateTime(DATE dt);
    explicit CRedDateTime(const VARIANT& v);
    explicit CRedDateTime(const FILETIME& ft);
    CRedDateTime(int year, int month, int day, int hour, int minute, int second);
    ~CRedDateTime() = default;

    void AssignDate(DATE dt);
    void AssignVariant(const VARIANT& v);
    void AssignSystemTime(const SYSTEMTIME& st);
    void AssignFileTime(const FILETIME& ft);

    // Accepts "h:mm:ss tt", "hh:mm:ss tt" (12-hour clock), "H:mm:ss" and "HH:mm:ss" (24-hour);
    // any other text changes nothing and gives false.
    bool SetTimeFormat(const std::u16string& format);
    void SetDefaultTimeFormat();

    static DATE GetNow();
    void SetToNow();

    // Calendar parts through the DATE-to-SYSTEMTIME conversion; -1 for an invalid value.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // Negative dates count whole days backwards but the fraction forwards; the linear day
    // count orders them and adds to them as plain numbers.
    static double DateToLinear(double x);
    static double LinearToDate(double x);

    bool operator<(const CRedDateTime& other) const;
    bool operator>(const CRedDateTime& other) const;
    bool operator<=(const CRedDateTime& other) const;
    bool operator>=(const CRedDateTime& other) const;
    CRedDateTime Add(double spanDays) const;
    CRedDateTime Subtract(const CRedDateTime& other) const;

    // Valid (true) inside 1 January 100 .. 31 December 9999, both included; sets m_status.
    bool CheckRange();

    DATE m_dt = 0.0;
    DWORD m_status = STATUS_VALID;
    bool m_TwelveHour = true;
    std::u16string m_TimeFormat;

private:
    int Part(WORD SYSTEMTIME::*field) const;
};
