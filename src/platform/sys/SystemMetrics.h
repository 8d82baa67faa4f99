// Screen metrics, display monitors and system colours. There is no display here: the monitors
// are a list the host (or a test) sets, one 1920 by 1080 monitor until it does; the colours are
// the classic Windows scheme until SetSysColors changes them.
#pragma once

#include "vellmark/WinTypes.h"

#include <vector>

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

#define MONITORINFOF_PRIMARY 0x00000001

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR hMonitor, HDC hdcMonitor, LPRECT lprcMonitor,
                                        LPARAM dwData);

// SM_CXSCREEN and SM_CYSCREEN give the primary (first) monitor's size, the virtual-screen
// metrics the box around all monitors, SM_CMONITORS their number; any other index answers 0.
int GetSystemMetrics(int nIndex);

// Calls lpfnEnum for each monitor (with lprcClip: each one that meets it, with the common part)
// until it returns FALSE. hdc is not consulted: there is no device clipping here. FALSE without a
// call when lpfnEnum is null or SetDisplayEnumerationFails(true) is in force.
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
// FALSE for a handle that names no monitor or a cbSize smaller than MONITORINFO.
BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

// 0 for an index outside the table.
DWORD GetSysColor(int nIndex);
// Changes cElements colours; FALSE (and nothing changed) when an index is outside the table.
BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues);

// Host and test side. The first rectangle is the primary monitor; an empty list means none.
void SetDisplayMonitors(const std::vector<RECT>& monitors);
// Back to one 1920 by 1080 monitor, enumeration working, the classic colours.
void ResetDisplaySettings();
// While set, EnumDisplayMonitors fails, as it can on a system without a display.
void SetDisplayEnumerationFails(bool fails);
