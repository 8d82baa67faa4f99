// The outline builders' point lists: smooth curves, line ends and the closed box outlines.
#include "render/ShapeBuilders.h"
#include "support/DrawTestPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Compares x and y only, since the builders leave the z of their output points as they found it.
// EXPECT_DOUBLE_EQ allows a few units of rounding in the last place, so computed points can be
// compared with plain literals.
void ExpectXY(const Point3D& p, double x, double y) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
}

// Even points lie at y = 0 and odd ones at y = 10, so the points a curve must pass through differ
// from those that only steer it.
std::vector<Point3D> Zigzag(int count) {
    std::vector<Point3D> points;
    for (int i = 0; i < count; ++i)
        points.push_back({10.0 * i, (i % 2) * 10.0, 0.0});
    return points;
}

TEST(ShapeBuilderTest, SmoothCurvePointCounts) {
    struct Case {
        int inputs;
        int outputs;
    };
    // Each segment uses two further inputs and gives 100 points: 19 inputs make 9 segments and 900
    // points. An even count has one input left over, which adds a single point, so 4 gives 101.
    // Two inputs have no segment and are both copied, and one input gives nothing. From 103 inputs
    // on, the list is full at 5000.
    const Case cases[] = {{0, 0},    {1, 0},     {2, 2},      {3, 100},    {4, 101},   {5, 200},
                          {19, 900}, {51, 2500}, {103, 5000}, {104, 5000}, {400, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        ScratchPointList out;
        const std::vector<Point3D> in = Zigzag(c.inputs);
        EXPECT_EQ(CRedElement::BuildSmoothCurve(c.inputs, in.data(), out), c.outputs);
        EXPECT_EQ(out.size(), static_cast<size_t>(c.outputs));
    }
}

TEST(ShapeBuilderTest, SmoothCurvePassesThroughTheEvenPointsOffsetByHalf) {
    ScratchPointList out;
    const Point3D three[] = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}};
    ASSERT_EQ(CRedElement::BuildSmoothCurve(3, three, out), 100);
    ExpectXY(out[0], 0.5, 0.5);
    ExpectXY(out[99], 20, 0);
    // The arc bends toward the steering point.
    EXPECT_GT(out[50].y, 5.0);

    const Point3D four[] = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 5, 0}};
    // The first three points make the arc, and the fourth is appended as it stands, without the
    // half offset.
    ASSERT_EQ(CRedElement::BuildSmoothCurve(4, four, out), 101);
    ExpectXY(out[99], 20, 0);
    ExpectXY(out[100], 30, 5);

    const Point3D two[] = {{1, 2, 0}, {3, 4, 0}};
    ASSERT_EQ(CRedElement::BuildSmoothCurve(2, two, out), 2);
    ExpectXY(out[0], 1, 2);
    ExpectXY(out[1], 3, 4);
}

TEST(ShapeBuilderTest, SmoothCurveCutAtTheScratchCapacityEndsOnTheLastSegmentEnd) {
    ScratchPointList out;
    const std::vector<Point3D> in = Zigzag(103); // 51 segments would give 5100 points
    ASSERT_EQ(CRedElement::BuildSmoothCurve(103, in.data(), out), 5000);
    // Fifty segments already fill the list, and the curve would stop at in[100], which is (1000,
    // 0). The last slot must hold in[102], (1020, 0), so the cut curve still reaches its end.
    ExpectXY(out[4999], in[102].x, in[102].y);
    // An even count's last point finds no room once the list is full.
    const std::vector<Point3D> even = Zigzag(104);
    ASSERT_EQ(CRedElement::BuildSmoothCurve(104, even.data(), out), 5000);
    ExpectXY(out[4999], even[102].x, even[102].y);
}

TEST(ShapeBuilderTest, BuildersKeepTheZOfTheirOutputPoints) {
    ScratchPointList out;
    for (size_t i = 0; i < 100; ++i)
        out.Set(i, {0, 0, 7.0});
    // The inputs carry z values of 1 to 3, so a copied or interpolated z could not come out as 7.
    const Point3D three[] = {{0, 0, 1}, {10, 10, 2}, {20, 0, 3}};
    CRedElement::BuildSmoothCurve(3, three, out);
    EXPECT_EQ(out[0].z, 7.0);
    EXPECT_EQ(out[99].z, 7.0);
}

// As the tests read them, slots 0 and 1 are the line's two ends, 2 and 3 the barbs or dot corners
// at the start, 4 and 5 those at the end, 6 and 7 the tick at the start, and 8 and 9 the tick at
// the end.
class LineEndsTest : public ::testing::Test {
protected:
    DrawTestPage t;
    CRedElement& e = t.NewElement(ELEMENT_LINE);
    const Point3D* W() const { return e.Work().LineEndPoints; }
};

