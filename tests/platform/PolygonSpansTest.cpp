// Solid fills without a mask: the runs of PolygonSpans cover exactly the pixels cairo's aliased
// fill covers in the coverage mask, and a Polygon drawn straight from the runs leaves the bitmap
// as the same Polygon drawn through the mask (a clip region sends it there).
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/CoverageMask.h"
#include "platform/gdi/DevicePath.h"
#include "platform/gdi/PolygonSpans.h"

#include "support/GdiTestBitmap.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class Random {
public:
    int Next(int range) {
        m_Seed = m_Seed * 1664525u + 1013904223u;
        return static_cast<int>((m_Seed >> 8) % static_cast<uint32_t>(range));
    }

private:
    uint32_t m_Seed = 2024;
};

std::vector<uint8_t> ThroughCairo(CoverageMask& mask, const DevicePath& path, const MaskBox& box,
                                  const MaskBox& guard, bool winding) {
    mask.Begin(box);
    cairo_t* cr = mask.Cairo(false);
    EmitPath(cr, path, guard, 0.5);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            out[static_cast<size_t>(y) * kWidth + x] = mask.Row(y)[x] != 0 ? 1 : 0;
        }
    }
    return out;
}

std::vector<uint8_t> ThroughRuns(PolygonSpans& spans) {
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight, 0);
    spans.ForEach([&](int y, const int* runs, size_t count) {
        for (size_t i = 0; i + 1 < count; i += 2) {
            EXPECT_LT(runs[i], runs[i + 1]);
            for (int x = runs[i]; x < runs[i + 1]; ++x) {
                EXPECT_EQ(out[static_cast<size_t>(y) * kWidth + x], 0) << "pixel written twice";
                out[static_cast<size_t>(y) * kWidth + x] = 1;
            }
        }
    });
    return out;
}

// Figures of every kind the fill meets: random stars, the same on half and quarter pixels (a
// transform's rounding), boxes and other axis-aligned outlines, slivers, several figures at
// once, figures reaching past the bitmap and the guard.
DevicePath RandomPath(Random& r, int kind) {
    DevicePath path;
    const int figures = kind == 3 ? 2 + r.Next(3) : 1;
    for (int f = 0; f < figures; ++f) {
        std::vector<DevicePoint> outline;
        const int cx = r.Next(kWidth + 40) - 20;
        const int cy = r.Next(kHeight + 40) - 20;
        const int radius = 2 + r.Next(kind == 4 ? 200 : 50);
        const int n = 3 + r.Next(18);
        const double unit = kind == 1 ? 0.5 : kind == 2 ? 0.125 : 1.0;
        for (int v = 0; v < n; ++v) {
            double x = cx + (r.Next(2 * radius + 1) - radius) * unit;
            double y = cy + (r.Next(2 * radius + 1) - radius) * unit;
            if (kind == 5 && v > 0) {
                // Axis-aligned: every other step keeps x, the others keep y.
                const DevicePoint& last = outline.back();
                (v % 2 == 0 ? x : y) = v % 2 == 0 ? last.x : last.y;
            }
            if (kind == 6) {
                y = cy + (v % 2) * 0.75; // a sliver under a row
            }
            outline.push_back(DevicePoint{x, y});
        }
        path.Add(outline, true);
    }
    return path;
}

// Where two coverages differ, as "x,y runs/mask" for the first few.
std::string Differences(const std::vector<uint8_t>& runs, const std::vector<uint8_t>& mask) {
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < runs.size() && shown < 8; ++i) {
        if (runs[i] != mask[i]) {
            out += std::to_string(i % kWidth) + "," + std::to_string(i / kWidth) + " " +
                   std::to_string(runs[i]) + "/" + std::to_string(mask[i]) + "; ";
            ++shown;
        }
    }
    return out;
}

