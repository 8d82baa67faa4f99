// The clipboard of the process. Registered formats: each distinct name (compared without regard
// to case) gets its own identifier from 0xC000 upward, and the same name always the same one.
#pragma once

#include "vellmark/WinTypes.h"

// 0 for a null or empty name, or when every identifier up to 0xFFFF is taken.
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
