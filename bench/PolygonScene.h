// The scene of the drawing benchmarks: 10,000 random polygons of 20 vertices over a 1920 by 1080
// bitmap, each with its own colour (20 polygons over 64 by 48 with VELLMARK_BENCH_TINY=1). The
// same seed gives the same scene in every benchmark, whatever point type it draws with.
#pragma once

#include "vellmark/WinTypes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

template <class Point> struct PolygonScene {
    int width = 1920;
    int height = 1080;
    int polygons = 10000;
    static constexpr int kVertices = 20;
    std::vector<Point> points; // polygons x kVertices
    std::vector<COLORREF> colors;
};

template <class Point> PolygonScene<Point> MakePolygonScene() {
    PolygonScene<Point> s;
    const char* tiny = std::getenv("VELLMARK_BENCH_TINY");
    if (tiny != nullptr && std::strcmp(tiny, "1") == 0) {
        s.width = 64;
        s.height = 48;
        s.polygons = 20;
    }
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    using Coordinate = decltype(Point::x);
    for (int p = 0; p < s.polygons; ++p) {
        const int cx = next(s.width);
        const int cy = next(s.height);
        const int r = 5 + next(s.width / 16 + 1);
        for (int v = 0; v < PolygonScene<Point>::kVertices; ++v) {
            const int x = cx + next(2 * r + 1) - r;
            const int y = cy + next(2 * r + 1) - r;
            s.points.push_back(Point{static_cast<Coordinate>(x), static_cast<Coordinate>(y)});
        }
        s.colors.push_back(static_cast<COLORREF>(next(0x1000000)));
    }
    return s;
}
