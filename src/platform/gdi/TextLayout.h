// How DrawTextW cuts a text into lines and what its prefix characters mean.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vellmark/WinTypes.h"

struct TextLine {
    std::u16string text;        // as shown: prefixes taken out
    std::vector<size_t> marked; // characters a prefix underlines
};

// Lines end at CR LF, a lone CR or a lone LF, unless DT_SINGLELINE; a break at the very end
// starts no further line, and an empty text has no line. Unless DT_NOPREFIX, "&&" shows one "&",
// "&x" shows x marked, and a lone "&" at the end of a line shows nothing.
std::vector<TextLine> SplitTextLines(std::u16string_view text, UINT format);
