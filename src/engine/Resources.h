// The engine's bitmap resources: three 9 by 11 corner badges of the selection frame ("Z", "R"
// and "C"), the 16 by 16 note icon and the 32 by 32 text-note icon. They are kept here as
// pictures in characters and handed to the platform as packed DIBs, so that
// LoadBitmapW(hInstance, MAKEINTRESOURCEW(id)) finds them.
#pragma once

#include "vellmark/WinTypes.h"

constexpr WORD kBitmapBadgeZ = 235;
constexpr WORD kBitmapBadgeR = 234;
constexpr WORD kBitmapBadgeC = 233;
constexpr WORD kBitmapNoteIcon = 212;
constexpr WORD kBitmapTextNoteIcon = 201;

// Registers the five bitmaps for every module; calling it again changes nothing. FALSE when the
// platform refused one of them.
BOOL RegisterEngineBitmaps();
