// The page's copy of the header of the markup file it read last. Kept in memory only: the file
// readers fill it and the author and element readers consult it (record layouts by Version, the
// old point conversion by Scale, origin and Height).
#pragma once

#include "vellmark/WinTypes.h"

#include <cstdint>

struct MarkupHeaderInfo {
    static constexpr size_t kFormatTextSize = 32;

    char FormatText[kFormatTextSize] = {}; // NUL-terminated
    uint16_t Version = 0;
    uint32_t SingleAuthor = 0;
    INT AuthorCount = 0;
    INT DirectionX = 0;
    INT DirectionY = 0;
    double Scale = 0.0;
    double OrigoX = 0.0;
    double OrigoY = 0.0;
    double MediaMinX = 0.0;
    double MediaMinY = 0.0;
    double MediaMinZ = 0.0;
    double MediaMaxX = 0.0;
    double MediaMaxY = 0.0;
    double MediaMaxZ = 0.0;
    INT Width = 0;
    INT Height = 0;
};
