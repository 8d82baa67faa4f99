/*
 * Checks the plane geometry behind drawn elements: extents, label anchors, turning, distances,
 * ring tests, and the point lists of arcs and clouds. Fixture tests make an element on a fake
 * page, whose scale, offset and depth decide how stored units become device units, then call a
 * method and read the extents or anchor it wrote back. The other tests call the free functions or
 * static methods directly with literal numbers. Type, SubType and page settings must be in place
 * before UpdateExtents, because they choose the anchor rule and the margin.
 */
#include "element/Geometry.h"

#include "element/CRedElement.h"
#include "shared/EngineState.h"
#include "support/FakeElementPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Elements get plain pointers to state and page, so they must not outlive the fixture. The tests
// keep them as locals, which are destroyed before the fixture's members.
class GeometryTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedElement> Make() {
        return std::make_unique<CRedElement>(nullptr, state.get(), &page);
    }
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    FakeElementPage page;
};

std::unique_ptr<ScratchPointList> NewList() {
    return std::make_unique<ScratchPointList>();
}

// Compared exactly on purpose: the factor is about 2e-11 below pi / 180, and the rotation results
// further down depend on that difference.
TEST(GeometryConstants, DegreeFactorIsTheHistoricOne) {
    EXPECT_EQ(kDegToRad, 0.017453292500000002);
}

TEST_F(GeometryTest, AreaPolygonLabelAnchors) {
    struct Row {
        const char* name;
        std::vector<Point3D> ring;
        Point3D anchor;
    };
    const std::vector<Row> rows = {
        {"square", {{0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {0, 10, 3}}, {5, 5, 0}},
        {"closed square", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, {5, 5, 0}},
        // Ten points, not convex: the centroid (6, 4.54) lies in the notch, so the label goes
        // to the largest triangle of the triangulation.
        {"U shape",
         {{0, 0, 0},
          {6, 0, 0},
          {12, 0, 0},
          {12, 10, 0},
          {8, 10, 0},
          {8, 3, 0},
          {4, 3, 0},
          {4, 10, 0},
          {0, 10, 0},
          {0, 5, 0}},
         {4, 1, 0}},
        // An L of six points whose centroid lies inside keeps the centroid.
        {"L shape",
         {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}},
         {3.875, 3.875, 0}},
    };
    for (const Row& r : rows) {
        auto e = Make();
        e->Type = ELEMENT_POLYLINE;
        e->SubType = POLYLINE_AREA;
        // A stale z shows which rule ran: an area polygon resets the anchor's z to 0, even for the
        // first ring, whose points lie at z = 3, while a box-centred element keeps it.
        e->Display().LabelAnchor.z = 7;
        e->UpdateExtents(int(r.ring.size()), r.ring.data(), 0.0);
        EXPECT_NEAR(e->Display().LabelAnchor.x, r.anchor.x, 1e-9) << r.name;
        EXPECT_NEAR(e->Display().LabelAnchor.y, r.anchor.y, 1e-9) << r.name;
        EXPECT_EQ(e->Display().LabelAnchor.z, 0.0) << r.name;
    }
    // The same U measured directly, to show why the centroid is refused. It is a 12 by 10
    // rectangle less a 4 by 7 notch, so y = (120 * 5 - 28 * 6.5) / 92 = 4.543, above the notch
    // floor at y = 3 and between its walls at x = 4 and x = 8.
    const Point3D u[] = {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}, {12, 10, 0}, {8, 10, 0},
                         {8, 3, 0}, {4, 3, 0}, {4, 10, 0}, {0, 10, 0},  {0, 5, 0}};
    const Point3D c = PolygonCentroid(u, 10);
    EXPECT_NEAR(c.x, 6.0, 1e-9);
    EXPECT_NEAR(c.y, 4.5434783, 1e-6);
    EXPECT_FALSE(IsPolygonConvex(u, 10));
}

