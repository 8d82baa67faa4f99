// Sizes of the drawing primitives' fixed figures, in device units.
#pragma once

constexpr int kGripSize = 9;       // square grip, centred on its point
constexpr int kRoundGripSize = 11; // round grip, from (x - 4, y - 4)
constexpr int kGripOffset = 4;
constexpr int kMinFramedBitmapSide = 6; // a framed icon's area is at least this wide and high
