// SYSTEMTIME and DATE: days since 1899-12-30, the time of day as the fraction.
#include "platform/com/VariantText.h"
#include "vellmark/OleAuto.h"

#include <cmath>

namespace {

constexpr bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int64_t y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (the civil-calendar algorithm).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

} // namespace

INT SystemTimeToVariantTime(SYSTEMTIME* lpSystemTime, DOUBLE* pvtime) {
    if (lpSystemTime == nullptr || pvtime == nullptr)
        return FALSE;
    const SYSTEMTIME& st = *lpSystemTime;
    if (st.wYear < 100 || st.wYear > 9999 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59)
        return FALSE;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kEpochOffset;
    const double frac = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
    // Before day 0 the whole part counts back but the time still counts forward.
    *pvtime = days < 0 ? static_cast<double>(days) - frac : static_cast<double>(days) + frac;
    return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* lpSystemTime) {
    if (lpSystemTime == nullptr || !(vtime >= kMinDate && vtime < kMaxDate + 1.0))
        return FALSE;
    const double whole = std::trunc(vtime);
    const double frac = std::fabs(vtime - whole);
    int64_t days = static_cast<int64_t>(whole);
    int64_t seconds = static_cast<int64_t>(std::floor(frac * 86400.0 + 0.5));
    if (seconds >= 86400) {
        // The next calendar day, counted forward in both halves of the range.
        seconds -= 86400;
        days += 1;
    }
    int64_t y = 0;
    int m = 0;
    int d = 0;
    CivilFromDays(days + kEpochOffset, &y, &m, &d);
    if (y > 9999)
        return FALSE;
    SYSTEMTIME& st = *lpSystemTime;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // 1899-12-30 was a Saturday.
    st.wDayOfWeek = static_cast<WORD>(((days + 6) % 7 + 7) % 7);
    st.wHour = static_cast<WORD>(seconds / 3600);
    st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    st.wSecond = static_cast<WORD>(seconds % 60);
    st.wMilliseconds = 0;
    return TRUE;
}
