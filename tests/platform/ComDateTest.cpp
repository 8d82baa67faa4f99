#include "vellmark/OleAuto.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
    SYSTEMTIME st = {};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    return st;
}

} // namespace

TEST(ComDate, KnownDatesAndBack) {
    struct Case {
        SYSTEMTIME st;
        double date;
        WORD dayOfWeek;
    };
    const Case cases[] = {
        {Make(1899, 12, 30), 0.0, 6},
        {Make(1899, 12, 31), 1.0, 0},
        {Make(1900, 1, 1), 2.0, 1},
        {Make(1900, 3, 1), 61.0, 4},
        {Make(2000, 1, 1), 36526.0, 6},
        {Make(2000, 1, 1, 18, 0, 0), 36526.75, 6},
        {Make(2024, 2, 29, 12), 45351.5, 4},
        {Make(1899, 12, 29, 6), -1.25, 5}, // before day 0 the time still counts forward
        {Make(1899, 12, 28, 18), -2.75, 4},
        {Make(1800, 1, 1), -36522.0, 3},
        {Make(100, 1, 1), -657434.0, 5},
        {Make(9999, 12, 31), 2958465.0, 5},
        {Make(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        SYSTEMTIME st = c.st;
        double d = 1e9;
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &d));
        EXPECT_DOUBLE_EQ(d, c.date);
        SYSTEMTIME back = {};
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
}

TEST(ComDate, FailsOutsideTheRangeAndForBadFields) {
    const SYSTEMTIME bad[] = {
        Make(99, 12, 31),     Make(10000, 1, 1),       Make(2001, 2, 29),
        Make(2000, 13, 1),    Make(2000, 0, 1),        Make(2000, 1, 0),
        Make(2000, 1, 1, 24), Make(2000, 1, 1, 0, 60), Make(2000, 1, 1, 0, 0, 60)};
    for (SYSTEMTIME st : bad) {
        double d = 0;
        EXPECT_FALSE(SystemTimeToVariantTime(&st, &d)) << st.wYear << "-" << st.wMonth;
    }
    SYSTEMTIME st;
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(NAN, &st));
}

TEST(ComDate, RoundsToTheNearestSecondAndIgnoresMilliseconds) {
    SYSTEMTIME st;
    ASSERT_TRUE(VariantTimeToSystemTime(36526.0 + 59.6 / 86400.0, &st));
    EXPECT_EQ(st.wMinute, 1);
    EXPECT_EQ(st.wSecond, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(36526.0 + 86399.7 / 86400.0, &st));
    EXPECT_EQ(st.wDay, 2); // rolls over into the next day
    EXPECT_EQ(st.wHour, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(-1.0 - 86399.7 / 86400.0, &st));
    EXPECT_EQ(st.wDay, 30); // 1899-12-29 24:00 is 1899-12-30 00:00
    EXPECT_EQ(st.wMonth, 12);
    SYSTEMTIME withMs = Make(2000, 1, 1, 12);
    withMs.wMilliseconds = 999;
    double d = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&withMs, &d));
    EXPECT_EQ(d, 36526.5);
}