TEST_F(GeometryTest, SmallRingWithCentroidOutsideUsesTheTriangulation) {
    // A C of eight points: its centroid (4.08, 5) lies in the opening.
    const Point3D ring[] = {{0, 0, 0}, {10, 0, 0}, {10, 2, 0},  {2, 2, 0},
                            {2, 8, 0}, {10, 8, 0}, {10, 10, 0}, {0, 10, 0}};
    // The outline is a 10 by 10 square less an 8 by 6 opening, so x = (100 * 5 - 48 * 6) / 52 =
    // 4.08, right of the inner wall at x = 2. The assertion below keeps the premise: were the
    // centroid inside, the test would not reach the triangulation.
    const Point3D c = PolygonCentroid(ring, 8);
    ASSERT_EQ(PointInPolygon(ring, 8, c.x, c.y), 0);
    auto e = Make();
    e->Type = ELEMENT_POLYLINE;
    e->SubType = POLYLINE_AREA;
    e->UpdateExtents(8, ring, 0.0);
    // Only being inside is required here, not an exact spot, so the choice among triangles may
    // change without breaking this test.
    EXPECT_EQ(PointInPolygon(ring, 8, e->Display().LabelAnchor.x, e->Display().LabelAnchor.y), 1)
        << e->Display().LabelAnchor.x << "," << e->Display().LabelAnchor.y;
}

TEST_F(GeometryTest, OtherElementsAnchorAtTheBoxCentreAndKeepZ) {
    auto e = Make();
    e->Type = ELEMENT_SHAPE;
    e->Display().LabelAnchor.z = 7;
    // The box runs from 2 to 6 and from 0 to 10, which gives the centre (4, 5). The margin that
    // UpdateExtents adds is the same on both sides and does not move it.
    const Point3D pts[] = {{2, 4, 0}, {6, 10, 0}, {4, 0, 0}};
    e->UpdateExtents(3, pts, 0.0);
    EXPECT_EQ(e->Display().LabelAnchor.x, 4.0);
    EXPECT_EQ(e->Display().LabelAnchor.y, 5.0);
    EXPECT_EQ(e->Display().LabelAnchor.z, 7.0);
}

TEST_F(GeometryTest, ExtentsGrowthByWidthAndTwoDeviceUnits) {
    page.Scale = 2.0; // two device units are one stored unit
    struct Row {
        const char* name;
        bool depth;
        int16_t alternative;
        double width;
        double minX, minY, maxX, maxY;
    };
    // Each side grows by half the line width plus two device units: with width 4 at scale 2 the
    // left side is 10 - 2 - 1 = 7. Alternative 2 drops the width part but keeps the device units,
    // and a page with depth adds nothing at all.
    const Row rows[] = {
        {"width 4", false, 0, 4.0, 10 - 2 - 1, 20 - 2 - 1, 30 + 2 + 1, 40 + 2 + 1},
        {"solid fill", false, 2, 4.0, 10 - 1, 20 - 1, 30 + 1, 40 + 1},
        {"no width", false, 0, 0.0, 10 - 1, 20 - 1, 30 + 1, 40 + 1},
        {"depth", true, 0, 4.0, 10, 20, 30, 40},
    };
    for (const Row& r : rows) {
        page.Depth = r.depth;
        auto e = Make();
        e->Alternative = r.alternative;
        // The points run from upper left to lower right in neither axis order, so the minimum and
        // maximum must be taken for x and y separately.
        const Point3D pts[] = {{10, 40, 0}, {30, 20, 0}};
        e->UpdateExtents(2, pts, r.width);
        EXPECT_EQ(e->Extents[0].x, r.minX) << r.name;
        EXPECT_EQ(e->Extents[0].y, r.minY) << r.name;
        EXPECT_EQ(e->Extents[1].x, r.maxX) << r.name;
        EXPECT_EQ(e->Extents[1].y, r.maxY) << r.name;
        if (r.depth) {
            // StoredExtents holds the extents divided by the page scale: 10 / 2 = 5 and 40 / 2 =
            // 20.
            EXPECT_EQ(e->Work().StoredExtents[0].x, 5.0); // converted with DeviceToFile
            EXPECT_EQ(e->Work().StoredExtents[1].y, 20.0);
            EXPECT_EQ(e->Work().StoredExtents[1].z, 0.0);
        }
    }
}