TEST(PolygonSpansTest, RunsCoverWhatTheMaskFillCovers) {
    CoverageMask mask;
    ASSERT_TRUE(mask.Fit(kWidth, kHeight));
    PolygonSpans spans;
    Random r;
    const MaskBox guard{-3, -3, kWidth + 3, kHeight + 3};
    int taken = 0;
    for (int i = 0; i < 10000; ++i) {
        const int kind = i % 7;
        const DevicePath path = RandomPath(r, kind);
        const bool winding = (i / 7) % 2 == 0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(path.Bounds(x0, y0, x1, y1));
        MaskBox box{static_cast<int>(std::floor(x0 - 1)), static_cast<int>(std::floor(y0 - 1)),
                    static_cast<int>(std::ceil(x1 + 1)) + 1,
                    static_cast<int>(std::ceil(y1 + 1)) + 1};
        if (i % 5 == 4) {
            box = MaskBox{box.x0 + 4, box.y0 + 3, box.x1 - 5, box.y1 - 2}; // a clip rectangle
        }
        box.x0 = std::clamp(box.x0, 0, kWidth);
        box.x1 = std::clamp(box.x1, 0, kWidth);
        box.y0 = std::clamp(box.y0, 0, kHeight);
        box.y1 = std::clamp(box.y1, 0, kHeight);
        if (box.Empty()) {
            continue;
        }
        if (!spans.Build(path, guard, box, 0.5, winding)) {
            continue;
        }
        ++taken;
        const std::vector<uint8_t> runs = ThroughRuns(spans);
        const std::vector<uint8_t> cairo = ThroughCairo(mask, path, box, guard, winding);
        ASSERT_TRUE(runs == cairo) << Differences(runs, cairo) << "figure " << i << " kind " << kind
                                   << (winding ? " winding" : " alternate");
    }
    EXPECT_GT(taken, 3000); // the figures that reach past the box sides go through the mask
}

void DrawStars(HDC dc, int rop2, int mode) {
    Random r;
    SetROP2(dc, rop2);
    SetPolyFillMode(dc, mode);
    SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 60; ++i) {
        std::vector<POINT> pts;
        const int cx = r.Next(kWidth + 40) - 20;
        const int cy = r.Next(kHeight + 40) - 20;
        const int radius = 3 + r.Next(40);
        const int n = 3 + r.Next(15);
        for (int v = 0; v < n; ++v) {
            pts.push_back(
                POINT{cx + r.Next(2 * radius + 1) - radius, cy + r.Next(2 * radius + 1) - radius});
        }
        HBRUSH brush = CreateSolidBrush(RGB(r.Next(256), r.Next(256), r.Next(256)));
        HGDIOBJ old = SelectObject(dc, brush);
        Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        SelectObject(dc, old);
        DeleteObject(brush);
    }
}

TEST(PolygonSpansTest, PolygonFromRunsPaintsAsThroughTheMask) {
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOTXORPEN, R2_MASKPEN, R2_NOT, R2_MERGEPENNOT};
    for (int bits : {24, 32, 8}) {
        for (int rop : rops) {
            for (int mode : {ALTERNATE, WINDING}) {
                GdiTestBitmap runs(kWidth, kHeight, bits);
                GdiTestBitmap masked(kWidth, kHeight, bits);
                runs.Fill(RGB(200, 100, 50));
                masked.Fill(RGB(200, 100, 50));
                // Everything but the last pixel: a region that is not one rectangle.
                ASSERT_EQ(ExcludeClipRect(masked.Dc(), kWidth - 1, kHeight - 1, kWidth, kHeight),
                          COMPLEXREGION);
                DrawStars(runs.Dc(), rop, mode);
                DrawStars(masked.Dc(), rop, mode);
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        if (x == kWidth - 1 && y == kHeight - 1) {
                            continue;
                        }
                        ASSERT_EQ(runs.At(x, y), masked.At(x, y))
                            << bits << " bits, rop " << rop << ", mode " << mode << " at " << x
                            << "," << y;
                    }
                }
            }
        }
    }
}

} // namespace
