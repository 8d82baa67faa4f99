// Characters of the font selected into a context, read from its "cmap" table: the glyph of a
// UTF-16 code unit and the number of code units the font maps. Only the Unicode subtable of
// format 4 is read; any read that fails, or a table that does not hold together, gives 0.
#pragma once

#include "vellmark/WinTypes.h"

#include <cstdint>
#include <vector>

DWORD GetUnicodeGlyphIndex(HDC hdc, WCHAR code);
DWORD GetUnicodeCharCount(HDC hdc);

// The same on the bytes of a "cmap" table (big-endian, as stored).
DWORD CmapGlyphIndex(const std::vector<uint8_t>& cmap, WCHAR code);
DWORD CmapCharCount(const std::vector<uint8_t>& cmap);