TEST_F(GeometryTest, ExtentsWithoutPointsStayAsTheyWere) {
    auto e = Make();
    e->Extents[0] = {1, 2, 0};
    e->Extents[1] = {3, 4, 0};
    // A count of zero or less must return before the points are touched, since the pointer is
    // null, and the width must not widen the old box.
    e->UpdateExtents(0, nullptr, 4.0);
    e->UpdateExtents(-1, nullptr, 4.0);
    EXPECT_EQ(e->Extents[0].x, 1.0);
    EXPECT_EQ(e->Extents[1].y, 4.0);
    // A zero-area area ring still gives a finite anchor.
    e->Type = ELEMENT_POLYLINE;
    e->SubType = POLYLINE_AREA;
    // All four points lie on one diagonal, so the ring encloses nothing and an area-weighted
    // centroid would divide by zero. The anchor is the box centre instead, (0 + 8) / 2 = 4.
    const Point3D line[] = {{0, 0, 0}, {4, 4, 0}, {8, 8, 0}, {2, 2, 0}};
    e->UpdateExtents(4, line, 0.0);
    EXPECT_EQ(e->Display().LabelAnchor.x, 4.0);
    EXPECT_EQ(e->Display().LabelAnchor.y, 4.0);
}

TEST(GeometryCentroid, RingsWithoutAreaGetTheirBoxCentre) {
    const Point3D line[] = {{0, 0, 0}, {10, 0, 0}, {4, 0, 0}};
    const Point3D c = PolygonCentroid(line, 3);
    EXPECT_EQ(c.x, 5.0);
    EXPECT_EQ(c.y, 0.0);
    const Point3D one[] = {{3, 4, 9}};
    EXPECT_EQ(PolygonCentroid(one, 1).x, 3.0);
    EXPECT_EQ(PolygonCentroid(nullptr, 0).x, 0.0);
    const Point3D two[] = {{1, 1, 5}, {2, 3, 6}};
    // With fewer than three points there is no ring to label, and the last point comes back as it
    // is, including its z.
    EXPECT_EQ(FindPolygonLabelPoint(two, 2).y, 3.0); // the second point, unchanged
    EXPECT_EQ(FindPolygonLabelPoint(two, 2).z, 6.0);
    EXPECT_EQ(FindPolygonLabelPoint(two, 1).x, 1.0);
}

TEST(GeometryDragAngle, PseudoBearings) {
    // The angle is no true bearing: 0 points to -y, 90 to +x, and within a quarter it grows with
    // the share of one axis in |dx| + |dy|, cut to a whole number. For (3, -1) that is 90 * 3 / 4
    // = 67.5, so 67, where a real bearing would be about 71.6.
    const struct {
        double x, y;
        int16_t angle;
    } rows[] = {{0, -5, 0},     {5, 0, 90},    {0, 5, 180}, {-5, 0, 270},
                {10, -10, 45},  {-1, -3, 337}, {0, 0, 0},   {10, 10, 135},
                {-10, 10, 225}, {3, -1, 67},   {1, 3, 157}, {-3, 1, 247}};
    for (const auto& r : rows)
        EXPECT_EQ(CRedElement::GetDragAngle({0, 0, 0}, {r.x, r.y, 0}), r.angle)
            << r.x << "," << r.y;
    EXPECT_EQ(CRedElement::GetDragAngle({0, 0, 0}, {NAN, 1, 0}), 0);
    // The x difference of 2e308 exceeds the range of a double and becomes infinite; the result
    // must still be the angle of +x.
    EXPECT_EQ(CRedElement::GetDragAngle({-1e308, 0, 0}, {1e308, 1e308, 0}), 90);
}

