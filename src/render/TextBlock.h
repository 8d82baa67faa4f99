// How a text element's text falls into lines for its glyph outlines.
#pragma once

#include <string_view>
#include <vector>

// The lines of a text up to its first NUL: each ends at a CR, which may be followed by one LF;
// a break at the very end starts no further line, an empty line between two breaks counts, and
// an LF without CR stays inside its line.
std::vector<std::u16string_view> SplitOutlineLines(const char16_t* text);
