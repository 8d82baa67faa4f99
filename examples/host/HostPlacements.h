// Places a stamp, a symbol and a text on the open page through the placing members, from a
// metafile the host writes byte by byte, and prints one element's data record as a host reads it.
#pragma once

#include "vellmark/IKvRed.h"

// The number of elements placed (0 to 3).
int PlaceHostContent(IKvRed* red);
