#include "platform/sys/Clock.h"

#include "platform/sys/LastError.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override {
        ClearTestClock();
        ClearTimeZoneBias();
    }
};

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

uint64_t Ticks(const FILETIME& ft) {
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void ExpectSame(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    EXPECT_EQ(a.wYear, b.wYear);
    EXPECT_EQ(a.wMonth, b.wMonth);
    EXPECT_EQ(a.wDay, b.wDay);
    EXPECT_EQ(a.wHour, b.wHour);
    EXPECT_EQ(a.wMinute, b.wMinute);
    EXPECT_EQ(a.wSecond, b.wSecond);
    EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

TEST_F(ClockTest, KnownFileTimes) {
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
        WORD dayOfWeek;
    };
    const Case cases[] = {
        {Time(1601, 1, 1), 0, 1},                     // a Monday
        {Time(1970, 1, 1), 116444736000000000ull, 4}, // the Unix epoch, a Thursday
        {Time(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ull, 2},   // a Tuesday
        {Time(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5}, // a Friday
    };
    for (const Case& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        ExpectSame(back, c.st);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
    }
}

TEST_F(ClockTest, InvalidSystemTimesAreRefused) {
    const SYSTEMTIME cases[] = {
        Time(1600, 12, 31),
        Time(2023, 13, 1),
        Time(2023, 0, 1),
        Time(2023, 2, 29),
        Time(1900, 2, 29),
        Time(2023, 4, 31),
        Time(2023, 1, 0),
        Time(2023, 1, 1, 24),
        Time(2023, 1, 1, 0, 60),
        Time(2023, 1, 1, 0, 0, 60),
        Time(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : cases) {
        FILETIME ft{7, 7};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ft.dwLowDateTime, 7u);
    }
    FILETIME tooLarge{0, 0x80000000u};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST_F(ClockTest, FrozenClockAndBiasDriveEveryCall) {
    ASSERT_TRUE(SetTestClock(Time(2024, 3, 31, 23, 30, 5, 7)));
    SetTimeZoneBiasMinutes(-120); // two hours east of UTC

    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    ExpectSame(utc, Time(2024, 3, 31, 23, 30, 5, 7));
    ExpectSame(local, Time(2024, 4, 1, 1, 30, 5, 7));
    EXPECT_EQ(local.wDayOfWeek, 1); // 1 April 2024 was a Monday

    FILETIME now{}, expected{};
    GetSystemTimeAsFileTime(&now);
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &expected));
    EXPECT_EQ(Ticks(now), Ticks(expected));

    FILETIME localFt{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&now, &localFt));
    EXPECT_EQ(Ticks(localFt) - Ticks(now), 2ull * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&localFt, &back));
    EXPECT_EQ(Ticks(back), Ticks(now));

    SYSTEMTIME converted{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &converted));
    ExpectSame(converted, local);
}

TEST_F(ClockTest, ZoneWestOfUtcGoesBackADay) {
    SetTimeZoneBiasMinutes(300);
    SYSTEMTIME utc = Time(2024, 1, 1, 3, 0), local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    ExpectSame(local, Time(2023, 12, 31, 22, 0));
}

TEST_F(ClockTest, ExplicitZoneWithoutDaylightRule) {
    TIME_ZONE_INFORMATION tz{};
    tz.Bias = -330; // five and a half hours east
    SYSTEMTIME utc = Time(2024, 6, 1, 20, 0), local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &utc, &local));
    ExpectSame(local, Time(2024, 6, 2, 1, 30));
    tz.DaylightDate.wMonth = 3;
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&tz, &utc, &local));
}

TEST_F(ClockTest, ConversionsThatLeaveTheRangeFail) {
    SetTimeZoneBiasMinutes(60);
    FILETIME zero{0, 0}, out{};
    EXPECT_FALSE(FileTimeToLocalFileTime(&zero, &out));
    SYSTEMTIME first = Time(1601, 1, 1), local{};
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &first, &local));
}

TEST_F(ClockTest, InvalidTestClockIsRefusedAndRealClockRuns) {
    EXPECT_FALSE(SetTestClock(Time(2024, 2, 30)));
    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

} // namespace
