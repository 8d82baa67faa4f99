// The element drawer's decisions before anything is drawn: whether an element lies outside the
// page's view, whether it belongs to the layout and page on show, and whether its layer, its
// author and the engine let it be seen.
#pragma once

#include "shared/Point3D.h"

#include <cstdint>
#include <string_view>

class CRedElement;
struct EngineState;

// True when the extents (min corner, max corner) lie wholly outside the view box. Touching
// counts as inside; z takes no part.
bool IsOutsideView(const Point3D extents[2], const Point3D& viewMin, const Point3D& viewMax);

// The integer value of a text: leading blanks skipped, an optional sign, then decimal digits;
// 0 when no digit follows. Values beyond 32 bits stop at the nearest limit.
int32_t LeadingInteger(std::u16string_view text);

// Whether an element made on layout `layout` and page `view`, in a record of the given
// version, is shown on the page whose layout and page names are given.
bool MatchesPage(uint16_t version, std::u16string_view layout, std::u16string_view view,
                 std::u16string_view pageLayout, std::u16string_view pageName);

// A layer's switch. Layers outside the engine's table of 1000 have no switch, so nothing can
// turn them off: they count as on, and their elements stay visible.
bool IsDrawLayerOn(const EngineState& engine, int layer);

// Markup display on, layer on and author shown; otherwise only elements flagged always
// visible, and never notes.
bool IsElementVisible(const CRedElement& element, const EngineState& engine, bool authorEnabled);
