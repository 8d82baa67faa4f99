#include "platform/sys/SystemMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SystemMetricsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDisplaySettings(); }
    void TearDown() override { ResetDisplaySettings(); }
};

// The largest width and the largest height over all monitors, each on its own.
BOOL CALLBACK TakeLargest(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        SIZE* size = reinterpret_cast<SIZE*>(data);
        size->cx = std::max(size->cx, info.rcMonitor.right - info.rcMonitor.left);
        size->cy = std::max(size->cy, info.rcMonitor.bottom - info.rcMonitor.top);
    }
    return TRUE;
}

BOOL CALLBACK CountAndStop(HMONITOR, HDC, LPRECT, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return FALSE;
}

BOOL CALLBACK KeepArea(HMONITOR, HDC, LPRECT area, LPARAM data) {
    *reinterpret_cast<RECT*>(data) = *area;
    return TRUE;
}

TEST_F(SystemMetricsTest, DefaultIsOneFullHdMonitor) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    SIZE largest{0, 0};
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, TakeLargest, LPARAM(&largest)));
    EXPECT_EQ(largest.cx, 1920);
    EXPECT_EQ(largest.cy, 1080);
}

TEST_F(SystemMetricsTest, LargestWidthAndHeightComeFromDifferentMonitors) {
    SetDisplayMonitors({{0, 0, 1920, 1080}, {1920, -200, 3200, 1240}});
    SIZE largest{0, 0};
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, TakeLargest, LPARAM(&largest)));
    EXPECT_EQ(largest.cx, 1920);
    EXPECT_EQ(largest.cy, 1440);
    // The primary screen is the first monitor; the virtual screen spans both.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -200);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1440);
}

TEST_F(SystemMetricsTest, EnumerationStopsWhenTheCallbackSaysSo) {
    SetDisplayMonitors({{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}});
    int calls = 0;
    EnumDisplayMonitors(nullptr, nullptr, CountAndStop, LPARAM(&calls));
    EXPECT_EQ(calls, 1);
}

TEST_F(SystemMetricsTest, ClipRectangleGivesTheCommonPart) {
    SetDisplayMonitors({{0, 0, 100, 100}, {100, 0, 200, 100}});
    RECT clip{150, 10, 400, 50};
    RECT seen{};
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, &clip, KeepArea, LPARAM(&seen)));
    EXPECT_EQ(seen.left, 150);
    EXPECT_EQ(seen.top, 10);
    EXPECT_EQ(seen.right, 200);
    EXPECT_EQ(seen.bottom, 50);
}

TEST_F(SystemMetricsTest, FailingEnumerationCallsNothing) {
    SetDisplayEnumerationFails(true);
    int calls = 0;
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, CountAndStop, LPARAM(&calls)));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, nullptr, 0));
}

TEST_F(SystemMetricsTest, MonitorInfoRefusesUnknownHandlesAndShortStructures) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetMonitorInfoW(nullptr, &info));
    EXPECT_FALSE(GetMonitorInfoW(HandleFromValue<HMONITOR>(2), &info));
    EXPECT_TRUE(GetMonitorInfoW(HandleFromValue<HMONITOR>(1), &info));
    EXPECT_EQ(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    info.cbSize = sizeof(info) - 1;
    EXPECT_FALSE(GetMonitorInfoW(HandleFromValue<HMONITOR>(1), &info));
    EXPECT_FALSE(GetMonitorInfoW(HandleFromValue<HMONITOR>(1), nullptr));
}

TEST_F(SystemMetricsTest, ClassicColoursUntilChanged) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_MENUTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(64, 64, 64));
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(31), 0u);

    const INT indexes[] = {COLOR_BTNFACE, COLOR_3DDKSHADOW};
    const COLORREF colors[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    EXPECT_TRUE(SetSysColors(2, indexes, colors));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(4, 5, 6));

    const INT bad[] = {COLOR_MENUTEXT, 99};
    EXPECT_FALSE(SetSysColors(2, bad, colors));
    EXPECT_EQ(GetSysColor(COLOR_MENUTEXT), RGB(0, 0, 0));
}

} // namespace