TEST_F(LineEndsTest, HorizontalArrowOnAPageWithDepth) {
    t.page->m_HasDepth = 1;
    e.BuildLineEnds(0, LINE_ARROW_OPEN_START, 1.0, {0, 0, 0}, {100, 0, 0});
    ExpectXY(W()[0], 0, 0);
    ExpectXY(W()[1], 100, 0);
    ExpectXY(W()[6], 0, -4);
    ExpectXY(W()[7], 0, 4);
    ExpectXY(W()[8], 100, -4);
    ExpectXY(W()[9], 100, 4);
    ExpectXY(W()[2], 9, 3);
    ExpectXY(W()[3], 9, -3);
    // The results are cut toward zero, so the two ends are not mirror images: a reach between 9
    // and 10 gives 9 at the start, but 100 minus it gives 90 at the end.
    ExpectXY(W()[4], 90, 3);
    ExpectXY(W()[5], 90, -3);
}

TEST_F(LineEndsTest, SizeOnAFlatPageIsTheStoredLengthPlusThree) {
    t.transform->ScaleX = t.transform->ScaleY = 2.0; // 2 device units per stored unit
    // s = LengthToFile(2 * 1) + 3 = 1 + 3 = 4
    e.BuildLineEnds(1, DIMENSION_END_TICK, 1.0, {0, 0, 0}, {0, 100, 0});
    ExpectXY(W()[6], -4, 0);
    ExpectXY(W()[7], 4, 0);
    ExpectXY(W()[8], -4, 100);
    ExpectXY(W()[9], 4, 100);
    // For this tick end slots 2 to 5 repeat slots 6 to 9, so slot 2 equals slot 6.
    for (int i = 2; i <= 5; ++i)
        ExpectXY(W()[i], W()[i + 4].x, W()[i + 4].y);
}

TEST_F(LineEndsTest, DimensionDotsAndSlantedTicks) {
    t.page->m_HasDepth = 1;
    e.BuildLineEnds(1, DIMENSION_END_DOT, 1.0, {10, 10, 0}, {50, 40, 0}); // s = 4
    // A dot is given as two opposite corners of its box, s away from the end point: (10 + 4, 10 -
    // 4) and (10 - 4, 10 + 4).
    ExpectXY(W()[2], 14, 6);
    ExpectXY(W()[3], 6, 14);
    ExpectXY(W()[4], 54, 36);
    ExpectXY(W()[5], 46, 44);
    // Slanted line (3-4-5 direction): ticks perpendicular, cut toward zero.
    const double a = std::atan2(30.0, 40.0);
    ExpectXY(W()[6], std::trunc(10 + 4 * std::cos(a + kDrawThreeHalfPi)),
             std::trunc(10 + 4 * std::sin(a + kDrawThreeHalfPi)));
    // For the 3-4-5 direction the offset is 4 * 0.6 = 2.4 and -4 * 0.8 = -3.2, so (12.4, 6.8) is
    // cut to (12, 6). The other side, (7.6, 13.2), becomes (7, 13).
    ExpectXY(W()[6], 12, 6);
    ExpectXY(W()[7], 7, 13);
}

TEST_F(LineEndsTest, ZeroLengthLineOpensItsBarbsTowardPlusX) {
    t.page->m_HasDepth = 1;
    e.BuildLineEnds(0, LINE_ARROW_OPEN_START, 1.0, {50, 50, 0}, {50, 50, 0});
    // atan2(0, 0) is 0, so a line without a direction is treated as pointing along x. The lower
    // barb is 46 and not 47, because 50 less a little over 3 is cut downward.
    ExpectXY(W()[2], 59, 53);
    ExpectXY(W()[3], 59, 46);
    // Dimension lines with arrow ends take the barbs too.
    e.BuildLineEnds(1, DIMENSION_END_OPEN_ARROW, 1.0, {0, 0, 0}, {100, 0, 0});
    ExpectXY(W()[2], 9, 3);
}

TEST_F(LineEndsTest, LeavesTheLastWorkPointAndAllZAlone) {
    e.Display().DimensionTextPoint = {1, 2, 3};
    e.EditWork().LineEndPoints[2].z = 9.0;
    // Both inputs have z = 5, and slot 0 still ends with z = 0: the ends are copied in x and y
    // only.
    e.BuildLineEnds(0, 0, 1.0, {0, 0, 5}, {100, 0, 5});
    EXPECT_EQ(e.Work().LineEndPoints[2].z, 9.0);
    EXPECT_EQ(e.Work().LineEndPoints[0].z, 0.0);
    ExpectXY(e.Display().DimensionTextPoint, 1, 2);
}

