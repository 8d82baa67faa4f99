#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "element/Triangulation.h"
#include "shared/Point3D.h"

namespace {

using Ring = std::vector<ClipVertex>;
using Strips = std::vector<Ring>;

Strips ToVectors(const ClipTriStrips& t) {
    Strips out;
    for (int i = 0; i < t.StripCount; ++i) {
        const ClipContour& s = t.Strips[i];
        out.emplace_back(s.Vertices.get(), s.Vertices.get() + s.VertexCount);
    }
    return out;
}

Strips Triangulate(const Ring& ring) {
    ClipPolygon polygon = MakeClipPolygon(ring.data(), static_cast<int>(ring.size()));
    ClipTriStrips strips;
    PolygonToTriStrips(polygon, strips);
    Strips out = ToVectors(strips);
    FreeClipPolygon(polygon);
    FreeClipTriStrips(strips);
    EXPECT_EQ(strips.StripCount, 0);
    EXPECT_EQ(polygon.ContourCount, 0);
    return out;
}

std::string Text(const Strips& strips) {
    std::string s;
    for (const Ring& r : strips) {
        s += "[";
        for (const ClipVertex& v : r) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "(%g,%g)", v.x, v.y);
            s += buf;
        }
        s += "]";
    }
    return s;
}

double TriangleArea(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    return std::fabs(0.5 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)));
}

double CoveredArea(const Strips& strips) {
    double sum = 0.0;
    for (const Ring& r : strips) {
        for (std::size_t j = 0; j + 2 < r.size(); ++j)
            sum += TriangleArea(r[j], r[j + 1], r[j + 2]);
    }
    return sum;
}

// The first of the largest triangles, as the label point search picks it.
std::vector<ClipVertex> LargestTriangle(const Strips& strips, double& best) {
    best = 0.0;
    std::vector<ClipVertex> tri;
    for (const Ring& r : strips) {
        for (std::size_t j = 0; j + 2 < r.size(); ++j) {
            const double a = TriangleArea(r[j], r[j + 1], r[j + 2]);
            if (a > best) {
                best = a;
                tri = {r[j], r[j + 1], r[j + 2]};
            }
        }
    }
    return tri;
}

double ShoelaceArea(const Ring& ring) {
    double a2 = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const ClipVertex& p = ring[i];
        const ClipVertex& q = ring[(i + 1) % ring.size()];
        a2 += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a2 * 0.5);
}

bool InsideEvenOdd(const Ring& ring, double px, double py) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const ClipVertex& a = ring[i];
        const ClipVertex& b = ring[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

bool InsideTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, double px,
                    double py) {
    auto side = [&](const ClipVertex& p, const ClipVertex& q) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    const double d1 = side(a, b);
    const double d2 = side(b, c);
    const double d3 = side(c, a);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

bool Covered(const Strips& strips, double px, double py) {
    for (const Ring& r : strips) {
        for (std::size_t j = 0; j + 2 < r.size(); ++j) {
            if (InsideTriangle(r[j], r[j + 1], r[j + 2], px, py))
                return true;
        }
    }
    return false;
}

struct StripCase {
    const char* name;
    Ring ring;
    Strips expected;
};

const StripCase kStripCases[] = {
    {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}}},
    {"square clockwise",
     {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
     {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}}},
    {"square with a vertex inside its lower side",
     {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
     {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}}},
    {"triangle", {{0, 0}, {10, 0}, {5, 8}}, {{{0, 0}, {10, 0}, {5, 8}}}},
    {"L shape",
     {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}},
     {{{0, 0}, {10, 0}, {0, 4}, {10, 4}}, {{0, 4}, {4, 4}, {0, 10}, {4, 10}}}},
    {"self-crossing ring",
     {{0, 0}, {10, 10}, {10, 0}, {0, 10}},
     {{{0, 0}, {5, 5}, {0, 5}},
      {{10, 0}, {10, 5}, {5, 5}},
      {{0, 5}, {5, 5}, {0, 10}},
      {{5, 5}, {10, 5}, {10, 10}}}},
    {"slit to an inner square",
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}},
     {{{0, 0}, {10, 0}, {0, 3}, {10, 3}},
      {{0, 3}, {3, 3}, {0, 7}, {3, 7}},
      {{7, 3}, {10, 3}, {7, 7}, {10, 7}},
      {{0, 7}, {10, 7}, {0, 10}, {10, 10}}}},
};