TEST(GeometryRotation, TurnsWithTheHistoricFactor) {
    Point3D p{10, 0, 5};
    CRedElement::RotatePoint(90, {0, 0, 0}, p);
    // With the factor slightly short of pi / 180, 90 degrees leaves a cosine of about 1.8e-9,
    // which the radius of 10 turns into 1.8e-8. A more exact factor would fail this tolerance.
    EXPECT_NEAR(p.x, 1.7948966e-8, 1e-14);
    EXPECT_GT(p.x, 0.0);
    EXPECT_EQ(p.y, 10.0);
    EXPECT_EQ(p.z, 5.0);
    Point3D q{3, 4, 0};
    CRedElement::RotatePoint(0, {1, 1, 0}, q);
    CRedElement::RotatePointRad(0.0, {1, 1, 0}, q);
    EXPECT_EQ(q.x, 3.0);
    EXPECT_EQ(q.y, 4.0);
    Point3D r{2, 1, 0};
    CRedElement::RotatePoint(180, {1, 1, 0}, r);
    EXPECT_NEAR(r.x, 0.0, 1e-12);
    // The looser tolerance in y is needed because the sine of 180 degrees comes out near 3.6e-9
    // with this factor, while the error in x is far smaller.
    EXPECT_NEAR(r.y, 1.0, 1e-8);
}

TEST_F(GeometryTest, TurnedExtentsAndOutline) {
    auto e = Make();
    e->Extents[0] = {0, 0, -1};
    e->Extents[1] = {4, 2, 1};
    e->Display().LabelAnchor = {2, 1, 0};
    e->Rotation = 90;
    Point3D box[2];
    // A quarter turn about the anchor (2, 1) makes the 4 by 2 box a 2 by 4 one, from (1, -1) to
    // (3, 3). The z values are taken over unturned.
    e->GetRotatedExtents(box);
    EXPECT_NEAR(box[0].x, 1.0, 1e-7);
    EXPECT_NEAR(box[0].y, -1.0, 1e-7);
    EXPECT_NEAR(box[1].x, 3.0, 1e-7);
    EXPECT_NEAR(box[1].y, 3.0, 1e-7);
    EXPECT_EQ(box[0].z, -1.0);
    EXPECT_EQ(box[1].z, 1.0);

    Point3D outline[5];
    e->GetExtentsOutline(outline);
    EXPECT_EQ(outline[0].z, -1.0);
    EXPECT_EQ(outline[2].z, 1.0);
    EXPECT_EQ(outline[4].x, outline[0].x);
    EXPECT_TRUE(e->IsPointInPolygon(5, outline, {2, 2.5, 0}));  // inside once turned
    EXPECT_FALSE(e->IsPointInPolygon(5, outline, {3.5, 1, 0})); // inside only unturned

    page.Scale = 10;
    page.OffsetX = 100;
    e->GetDeviceExtents(box);
    EXPECT_NEAR(box[0].x, 110.0, 1e-6);
    EXPECT_NEAR(box[1].y, 30.0, 1e-6);
    // With depth the box comes from the unturned extents, neither scaled nor offset, and only the
    // width is converted as margin: 0.5 at scale 10 is 5 units, giving 0 - 5 and 2 + 5.
    page.Depth = true;
    e->Width = 0.0; // converts to 0 device units: one unit of margin instead
    e->GetDeviceExtents(box);
    EXPECT_EQ(box[0].x, -1.0);
    EXPECT_EQ(box[1].x, 5.0);
    e->Width = 0.5;
    e->GetDeviceExtents(box);
    EXPECT_EQ(box[0].x, -5.0);
    EXPECT_EQ(box[1].y, 7.0);
}

TEST_F(GeometryTest, GrowAndBoxConversions) {
    auto e = Make();
    e->Extents[0] = {0, 0, 0};
    e->Extents[1] = {1, 1, 0};
    // Growing is a union in x and y: a side moves only where the given box reaches further, and
    // the z of 9 is ignored.
    const Point3D label[2] = {{-1, 0.5, 9}, {0.5, 3, 9}};
    e->GrowExtents(label);
    EXPECT_EQ(e->Extents[0].x, -1.0);
    EXPECT_EQ(e->Extents[0].y, 0.0);
    EXPECT_EQ(e->Extents[1].x, 1.0);
    EXPECT_EQ(e->Extents[1].y, 3.0);
    EXPECT_EQ(e->Extents[0].z, 0.0);
    page.Scale = 4;
    Point3D box[2] = {{1, 2, 0}, {3, 4, 0}};
    e->BoxToDevice(box);
    EXPECT_EQ(box[1].x, 12.0);
    e->BoxToFile(box);
    EXPECT_EQ(box[1].x, 3.0);
}

