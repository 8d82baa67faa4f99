// A glyph's outline in the rasteriser's native buffer layout: polygon headers with line and
// quadratic-spline records, points in 16.16, as GetGlyphOutlineW hands them out. Cubic pieces
// (faces with PostScript outlines) become quadratic ones within 1/16 of a unit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/FontFace.h"

std::vector<uint8_t> NativeOutline(const GlyphShape& shape, const OutlineTransform& transform);