class StripOrder : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripOrder, GivesTheStripsInOrder) {
    const StripCase& c = GetParam();
    EXPECT_EQ(Text(Triangulate(c.ring)), Text(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rings, StripOrder, ::testing::ValuesIn(kStripCases));

TEST(Triangulation, LargestTriangleOfTheLShape) {
    double best = 0.0;
    const auto tri =
        LargestTriangle(Triangulate({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}), best);
    EXPECT_DOUBLE_EQ(best, 20.0);
    EXPECT_EQ(Text({tri}), "[(0,0)(10,0)(0,4)]");
}

TEST(Triangulation, LargestTriangleOfTheUShapeLiesOutsideTheNotch) {
    double best = 0.0;
    const auto tri = LargestTriangle(
        Triangulate(
            {{0, 0}, {6, 0}, {12, 0}, {12, 10}, {8, 10}, {8, 3}, {4, 3}, {4, 10}, {0, 10}, {0, 5}}),
        best);
    EXPECT_EQ(Text({tri}), "[(0,0)(12,0)(0,3)]");
}

TEST(Triangulation, TakesAnyPointTypeWithXAndY) {
    const Point3D ring[] = {{0, 0, 7}, {10, 0, 7}, {5, 8, 7}};
    ClipPolygon polygon = MakeClipPolygon(ring, 3);
    ASSERT_EQ(polygon.ContourCount, 1);
    EXPECT_EQ(polygon.HoleFlags[0], 0);
    ClipTriStrips strips;
    PolygonToTriStrips(polygon, strips);
    EXPECT_EQ(Text(ToVectors(strips)), "[(0,0)(10,0)(5,8)]");
}

struct DegenerateCase {
    const char* name;
    Ring ring;
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const DegenerateCase kDegenerateCases[] = {
    {"no points", {}},
    {"one point", {{3, 4}}},
    {"two points", {{0, 0}, {10, 10}}},
    {"all on one height", {{0, 5}, {3, 5}, {10, 5}, {7, 5}}},
    {"all the same point", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}},
    {"collinear", {{0, 0}, {5, 5}, {10, 10}}},
    {"collinear and back", {{0, 0}, {5, 5}, {10, 10}, {5, 5}}},
    {"vertical line", {{1, 0}, {1, 5}, {1, 9}}},
    {"not a number", {{0, 0}, {10, 0}, {kNan, 10}, {0, 10}}},
    {"infinite", {{0, 0}, {kInf, 0}, {10, 10}, {0, 10}}},
};

class Degenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(Degenerate, GivesNoStrips) {
    const DegenerateCase& c = GetParam();
    EXPECT_EQ(Text(Triangulate(c.ring)), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rings, Degenerate, ::testing::ValuesIn(kDegenerateCases));

TEST(Triangulation, PolygonWithoutContoursGivesNoStrips) {
    const ClipPolygon empty;
    ClipTriStrips strips;
    PolygonToTriStrips(empty, strips);
    EXPECT_EQ(strips.StripCount, 0);
    EXPECT_EQ(strips.Strips, nullptr);
}

TEST(Triangulation, RepeatedPointsDoNotChangeTheCoveredArea) {
    const Strips s = Triangulate({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}});
    EXPECT_DOUBLE_EQ(CoveredArea(s), 100.0);
}

TEST(Triangulation, ResultIsReplacedNotAppended) {
    ClipPolygon polygon = MakeClipPolygon(Ring{{0, 0}, {10, 0}, {5, 8}}.data(), 3);
    ClipTriStrips strips;
    PolygonToTriStrips(polygon, strips);
    PolygonToTriStrips(polygon, strips);
    EXPECT_EQ(strips.StripCount, 1);
    const ClipPolygon empty;
    PolygonToTriStrips(empty, strips);
    EXPECT_EQ(strips.StripCount, 0);
}

// Two squares overlapping in a 5 x 5 corner: the four operations cover known areas.
TEST(Triangulation, CombinesTwoPolygonsByEachOperation) {
    ClipPolygon a = MakeClipPolygon(Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}}.data(), 4);
    ClipPolygon b = MakeClipPolygon(Ring{{5, 5}, {15, 5}, {15, 15}, {5, 15}}.data(), 4);
    const struct {
        ClipOp op;
        double area;
    } cases[] = {
        {CLIP_DIFFERENCE, 75.0},
        {CLIP_INTERSECTION, 25.0},
        {CLIP_XOR, 150.0},
        {CLIP_UNION, 175.0},
    };
    for (const auto& c : cases) {
        ClipTriStrips strips;
        ClipToTriStrips(c.op, a, b, strips);
        EXPECT_DOUBLE_EQ(CoveredArea(ToVectors(strips)), c.area) << c.op;
    }
    EXPECT_EQ(a.Contours[0].VertexCount, 4);
    EXPECT_EQ(b.Contours[0].VertexCount, 4);
}

TEST(Triangulation, SetsAsideContoursThatCannotMeet) {
    ClipPolygon a = MakeClipPolygon(Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}}.data(), 4);
    ClipPolygon far = MakeClipPolygon(Ring{{50, 50}, {60, 50}, {60, 60}}.data(), 3);
    ClipTriStrips strips;
    ClipToTriStrips(CLIP_INTERSECTION, a, far, strips);
    EXPECT_EQ(strips.StripCount, 0);
    ClipToTriStrips(CLIP_DIFFERENCE, a, far, strips);
    EXPECT_DOUBLE_EQ(CoveredArea(ToVectors(strips)), 100.0);
    ClipToTriStrips(CLIP_UNION, a, far, strips);
    EXPECT_DOUBLE_EQ(CoveredArea(ToVectors(strips)), 150.0);
    EXPECT_EQ(far.Contours[0].VertexCount, 3); // the caller's polygon is left as it was
}

