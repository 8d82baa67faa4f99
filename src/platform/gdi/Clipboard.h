// The clipboard of the process. Registered formats: each distinct name (compared without regard
// to case) gets its own identifier from 0xC000 upward, and the same name always the same one.
#pragma once

#include "vellmark/WinTypes.h"

// 0 for a null or empty name, or when every identifier up to 0xFFFF is taken.
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);

// The clipboard's data: one handle per format, owned by the clipboard from SetClipboardData until
// EmptyClipboard or a later SetClipboardData of the same format frees it (global blocks with
// GlobalFree, metafiles with DeleteEnhMetaFile, bitmaps and palettes with DeleteObject). One
// caller at a time has it open.
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_ENHMETAFILE 14

BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Frees every handle on the clipboard; only while it is open.
BOOL EmptyClipboard();
// Only while open, and not with a null handle; returns the handle.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// Only while open; the handle stays the clipboard's.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