TEST(GeometryDistances, PointToSegmentAndIntersection) {
    const struct {
        double px, py, ax, ay, bx, by, d;
    } rows[] = {
        {3, 4, 0, 0, 0, 0, 5},   // zero-length segment: distance to its end
        {-3, 4, 0, 0, 10, 0, 5}, // before a
        {13, 4, 0, 0, 10, 0, 5}, // beyond b
        {5, 4, 0, 0, 10, 0, 4},  // beside the segment
        {5, -2, 10, 0, 0, 0, 2}, // reversed segment
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(DistancePointSegment(r.px, r.py, r.ax, r.ay, r.bx, r.by), r.d);
    EXPECT_DOUBLE_EQ(DistancePointPoint(0, 0, 3, 4), 5.0);

    double x = -1, y = -1;
    // The first four numbers are a bounded segment, both ends included; the next four are two
    // points of an endless line, which may meet the segment far outside them.
    EXPECT_TRUE(IntersectSegmentLine(0, 0, 10, 0, 0, -5, 0, 5, &x, &y)); // t = 0
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(IntersectSegmentLine(0, 0, 10, 0, 10, 100, 10, 200, &x, &y)); // t = 1, far away
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 0.0);
    // A miss must leave the outputs alone, so they are preset to a value that no crossing here
    // could give.
    x = y = -1;
    EXPECT_FALSE(IntersectSegmentLine(0, 0, 10, 0, 11, -5, 11, 5, &x, &y));
    EXPECT_FALSE(IntersectSegmentLine(0, 0, 10, 0, 0, 1, 10, 1, &x, &y)); // parallel
    EXPECT_FALSE(IntersectSegmentLine(0, 0, 10, 0, 0, 0, 10, 0, &x, &y)); // on the line
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, -1.0);
}

