#include "platform/sys/Clock.h"

#include "platform/sys/LastError.h"

#include <ctime>
#include <mutex>
#include <optional>

namespace {

// FILETIME counts 100-nanosecond ticks from 1 January 1601, UTC.
constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr int64_t kDaysFrom1601To1970 = 134'774;
constexpr int64_t kMaxTicks = INT64_MAX;

struct ClockSettings {
    std::optional<int64_t> frozenUtcTicks;
    std::optional<LONG> biasMinutes;
};

std::mutex g_mutex;
ClockSettings g_settings;

ClockSettings Settings() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

// Days since 1 January 1970 of a proleptic Gregorian date (after H. Hinnant's civil algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int64_t DaysInMonth(int64_t y, int64_t m) {
    constexpr int64_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::optional<int64_t> TicksFromSystemTime(const SYSTEMTIME& st) {
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999)
        return std::nullopt;
    int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
    int64_t ms =
        ((int64_t(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * 1000 + st.wMilliseconds;
    return days * kTicksPerDay + ms * kTicksPerMs;
}

std::optional<SYSTEMTIME> SystemTimeFromTicks(int64_t ticks) {
    if (ticks < 0)
        return std::nullopt;
    int64_t days = ticks / kTicksPerDay;
    int64_t msOfDay = (ticks % kTicksPerDay) / kTicksPerMs;
    int64_t y, m, d;
    CivilFromDays(days - kDaysFrom1601To1970, y, m, d);
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1 January 1601 was a Monday
    st.wHour = static_cast<WORD>(msOfDay / 3'600'000);
    st.wMinute = static_cast<WORD>(msOfDay / 60'000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return st;
}

int64_t TicksFromFileTime(const FILETIME& ft) {
    return static_cast<int64_t>((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FileTimeFromTicks(int64_t ticks) {
    uint64_t v = static_cast<uint64_t>(ticks);
    return {static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

bool IsValidFileTime(const FILETIME& ft) {
    return (ft.dwHighDateTime & 0x80000000u) == 0;
}

int64_t NowUtcTicks(const ClockSettings& s) {
    if (s.frozenUtcTicks)
        return *s.frozenUtcTicks;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t(ts.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond + ts.tv_nsec / 100;
}

// Local time minus UTC, in ticks, at the UTC instant given.
int64_t LocalOffsetTicks(const ClockSettings& s, int64_t utcTicks) {
    if (s.biasMinutes)
        return -int64_t(*s.biasMinutes) * kTicksPerMinute;
    int64_t seconds = utcTicks / kTicksPerSecond - kSecondsFrom1601To1970;
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return int64_t(local.tm_gmtoff) * kTicksPerSecond;
}

// Adds an offset, refusing results outside the FILETIME range.
std::optional<int64_t> Shift(int64_t ticks, int64_t offset) {
    if ((offset > 0 && ticks > kMaxTicks - offset) || ticks + offset < 0)
        return std::nullopt;
    return ticks + offset;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL WriteSystemTime(std::optional<int64_t> ticks, SYSTEMTIME* out) {
    std::optional<SYSTEMTIME> st = ticks ? SystemTimeFromTicks(*ticks) : std::nullopt;
    if (!st)
        return Fail(ERROR_INVALID_PARAMETER);
    *out = *st;
    return TRUE;
}

BOOL ShiftFileTime(const FILETIME* in, FILETIME* out, bool toLocal) {
    if (in == nullptr || out == nullptr || !IsValidFileTime(*in))
        return Fail(ERROR_INVALID_PARAMETER);
    ClockSettings s = Settings();
    int64_t offset = LocalOffsetTicks(s, NowUtcTicks(s));
    std::optional<int64_t> shifted = Shift(TicksFromFileTime(*in), toLocal ? offset : -offset);
    if (!shifted)
        return Fail(ERROR_INVALID_PARAMETER);
    *out = FileTimeFromTicks(*shifted);
    return TRUE;
}

} // namespace

void GetSystemTime(SYSTEMTIME* lpSystemTime) {
    if (lpSystemTime != nullptr)
        WriteSystemTime(NowUtcTicks(Settings()), lpSystemTime);
}

void GetLocalTime(SYSTEMTIME* lpSystemTime) {
    if (lpSystemTime == nullptr)
        return;
    ClockSettings s = Settings();
    int64_t now = NowUtcTicks(s);
    std::optional<int64_t> local = Shift(now, LocalOffsetTicks(s, now));
    WriteSystemTime(local ? *local : now, lpSystemTime);
}

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime != nullptr)
        *lpSystemTimeAsFileTime = FileTimeFromTicks(NowUtcTicks(Settings()));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime) {
    if (lpSystemTime == nullptr || lpFileTime == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::optional<int64_t> ticks = TicksFromSystemTime(*lpSystemTime);
    if (!ticks)
        return Fail(ERROR_INVALID_PARAMETER);
    *lpFileTime = FileTimeFromTicks(*ticks);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
    if (lpFileTime == nullptr || lpSystemTime == nullptr || !IsValidFileTime(*lpFileTime))
        return Fail(ERROR_INVALID_PARAMETER);
    return WriteSystemTime(TicksFromFileTime(*lpFileTime), lpSystemTime);
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
    return ShiftFileTime(lpFileTime, lpLocalFileTime, true);
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime) {
    return ShiftFileTime(lpLocalFileTime, lpFileTime, false);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpUniversalTime, SYSTEMTIME* lpLocalTime) {
    if (lpUniversalTime == nullptr || lpLocalTime == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::optional<int64_t> utc = TicksFromSystemTime(*lpUniversalTime);
    if (!utc)
        return Fail(ERROR_INVALID_PARAMETER);
    int64_t offset;
    if (lpTimeZoneInformation == nullptr) {
        offset = LocalOffsetTicks(Settings(), *utc);
    } else if (lpTimeZoneInformation->DaylightDate.wMonth == 0) {
        int64_t bias =
            int64_t(lpTimeZoneInformation->Bias) + int64_t(lpTimeZoneInformation->StandardBias);
        offset = -bias * kTicksPerMinute;
    } else {
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    }
    return WriteSystemTime(Shift(*utc, offset), lpLocalTime);
}

BOOL SetTestClock(const SYSTEMTIME& utc) {
    std::optional<int64_t> ticks = TicksFromSystemTime(utc);
    if (!ticks)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.frozenUtcTicks = *ticks;
    return TRUE;
}

void ClearTestClock() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.frozenUtcTicks.reset();
}

void SetTimeZoneBiasMinutes(LONG bias) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.biasMinutes = bias;
}

void ClearTimeZoneBias() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.biasMinutes.reset();
}
