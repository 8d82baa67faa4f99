// A font's "cmap" table from outside: any bytes, asked for the glyph of code units and for the
// number of units the font maps. Reads must stay inside the table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/FontCmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes are the code asked for; the rest is the table.
    const WCHAR code = static_cast<WCHAR>(data[0] | (data[1] << 8));
    const std::vector<uint8_t> cmap(data + 2, data + size);
    (void)CmapCharCount(cmap);
    (void)CmapGlyphIndex(cmap, code);
    (void)CmapGlyphIndex(cmap, 0);
    (void)CmapGlyphIndex(cmap, 0xFFFF);
    return 0;
}
