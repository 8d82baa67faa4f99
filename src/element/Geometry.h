// Plane geometry of the element model: distances, intersection, area centroid, inside and
// convexity tests of a ring, the interior label point of a ring, and the arc cloud outline of a
// box. Every routine reads only x and y and leaves z as it was unless it says otherwise.
#pragma once

#include "shared/EngineState.h"
#include "shared/Point3D.h"

// Degrees to radians as the stored coordinates and label texts have always been computed: with
// 3.14159265, not the full-precision pi. Changing it would move turned elements.
constexpr double kDegToRad = 3.14159265 / 180.0;

double DistancePointSegment(double px, double py, double ax, double ay, double bx, double by);
double DistancePointPoint(double x1, double y1, double x2, double y2);
// The crossing of the segment (x1, y1)-(x2, y2) with the unbounded line through (x3, y3) and
// (x4, y4). Only the position on the segment is tested (ends included); a segment parallel to the
// line has no crossing. Nothing is written when the result is false.
bool IntersectSegmentLine(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4, double* x, double* y);

// Area centroid of the ring, closed implicitly (z 0). A ring without area (fewer than three
// points, or all on a line) has no centroid; it gets the centre of its bounding box instead.
Point3D PolygonCentroid(const Point3D* ring, int count);
// Even-odd crossing test towards increasing x: 1 inside, 0 outside.
int PointInPolygon(const Point3D* ring, int count, double x, double y);
// True unless the ring turns both left and right; collinear and repeated points count nothing.
bool IsPolygonConvex(const Point3D* ring, int count);
// A point inside a non-convex ring: the centroid of the largest triangle of its triangulation
// (z 0). Falls back to the ring's centroid when no triangle with area can be had.
Point3D FindPolygonLabelPoint(const Point3D* ring, int count);

// Writes the arc cloud around the box from index 0 of the list; returns the number of points
// written (at most 764 for any box; 0 for a box with a coordinate that is not a finite number).
int BuildCloudOutline(double x0, double y0, double x1, double y1, ScratchPointList& out);
// Appends the points of an elliptic arc (6-degree steps, whole-number coordinates) at index count
// and advances count by the points written; z of those entries is left as it was. Points past
// the list's capacity are not written. Returns 0.
int AppendArcPoints(double cx, double cy, double rw, double rh, double start, double sweep,
                    ScratchPointList& out, int& count);

double CrossProduct3(double x1, double y1, double x2, double y2, double x3, double y3);
double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3);
