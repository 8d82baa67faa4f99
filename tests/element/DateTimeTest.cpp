/*
 * Checks CRedDateTime, which holds a moment as an automation date: whole days from 30 December
 * 1899 with the time of day as fraction. Before that day the number is negative but the fraction
 * still counts forward, so ordering and arithmetic go through a linear day count. The tests build
 * values from stamps, parts, variants and file times, and compare the number, the status and the
 * calendar parts. The last test sets the test clock and the time zone bias, and clears both again.
 */
#include <gtest/gtest.h>

#include "element/CRedDateTime.h"
#include "platform/sys/Clock.h"

namespace {

// Does no range check, so that impossible stamps such as month 13 or hour 24 can be built for the
// tests of refusal.
SYSTEMTIME Stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

struct StampCase {
    SYSTEMTIME st;
    DATE expected;
};

// 29 December 1899, 06:00 is day -1 with a quarter day, written -1.25 and not -0.75. The years 100
// and 9999 give the two ends of the range.
const StampCase kStampCases[] = {
    {Stamp(1899, 12, 30), 0.0},
    {Stamp(1899, 12, 31, 12), 1.5},
    {Stamp(1899, 12, 29, 6), -1.25},
    {Stamp(100, 1, 1), -657434.0},
    {Stamp(9999, 12, 31), 2958465.0},
    {Stamp(2000, 1, 1, 6), 36526.25},
    {Stamp(1899, 12, 30, 0, 0, 0, 999), 0.0}, // whole seconds only
};

TEST(DateTime, StampsBecomeAutomationDates) {
    for (const StampCase& c : kStampCases) {
        CRedDateTime t(c.st);
        EXPECT_EQ(t.m_status, CRedDateTime::STATUS_VALID) << c.expected;
        EXPECT_DOUBLE_EQ(t.m_dt, c.expected);
        EXPECT_TRUE(t.CheckRange()) << c.expected;
    }
}

// An invalid value has no calendar parts; GetYear answers -1 instead of a year.
TEST(DateTime, RefusedStampsAreInvalid) {
    for (const SYSTEMTIME& st : {Stamp(2024, 13, 1), Stamp(2024, 0, 1), Stamp(2024, 1, 1, 24)}) {
        CRedDateTime t(st);
        EXPECT_EQ(t.m_status, CRedDateTime::STATUS_INVALID) << st.wMonth << " " << st.wHour;
        EXPECT_EQ(t.GetYear(), -1);
    }
}

TEST(DateTime, CalendarPartsComeBack) {
    CRedDateTime t(Stamp(2024, 2, 29, 13, 45, 30));
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetMinute(), 45);
    EXPECT_EQ(t.GetSecond(), 30);

    CRedDateTime before(-1.25); // negative days count back, the fraction forward
    EXPECT_EQ(before.GetYear(), 1899);
    EXPECT_EQ(before.GetMonth(), 12);
    EXPECT_EQ(before.GetDay(), 29);
    EXPECT_EQ(before.GetHour(), 6);

    CRedDateTime parts(2024, 2, 29, 13, 45, 30);
    EXPECT_EQ(parts.m_status, CRedDateTime::STATUS_VALID);
    EXPECT_DOUBLE_EQ(parts.m_dt, t.m_dt);
    EXPECT_EQ(CRedDateTime(-1, 1, 1, 0, 0, 0).m_status, CRedDateTime::STATUS_INVALID);
    // 70000 does not fit the 16-bit year of SYSTEMTIME. Narrowed without a check it would become
    // 4464, a valid year, so the range has to be tested first.
    EXPECT_EQ(CRedDateTime(70000, 1, 1, 0, 0, 0).m_status, CRedDateTime::STATUS_INVALID);
}

// Below zero the whole part and the fraction pull in opposite directions: -1.25 is -1 + 0.25 =
// -0.75 on the linear scale, and -2.5 becomes -1.5. Whole days and dates from 0 on stay as they
// are.
TEST(DateTime, LinearDayCount) {
    const struct {
        double date;
        double linear;
    } cases[] = {{-1.25, -0.75}, {-2.5, -1.5}, {-3.0, -3.0},
                 {0.0, 0.0},     {1.5, 1.5},   {36526.25, 36526.25}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CRedDateTime::DateToLinear(c.date), c.linear) << c.date;
        EXPECT_DOUBLE_EQ(CRedDateTime::LinearToDate(c.linear), c.date) << c.linear;
    }
}