TEST(GeometryRings, InsideAndConvexity) {
    const Point3D square[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // On the border the low x and low y sides count as inside and the high ones as outside, so a
    // point on the edge shared by two such squares belongs to just one.
    const struct {
        double x, y;
        int inside;
    } probes[] = {{5, 5, 1}, {0, 5, 1}, {10, 5, 0}, {5, 0, 1}, {5, 10, 0}, {-1, 5, 0}, {5, 11, 0}};
    for (const auto& p : probes)
        EXPECT_EQ(PointInPolygon(square, 4, p.x, p.y), p.inside) << p.x << "," << p.y;
    EXPECT_EQ(PointInPolygon(nullptr, 0, 0, 0), 0);

    Point3D star[5];
    for (int i = 0; i < 5; ++i) { // pentagram: every second vertex of a pentagon
        const double a = (i * 144.0) * kDegToRad;
        star[i] = {std::cos(a), std::sin(a), 0};
    }
    // Convexity looks only at whether the corners turn the same way. A pentagram does so although
    // its edges cross, so a true result does not rule out a self-crossing ring.
    EXPECT_TRUE(IsPolygonConvex(star, 5));
    const Point3D collinear[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    EXPECT_TRUE(IsPolygonConvex(collinear, 3));
    const Point3D repeated[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    EXPECT_TRUE(IsPolygonConvex(repeated, 5));
    const Point3D dart[] = {{0, 0, 0}, {10, 5, 0}, {0, 10, 0}, {3, 5, 0}};
    EXPECT_FALSE(IsPolygonConvex(dart, 4));
    EXPECT_DOUBLE_EQ(CrossProduct3(0, 0, 1, 0, 1, 1), -1.0);
    EXPECT_DOUBLE_EQ(TriangleArea(0, 0, 4, 0, 0, 3), 6.0);
}

TEST(GeometryArcs, PointCountsAndWholeNumbers) {
    // The count is the whole number of 6 degree steps in the size of the sweep, plus two: 270 / 6
    // + 2 = 47, while 5 degrees has no whole step and gives 2.
    const struct {
        double sweep;
        int points;
    } rows[] = {{270, 47}, {180, 32}, {6, 3}, {5, 2}, {0, 2}, {-180, 32}};
    for (const auto& r : rows) {
        auto list = NewList();
        int count = 0;
        EXPECT_EQ(AppendArcPoints(0, 0, 10, 5, 0, r.sweep, *list, count), 0);
        EXPECT_EQ(count, r.points) << r.sweep;
    }
    auto list = NewList();
    // The count is both the index of the first write and the running total, so the 32 new points
    // fill 3 to 34 and the caller's earlier points stay.
    int count = 3;
    list->Set(3, Point3D{0, 0, 42});
    AppendArcPoints(0.5, 0.5, 10.7, 5, 0, 180, *list, count);
    EXPECT_EQ(count, 3 + 32);
    EXPECT_EQ((*list)[3].x, 11.0); // trunc(0.5 + 10.7)
    EXPECT_EQ((*list)[3].y, 0.0);
    EXPECT_EQ((*list)[3].z, 42.0);   // z is not written
    EXPECT_EQ((*list)[34].x, -10.0); // trunc(0.5 - 10.7) cuts towards zero
}

TEST(GeometryArcs, ListCapacityIsNeverExceeded) {
    auto list = NewList();
    // 47 points would end at 5037; the arc is cut at the list's 5000. A huge sweep is cut
    // likewise, and one that is not a number adds nothing.
    int count = 4990;
    AppendArcPoints(0, 0, 1, 1, 0, 270, *list, count);
    EXPECT_EQ(count, 5000);
    EXPECT_EQ(list->size(), 5000u);
    count = 0;
    AppendArcPoints(0, 0, 1, 1, 0, 1e12, *list, count); // would be far more than fits
    EXPECT_EQ(count, 5000);
    count = 0;
    AppendArcPoints(0, 0, 1, 1, 0, NAN, *list, count);
    EXPECT_EQ(count, 0);
}

TEST(GeometryCloud, OutlineSizes) {
    // Swapped corners give the same count, huge finite sizes stay at 764 points, and sizes that
    // are not finite give none. The sum in the zero-size row is made of the 47 and 32 points of
    // arcs of 270 and 180 degrees.
    const struct {
        double x0, y0, x1, y1;
        int points;
    } rows[] = {
        {0, 0, 80, 80, 444},
        {0, 0, 100, 30, 764},
        {0, 0, 30, 100, 764},
        {100, 30, 0, 0, 764},
        {0, 0, 0.9, 0.1, 111},
        {0, 0, 1e300, 1, 764},
        {0, 0, 0, 0, 47 + 32 + 47 + 32 + 47},
        {0, 0, NAN, 1, 0},
        {0, 0, INFINITY, 1, 0},
    };
    for (const auto& r : rows) {
        auto list = NewList();
        EXPECT_EQ(BuildCloudOutline(r.x0, r.y0, r.x1, r.y1, *list), r.points)
            << r.x1 << "x" << r.y1;
        EXPECT_LE(list->size(), 764u);
    }
    // 100 by 32: steps of 32 / 6 on both sides, so the arcs end near x = 96, short of 100.
    auto list = NewList();
    // Eighteen steps of 32 / 6 make 96; a nineteenth would reach 101.3 and pass the side of 100.
    const int n = BuildCloudOutline(0, 0, 100, 32, *list);
    double maxX = -1e9;
    for (int i = 0; i < n; ++i)
        maxX = std::fmax(maxX, (*list)[size_t(i)].x);
    EXPECT_GE(maxX, 95.0);
    EXPECT_LE(maxX, 96.0);
}

} // namespace
