// The stock objects: made on first use, never freed, shared by every context.
#pragma once

#include <cstdint>

// Handle value of a stock object (WHITE_BRUSH to DC_PEN), 0 for an unknown index.
uint32_t StockObjectValue(int index);
// The 1 by 1 monochrome bitmap that a new memory context holds.
uint32_t DefaultBitmapValue();
