// Antialiased fills on 24 bits take a path of their own for opaque brushes (whole groups of
// covered pixels copied, the edges mixed): the same overlapping figures leave a 24-bit bitmap
// with the colours they leave a 32-bit one, which blends pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/D2dTestTarget.h"

namespace {

constexpr int kWidth = 150;
constexpr int kHeight = 110;

void DrawStars(D2dTestTarget& t) {
    uint32_t seed = 77;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    t.target->BeginDraw();
    for (int i = 0; i < 40; ++i) {
        CComPtr<ID2D1PathGeometry> path;
        ASSERT_EQ(t.factory->CreatePathGeometry(&path), S_OK);
        CComPtr<ID2D1GeometrySink> sink;
        ASSERT_EQ(path->Open(&sink), S_OK);
        const float cx = static_cast<float>(next(kWidth + 20) - 10);
        const float cy = static_cast<float>(next(kHeight + 20) - 10);
        const int radius = 4 + next(60);
        for (int v = 0; v < 12; ++v) {
            const D2D1_POINT_2F p{cx + (next(2 * radius + 1) - radius) * 0.37f,
                                  cy + (next(2 * radius + 1) - radius) * 0.61f};
            if (v == 0) {
                sink->BeginFigure(p, D2D1_FIGURE_BEGIN_FILLED);
            } else {
                sink->AddLine(p);
            }
        }
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        ASSERT_EQ(sink->Close(), S_OK);
        const D2D1_COLOR_F color{next(256) / 255.0f, next(256) / 255.0f, next(256) / 255.0f, 1.0f};
        // Most opaque, some see-through: both ways of blending are crossed.
        CComPtr<ID2D1SolidColorBrush> brush = t.Brush(color, i % 4 == 3 ? 0.5f : 1.0f);
        t.target->FillGeometry(path, brush);
    }
    ASSERT_EQ(t.target->EndDraw(), S_OK);
}

TEST(D2dBlendTest, OpaqueFillsOn24BitsMatchThePixelByPixelBlend) {
    D2dTestTarget narrow(kWidth, kHeight, 24);
    D2dTestTarget wide(kWidth, kHeight, 32);
    ASSERT_EQ(narrow.bound, S_OK);
    ASSERT_EQ(wide.bound, S_OK);
    DrawStars(narrow);
    DrawStars(wide);
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(narrow.bitmap.At(x, y), wide.bitmap.At(x, y)) << x << "," << y;
            changed += narrow.bitmap.At(x, y) != RGB(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, kWidth * kHeight / 4);
}

} // namespace
