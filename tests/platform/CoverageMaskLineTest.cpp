// One-pixel lines of the coverage mask: a line whose start lies outside the figure's box lights
// inside it exactly the pixels it lights when it is walked from its start, whatever the octant,
// the distance of the start and the size of its coordinates.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/gdi/CoverageMask.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Lit(CoverageMask& mask, MaskBox box, int x0, int y0, int x1, int y1) {
    mask.Begin(box);
    int64_t phase = 0;
    mask.ThinLine(x0, y0, x1, y1, nullptr, phase);
    Pixels lit;
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            if (mask.Row(y)[x] != 0) {
                lit.insert({x, y});
            }
        }
    }
    return lit;
}

Pixels Inside(const Pixels& all, MaskBox box) {
    Pixels in;
    for (const auto& [x, y] : all) {
        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) {
            in.insert({x, y});
        }
    }
    return in;
}

TEST(CoverageMaskLineTest, ClippedLineLightsThePixelsOfTheWholeLine) {
    CoverageMask mask;
    ASSERT_TRUE(mask.Fit(400, 300));
    const MaskBox all{0, 0, 400, 300};
    const MaskBox part{150, 100, 260, 190};
    const struct {
        int x0, y0, x1, y1;
    } lines[] = {
        {0, 3, 399, 290},   {399, 290, 0, 3},   {0, 290, 399, 3},   {399, 3, 0, 290},
        {5, 0, 290, 299},   {290, 299, 5, 0},   {290, 0, 5, 299},   {5, 299, 290, 0},
        {0, 150, 399, 151}, {399, 151, 0, 150}, {10, 10, 370, 280}, {200, 0, 201, 299},
    };
    for (const auto& l : lines) {
        const Pixels whole = Lit(mask, all, l.x0, l.y0, l.x1, l.y1);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(Lit(mask, part, l.x0, l.y0, l.x1, l.y1), Inside(whole, part))
            << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
    }
}

TEST(CoverageMaskLineTest, FarLineLightsWhatItsPixelStepsGive) {
    // Starts two billion pixels away: the offset of the first pixel in the box needs more than
    // 64 bits to compute.
    CoverageMask mask;
    ASSERT_TRUE(mask.Fit(64, 48));
    const int x0 = -2000000000, y0 = -1500000000, x1 = 2000000000, y1 = 1500000047;
    const Pixels lit = Lit(mask, MaskBox{0, 0, 64, 48}, x0, y0, x1, y1);
    const __int128 major = int64_t{x1} - x0, minor = int64_t{y1} - y0;
    Pixels expected;
    for (int x = 0; x < 64; ++x) {
        const __int128 i = int64_t{x} - x0;
        const __int128 y = y0 + (2 * i * minor + major - 1) / (2 * major);
        if (y >= 0 && y < 48) {
            expected.insert({x, static_cast<int>(y)});
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(lit, expected);
}

} // namespace
