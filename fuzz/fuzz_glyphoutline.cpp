// Glyph outline records as the vector font walks them: any bytes, taken as one glyph's native
// outline buffer. The walker must refuse what does not fit, never read past the buffer, and keep
// to its per-glyph limits.
#include <cstddef>
#include <cstdint>

#include "render/CVectorFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    CVectorFont font(nullptr);
    const BYTE vertical = size > 0 ? data[0] & 1 : 0;
    font.WalkGlyphPolygons(nullptr, data, static_cast<DWORD>(size), 0, 0, vertical);
    return 0;
}
