// The device-context calls a host on this platform needs to hand the engine a device context of
// its own: a memory context with a device-independent bitmap section selected into it, into
// which OnDraw draws and whose bits the host then reads. Device contexts and bitmaps are handles
// of the library's drawing layer, as the engine's own are; the host passes the context to
// OnDraw as HandleValue(dc).
#pragma once

#include "vellmark/Export.h"
#include "vellmark/WinTypes.h"

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: the last row first in memory (bottom-up)
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header of a packed DIB is 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Compression of an uncompressed bitmap; a colour table of RGB values.
#define BI_RGB 0
#define DIB_RGB_COLORS 0

// A memory device context (hdc null: compatible with the screen), and its deletion.
VELLMARK_API HDC CreateCompatibleDC(HDC hdc);
VELLMARK_API BOOL DeleteDC(HDC hdc);
// Selects a bitmap (or another drawing object) into a context; returns the one it replaced.
VELLMARK_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
VELLMARK_API BOOL DeleteObject(HGDIOBJ h);
// A bitmap section of the format given; *ppvBits receives its rows (each padded to 4 bytes).
VELLMARK_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                      HANDLE hSection, DWORD offset);
