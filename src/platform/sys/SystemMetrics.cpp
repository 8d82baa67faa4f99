/*
 * Answers the Windows calls for screen metrics, monitor enumeration and system colours from one
 * in-memory state instead of asking a real display. Setters replace the monitor list, the colours
 * or the enumeration failure switch, and later queries read whatever was set last. One mutex
 * guards that state, and the helpers that compute rectangles and metrics take no lock themselves.
 * The first monitor in the list counts as the primary one, and a monitor's handle follows from its
 * position there.
 */
#include "platform/sys/SystemMetrics.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Sizes the table and bounds the index checks alike. A table with fewer entries than this would
// still compile, its tail filled with zeros, which is black.
constexpr int kColorCount = 31;

// The classic Windows scheme, by COLOR_ index; 25 is an index Windows leaves unused.
constexpr std::array<COLORREF, kColorCount> kClassicColors = {
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(212, 208, 200), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(0, 0, 0),       // unused
    RGB(0, 0, 128),     // COLOR_HOTLIGHT
    RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200), // COLOR_MENUBAR
};

constexpr RECT kDefaultMonitor = {0, 0, 1920, 1080};

// The member initializers are the defaults, both at startup and after a reset.
struct DisplayState {
    std::vector<RECT> monitors{kDefaultMonitor};
    bool enumerationFails = false;
    std::array<COLORREF, kColorCount> colors = kClassicColors;
};

// Guards all of g_display. It is not recursive, so code holding it must not call a public function
// here.
std::mutex g_mutex;
DisplayState g_display;

// Monitor handles are 1-based positions in the list, so a null handle names none.
HMONITOR MonitorHandle(size_t index) {
    return HandleFromValue<HMONITOR>(uint32_t(index + 1));
}

bool Intersect(const RECT& a, const RECT& b, RECT& out) {
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

RECT VirtualScreen(const std::vector<RECT>& monitors) {
    if (monitors.empty())
        return {0, 0, 0, 0};
    // Starting from a real monitor rather than a zero rectangle keeps the origin out of the box
    // when no monitor covers it. Monitors {0, 0, 1920, 1080} and {-1280, 0, 0, 1024} give {-1280,
    // 0, 1920, 1080}, a width of 3200.
    RECT box = monitors.front();
    for (const RECT& r : monitors)
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    return box;
}

// Called with the lock held, as it reads the shared list by reference. An empty list gives 0 for
// each metric, as does an index not handled here.
int Metric(const std::vector<RECT>& monitors, int index) {
    RECT primary = monitors.empty() ? RECT{0, 0, 0, 0} : monitors.front();
    RECT box = VirtualScreen(monitors);
    switch (index) {
    case SM_CXSCREEN:
        return primary.right - primary.left;
    case SM_CYSCREEN:
        return primary.bottom - primary.top;
    case SM_XVIRTUALSCREEN:
        return box.left;
    case SM_YVIRTUALSCREEN:
        return box.top;
    case SM_CXVIRTUALSCREEN:
        return box.right - box.left;
    case SM_CYVIRTUALSCREEN:
        return box.bottom - box.top;
    case SM_CMONITORS:
        return static_cast<int>(monitors.size());
    default:
        return 0;
    }
}

} // namespace

int GetSystemMetrics(int nIndex) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Metric(g_display.monitors, nIndex);
}

BOOL EnumDisplayMonitors(HDC, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
    std::vector<RECT> monitors;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_display.enumerationFails || lpfnEnum == nullptr)
            return FALSE;
        monitors = g_display.monitors;
    }
    // The callback runs without the lock held, so it may ask for monitor information.
    for (size_t i = 0; i < monitors.size(); ++i) {
        // Without a clip rectangle the callback gets the whole monitor; with one, Intersect
        // narrows this to the shared part, and a monitor outside it is skipped but keeps its
        // number.
        RECT area = monitors[i];
        if (lprcClip != nullptr && !Intersect(monitors[i], *lprcClip, area))
            continue;
        if (!lpfnEnum(MonitorHandle(i), nullptr, &area, dwData))
            break;
    }
    return TRUE;
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    // The caller must set cbSize first. A larger structure is accepted too, but only the
    // MONITORINFO fields are filled.
    if (lpmi == nullptr || lpmi->cbSize < sizeof(MONITORINFO))
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t value = HandleValue(hMonitor);
    // Handles are checked against the current list, so one kept across SetDisplayMonitors may name
    // another monitor or none.
    if (value == 0 || value > g_display.monitors.size())
        return FALSE;
    const RECT& r = g_display.monitors[value - 1];
    lpmi->rcMonitor = r;
    lpmi->rcWork = r; // no task bar here
    lpmi->dwFlags = value == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

DWORD GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex >= kColorCount)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_display.colors[static_cast<size_t>(nIndex)];
}

BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
    if (cElements < 0 || (cElements > 0 && (lpaElements == nullptr || lpaRgbValues == nullptr)))
        return FALSE;
    // All indexes are checked before the first write, so one bad index leaves every colour
    // unchanged. If an index occurs twice, the later value wins.
    for (int i = 0; i < cElements; ++i)
        if (lpaElements[i] < 0 || lpaElements[i] >= kColorCount)
            return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int i = 0; i < cElements; ++i)
        g_display.colors[static_cast<size_t>(lpaElements[i])] = lpaRgbValues[i];
    return TRUE;
}

void SetDisplayMonitors(const std::vector<RECT>& monitors) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_display.monitors = monitors;
}

void ResetDisplaySettings() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_display = DisplayState{};
}

// Affects EnumDisplayMonitors only; metrics and monitor information still answer from the list.
void SetDisplayEnumerationFails(bool fails) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_display.enumerationFails = fails;
}