TEST(Triangulation, TrivialResultsOfEmptyOperands) {
    ClipPolygon a = MakeClipPolygon(Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}}.data(), 4);
    const ClipPolygon empty;
    const struct {
        ClipOp op;
        bool subjectEmpty;
        double area;
    } cases[] = {
        {CLIP_DIFFERENCE, true, 0.0}, {CLIP_INTERSECTION, true, 0.0},  {CLIP_XOR, true, 100.0},
        {CLIP_UNION, true, 100.0},    {CLIP_INTERSECTION, false, 0.0}, {CLIP_UNION, false, 100.0},
    };
    for (const auto& c : cases) {
        ClipTriStrips strips;
        ClipToTriStrips(c.op, c.subjectEmpty ? empty : a, c.subjectEmpty ? a : empty, strips);
        EXPECT_DOUBLE_EQ(CoveredArea(ToVectors(strips)), c.area) << c.op;
    }
}

TEST(Triangulation, ContoursWithoutUsableVerticesAreSkipped) {
    ClipPolygon p;
    p.ContourCount = 3;
    p.HoleFlags.reset(new int[3]{0, 0, 0});
    p.Contours.reset(new ClipContour[3]);
    p.Contours[0].VertexCount = 5; // count without an array
    p.Contours[1].VertexCount = -3;
    p.Contours[1].Vertices.reset(new ClipVertex[3]{{0, 0}, {1, 0}, {0, 1}});
    p.Contours[2].VertexCount = 3;
    p.Contours[2].Vertices.reset(new ClipVertex[3]{{0, 0}, {10, 0}, {5, 8}});
    ClipTriStrips strips;
    PolygonToTriStrips(p, strips);
    EXPECT_EQ(Text(ToVectors(strips)), "[(0,0)(10,0)(5,8)]");
}

// Star-shaped rings around the origin are simple: their strips must cover the ring's area.
TEST(Triangulation, StripsCoverTheAreaOfRandomSimpleRings) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> radius(1.0, 10.0);
    for (int round = 0; round < 200; ++round) {
        const int n = 3 + round % 40;
        Ring ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * i / n;
            const double r = radius(rng);
            ring.push_back({r * std::cos(a), r * std::sin(a)});
        }
        const Strips s = Triangulate(ring);
        EXPECT_NEAR(CoveredArea(s), ShoelaceArea(ring), 1e-9 * ShoelaceArea(ring)) << round;
    }
}

// Random self-crossing rings: a point is covered by a strip triangle exactly when the even-odd
// rule puts it inside the ring (up to points lying on the boundary, which random ones miss).
TEST(Triangulation, StripsCoverTheEvenOddInsideOfSelfCrossingRings) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> coord(0.0, 100.0);
    int mismatches = 0;
    int samples = 0;
    for (int round = 0; round < 60; ++round) {
        Ring ring;
        const int n = 4 + round % 12;
        for (int i = 0; i < n; ++i)
            ring.push_back({coord(rng), coord(rng)});
        const Strips s = Triangulate(ring);
        for (int k = 0; k < 300; ++k) {
            const double px = coord(rng);
            const double py = coord(rng);
            ++samples;
            if (InsideEvenOdd(ring, px, py) != Covered(s, px, py))
                ++mismatches;
        }
    }
    EXPECT_LE(mismatches, samples / 1000);
}

// Many edges through one point give nearly equal crossing heights whose computed order may
// disagree with the edge order; the sweep must stay sound (checked under the sanitizers).
TEST(Triangulation, SurvivesManyEdgesThroughOnePoint) {
    for (int n : {6, 10, 16, 40, 101}) {
        Ring ring;
        for (int i = 0; i < n; ++i) {
            const int k = (i % 2 == 0) ? i / 2 : i / 2 + n / 2;
            const double a = 2.0 * M_PI * k / n + 0.01;
            ring.push_back({50.0 + 40.0 * std::cos(a), 50.0 + 40.0 * std::sin(a)});
        }
        const Strips s = Triangulate(ring);
        EXPECT_LE(CoveredArea(s), 40.0 * 40.0 * M_PI + 1e-6) << n;
    }
}

TEST(Triangulation, LargeZigzagStaysLinearInDepth) {
    // A comb of 20000 teeth: many minima on one height and a wide active table, no recursion.
    Ring ring;
    const int teeth = 20000;
    for (int i = 0; i < teeth; ++i) {
        ring.push_back({2.0 * i, 0.0});
        ring.push_back({2.0 * i + 1.0, 10.0});
    }
    ring.push_back({2.0 * teeth, 0.0});
    ring.push_back({2.0 * teeth, -5.0});
    ring.push_back({0.0, -5.0});
    const Strips s = Triangulate(ring);
    EXPECT_NEAR(CoveredArea(s), ShoelaceArea(ring), 1e-6 * ShoelaceArea(ring));
}

} // namespace