// Comparing the raw numbers would put -1.75 before -1.25, although 18:00 is later than 06:00 on
// the same day.
TEST(DateTime, OrderAndArithmeticFollowTheLinearCount) {
    const CRedDateTime morning(-1.25); // 29 December 1899, 06:00
    const CRedDateTime evening(-1.75); // 29 December 1899, 18:00
    EXPECT_TRUE(morning < evening);
    EXPECT_TRUE(evening > morning);
    EXPECT_TRUE(morning <= morning);
    EXPECT_TRUE(evening >= morning);
    EXPECT_FALSE(morning > evening);

    // Linear 0.25 - 0.5 is -0.25, which is day -1 plus 0.75 and so reads -1.75.
    const CRedDateTime earlier = CRedDateTime(0.25).Add(-0.5); // 30 Dec 06:00 less 12 hours
    EXPECT_DOUBLE_EQ(earlier.m_dt, -1.75);
    EXPECT_EQ(earlier.m_status, CRedDateTime::STATUS_VALID);
    // The operand -1.25 is -0.75 linear, and 1.5 + 0.75 = 2.25.
    EXPECT_DOUBLE_EQ(CRedDateTime(1.5).Subtract(morning).m_dt, 2.25);
}

// The step of 0.0001 day is under nine seconds, so the limits are tested closely on both sides.
TEST(DateTime, RangeEndsAreIncluded) {
    const struct {
        double date;
        bool inside;
    } cases[] = {
        {CRedDateTime::MIN_DATE, true},
        {CRedDateTime::MAX_DATE, true},
        {CRedDateTime::MIN_DATE - 0.0001, false},
        {CRedDateTime::MAX_DATE + 0.0001, false},
        {0.0, true},
    };
    for (const auto& c : cases) {
        CRedDateTime t(c.date);
        EXPECT_EQ(t.CheckRange(), c.inside) << c.date;
        EXPECT_EQ(t.m_status, c.inside ? CRedDateTime::STATUS_VALID : CRedDateTime::STATUS_INVALID);
    }
}

TEST(DateTime, OtherSources) {
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = 1.5;
    CRedDateTime fromVariant(v);
    EXPECT_EQ(fromVariant.m_status, CRedDateTime::STATUS_VALID);
    EXPECT_DOUBLE_EQ(fromVariant.m_dt, 1.5);
    // The date member still holds 1.5; the type tag alone makes the variant invalid.
    v.vt = VT_I4;
    EXPECT_EQ(CRedDateTime(v).m_status, CRedDateTime::STATUS_INVALID);

    const FILETIME start{0, 0}; // 1 January 1601
    CRedDateTime fromFileTime(start);
    EXPECT_EQ(fromFileTime.m_status, CRedDateTime::STATUS_VALID);
    EXPECT_DOUBLE_EQ(fromFileTime.m_dt, -109205.0);
    // The top bit of the 64-bit count is set, which the conversion to a system time refuses.
    EXPECT_EQ(CRedDateTime(FILETIME{0, 0x80000000u}).m_status, CRedDateTime::STATUS_INVALID);

    CRedDateTime copy(fromVariant);
    EXPECT_DOUBLE_EQ(copy.m_dt, 1.5);
    EXPECT_EQ(CRedDateTime().m_dt, 0.0);
}

TEST(DateTime, TimeFormats) {
    CRedDateTime t;
    EXPECT_EQ(t.m_TimeFormat, u"h:mm:ss tt");
    EXPECT_TRUE(t.m_TwelveHour);
    const struct {
        const char16_t* text;
        bool accepted;
        bool twelveHour;
    } cases[] = {
        {u"HH:mm:ss", true, false},  {u"hh:mm:ss tt", true, true}, {u"H:mm:ss", true, false},
        {u"h:mm:ss tt", true, true}, {u"h:mm", false, true},       {u"", false, true},
    };
    // A new object for each row, so that a refused text is seen to leave the default format and
    // the twelve-hour setting in place.
    for (const auto& c : cases) {
        CRedDateTime f;
        EXPECT_EQ(f.SetTimeFormat(c.text), c.accepted);
        EXPECT_EQ(f.m_TwelveHour, c.twelveHour);
        EXPECT_EQ(f.m_TimeFormat, c.accepted ? std::u16string(c.text) : u"h:mm:ss tt");
    }
}

} // namespace

namespace {

// 12:00 UTC with a bias of -60 is 13:00 local, hence 13 / 24 of a day after 36526. The fixed clock
// also makes the two readings equal.
TEST(DateTime, NowIsTheLocalClock) {
    ASSERT_TRUE(SetTestClock(Stamp(2000, 1, 1, 12)));
    SetTimeZoneBiasMinutes(-60); // one hour east of UTC
    CRedDateTime t;
    t.SetToNow();
    const DATE now = CRedDateTime::GetNow();
    // Clock and bias are cleared before the checks, so a failing check cannot leave them set for
    // later tests.
    ClearTimeZoneBias();
    ClearTestClock();
    EXPECT_EQ(t.m_status, CRedDateTime::STATUS_VALID);
    EXPECT_DOUBLE_EQ(t.m_dt, 36526.0 + 13.0 / 24.0);
    EXPECT_DOUBLE_EQ(now, t.m_dt);
}

} // namespace
