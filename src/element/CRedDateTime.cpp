#include "element/CRedDateTime.h"

#include <cmath>

#include "platform/sys/Clock.h"
#include "vellmark/OleAuto.h"

namespace {

constexpr const char16_t* kDefaultTimeFormat = u"h:mm:ss tt";

struct TimeFormat {
    const char16_t* picture;
    bool twelveHour;
};
constexpr TimeFormat kTimeFormats[] = {
    {u"h:mm:ss tt", true},
    {u"hh:mm:ss tt", true},
    {u"H:mm:ss", false},
    {u"HH:mm:ss", false},
};

// The conversion counts whole seconds: milliseconds are not part of a stamp's DATE.
bool ToDate(const SYSTEMTIME& st, DATE& dt) {
    SYSTEMTIME copy = st;
    copy.wMilliseconds = 0;
    double value = 0.0;
    if (!SystemTimeToVariantTime(&copy, &value))
        return false;
    dt = value;
    return true;
}

} // namespace

CRedDateTime::CRedDateTime() {
    SetDefaultTimeFormat();
}

CRedDateTime::CRedDateTime(const CRedDateTime& other) : m_dt(other.m_dt), m_status(other.m_status) {
    SetDefaultTimeFormat();
}

CRedDateTime& CRedDateTime::operator=(const CRedDateTime& other) {
    // Only the value travels; each object keeps its own time format, as a copy starts with the
    // default one.
    m_dt = other.m_dt;
    m_status = other.m_status;
    return *this;
}

CRedDateTime::CRedDateTime(const SYSTEMTIME& st) {
    AssignSystemTime(st);
    SetDefaultTimeFormat();
}

CRedDateTime::CRedDateTime(DATE dt) {
    AssignDate(dt);
    SetDefaultTimeFormat();
}

CRedDateTime::CRedDateTime(const VARIANT& v) {
    AssignVariant(v);
    SetDefaultTimeFormat();
}

CRedDateTime::CRedDateTime(const FILETIME& ft) {
    AssignFileTime(ft);
    SetDefaultTimeFormat();
}

CRedDateTime::CRedDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDefaultTimeFormat();
    m_dt = 0.0;
    m_status = STATUS_INVALID;
    const int parts[] = {year, month, day, hour, minute, second};
    for (int p : parts) {
        if (p < 0 || p > 0xFFFF)
            return; // would not survive the narrowing into a SYSTEMTIME field
    }
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    AssignSystemTime(st);
}

void CRedDateTime::AssignDate(DATE dt) {
    m_dt = dt;
    m_status = STATUS_VALID;
}

void CRedDateTime::AssignVariant(const VARIANT& v) {
    if (v.vt == VT_DATE) {
        AssignDate(v.date);
        return;
    }
    m_dt = 0.0;
    m_status = STATUS_INVALID;
}

void CRedDateTime::AssignSystemTime(const SYSTEMTIME& st) {
    DATE dt = 0.0;
    if (ToDate(st, dt)) {
        AssignDate(dt);
        return;
    }
    m_dt = 0.0;
    m_status = STATUS_INVALID;
}

void CRedDateTime::AssignFileTime(const FILETIME& ft) {
    SYSTEMTIME st{};
    if (FileTimeToSystemTime(&ft, &st)) {
        AssignSystemTime(st);
        return;
    }
    m_dt = 0.0;
    m_status = STATUS_INVALID;
}

bool CRedDateTime::SetTimeFormat(const std::u16string& format) {
    for (const TimeFormat& f : kTimeFormats) {
        if (format == f.picture) {
            m_TwelveHour = f.twelveHour;
            m_TimeFormat = format;
            return true;
        }
    }
    return false;
}

void CRedDateTime::SetDefaultTimeFormat() {
    SetTimeFormat(kDefaultTimeFormat);
}

DATE CRedDateTime::GetNow() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    DATE dt = 0.0;
    return ToDate(st, dt) ? dt : 0.0;
}

void CRedDateTime::SetToNow() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    AssignSystemTime(st);
}

int CRedDateTime::Part(WORD SYSTEMTIME::*field) const {
    SYSTEMTIME st{};
    if (m_status != STATUS_VALID || !VariantTimeToSystemTime(m_dt, &st))
        return -1;
    return st.*field;
}

int CRedDateTime::GetYear() const {
    return Part(&SYSTEMTIME::wYear);
}
int CRedDateTime::GetMonth() const {
    return Part(&SYSTEMTIME::wMonth);
}
int CRedDateTime::GetDay() const {
    return Part(&SYSTEMTIME::wDay);
}
int CRedDateTime::GetHour() const {
    return Part(&SYSTEMTIME::wHour);
}
int CRedDateTime::GetMinute() const {
    return Part(&SYSTEMTIME::wMinute);
}
int CRedDateTime::GetSecond() const {
    return Part(&SYSTEMTIME::wSecond);
}

double CRedDateTime::DateToLinear(double x) {
    if (x >= 0.0)
        return x;
    const double c = std::ceil(x);
    return c - (x - c);
}

double CRedDateTime::LinearToDate(double x) {
    if (x >= 0.0)
        return x;
    const double f = std::floor(x);
    return f + (f - x);
}

bool CRedDateTime::operator<(const CRedDateTime& other) const {
    return DateToLinear(m_dt) < DateToLinear(other.m_dt);
}
bool CRedDateTime::operator>(const CRedDateTime& other) const {
    return DateToLinear(m_dt) > DateToLinear(other.m_dt);
}
bool CRedDateTime::operator<=(const CRedDateTime& other) const {
    return DateToLinear(m_dt) <= DateToLinear(other.m_dt);
}
bool CRedDateTime::operator>=(const CRedDateTime& other) const {
    return DateToLinear(m_dt) >= DateToLinear(other.m_dt);
}

CRedDateTime CRedDateTime::Add(double spanDays) const {
    return CRedDateTime(LinearToDate(DateToLinear(m_dt) + spanDays));
}

CRedDateTime CRedDateTime::Subtract(const CRedDateTime& other) const {
    return CRedDateTime(DateToLinear(m_dt) - DateToLinear(other.m_dt));
}

bool CRedDateTime::CheckRange() {
    const bool inside = m_dt >= MIN_DATE && m_dt <= MAX_DATE;
    m_status = inside ? STATUS_VALID : STATUS_INVALID;
    return inside;
}