class OutlineTest : public ::testing::Test {
protected:
    DrawTestPage t;
    CRedElement& e = t.NewElement(ELEMENT_SHAPE);
    const ScratchPointList& Out() const { return t.state->m_ScratchPoints; }
};

TEST_F(OutlineTest, Ellipse) {
    const Point3D box[2] = {{0, 0, 0}, {100, 50, 0}};
    // Steps of 5 degrees give 72 points, and the start is repeated to close the figure. Index 18
    // is therefore 90 degrees and index 36 is 180.
    ASSERT_EQ(e.BuildEllipse(box), 73);
    ExpectXY(Out()[0], 100, 25);
    ExpectXY(Out()[72], 100, 25);
    EXPECT_NEAR(Out()[18].x, 50, 0.01); // a quarter turn on: the bottom (y grows downward)
    EXPECT_NEAR(Out()[18].y, 50, 0.01);
    EXPECT_NEAR(Out()[36].x, 0, 0.01);
}

TEST_F(OutlineTest, RoundedRectangleInEitherCornerOrder) {
    const Point3D reversed[2] = {{100, 80, 0}, {0, 0, 0}};
    ASSERT_EQ(e.BuildRoundedRect(reversed), 79);
    // Copied out, because the next build writes into the same scratch list and the comparison
    // would otherwise be of a list with itself.
    std::vector<Point3D> first(Out().data(), Out().data() + 79);
    const Point3D ordered[2] = {{0, 0, 0}, {100, 80, 0}};
    ASSERT_EQ(e.BuildRoundedRect(ordered), 79);
    for (int i = 0; i < 79; ++i) {
        EXPECT_DOUBLE_EQ(Out()[i].x, first[size_t(i)].x) << i;
        EXPECT_DOUBLE_EQ(Out()[i].y, first[size_t(i)].y) << i;
    }
    ExpectXY(Out()[0], 10, 0); // corner radius 10
    // The top edge runs from point 0 to point 1, the corner's arc from point 1 to point 20, and
    // the right side from there to point 21.
    ExpectXY(Out()[1], 90, 0);
    ExpectXY(Out()[20], 100, 10);
    ExpectXY(Out()[21], 100, 70);
    ExpectXY(Out()[78], 10, 0);
    for (int i = 0; i < 79; ++i) {
        // The arc points come from rounded arithmetic and may pass the box by a tiny amount, hence
        // the 1e-9.
        EXPECT_GE(Out()[i].x, -1e-9);
        EXPECT_LE(Out()[i].x, 100 + 1e-9);
        EXPECT_GE(Out()[i].y, -1e-9);
        EXPECT_LE(Out()[i].y, 80 + 1e-9);
    }
}

TEST_F(OutlineTest, ZeroSizeBoxesGiveFullDegenerateOutlines) {
    const Point3D box[2] = {{5, 7, 0}, {5, 7, 0}};
    EXPECT_EQ(e.BuildRoundedRect(box), 79);
    // The point count does not depend on the size. A division by the zero extent would leave
    // values that fail the comparison.
    for (int i = 0; i < 79; ++i)
        ExpectXY(Out()[i], 5, 7);
    EXPECT_EQ(e.BuildEllipse(box), 73);
    ExpectXY(Out()[40], 5, 7);
}

TEST_F(OutlineTest, Rectangle) {
    const Point3D box[2] = {{10, 20, 0}, {30, 5, 0}};
    ASSERT_EQ(e.BuildRectangle(box), 5);
    // The corners are taken in the order given, not sorted: the outline starts at box[0] and moves
    // along x first, even though box[1] lies higher up.
    ExpectXY(Out()[0], 10, 20);
    ExpectXY(Out()[1], 30, 20);
    ExpectXY(Out()[2], 30, 5);
    ExpectXY(Out()[3], 10, 5);
    ExpectXY(Out()[4], 10, 20);
    EXPECT_EQ(Out().size(), 5u);
}

TEST_F(OutlineTest, SmoothCloud) {
    const Point3D box[2] = {{0, 0, 0}, {300, 200, 0}};
    // 900 points are nine curve segments, the count that 19 inputs give in the smooth curve test.
    ASSERT_EQ(e.BuildSmoothCloud(box), 900);
    const double x0 = 0.0 + 300.0 / 3, y0 = 0.0 + 200.0 / 10;
    ExpectXY(Out()[0], x0 + 0.5, y0 + 0.5);
    ExpectXY(Out()[899], x0, y0);
    // Each bulge ends on its control point: the right-hand middle one, P6.
    ExpectXY(Out()[299], 300.0 - 300.0 / 20, 200.0 / 2 + 200.0 / 20);
    const Point3D flipped[2] = {{300, 200, 0}, {0, 0, 0}};
    EXPECT_EQ(e.BuildSmoothCloud(flipped), 900);
}

} // namespace
