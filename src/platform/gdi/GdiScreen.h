// The screen that screen contexts and compatible bitmaps stand for.
#pragma once

#include "vellmark/WinTypes.h"

// The primary screen's size in pixels.
SIZE GdiScreenSize();
