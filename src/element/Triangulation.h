// Polygon triangulation by scan beams: a polygon (or the combination of two polygons) is cut at
// every vertex height into horizontal beams and the inside of each beam is emitted as triangle
// strips. The element geometry uses it to find an interior label point of a non-convex ring.
//
// The records own their arrays; FreeClipPolygon and FreeClipTriStrips release them early (the
// destructors do so too, so a forgotten free leaks nothing).
#pragma once

#include <memory>
#include <new>

struct ClipVertex {
    double x = 0.0;
    double y = 0.0;
};

// One ring of a polygon, or one triangle strip of a result. In a strip every three consecutive
// vertices form a triangle.
struct ClipContour {
    int VertexCount = 0;
    std::unique_ptr<ClipVertex[]> Vertices;
};

struct ClipPolygon {
    int ContourCount = 0;
    std::unique_ptr<int[]> HoleFlags; // one per contour; carried along, not used by the clipper
    std::unique_ptr<ClipContour[]> Contours;
};

struct ClipTriStrips {
    int StripCount = 0;
    std::unique_ptr<ClipContour[]> Strips;
};

enum ClipOp {
    CLIP_DIFFERENCE = 0, // subject minus clip
    CLIP_INTERSECTION = 1,
    CLIP_XOR = 2,
    CLIP_UNION = 3,
};

// Combines subject and clip by the operation under the even-odd rule and writes the covered area
// as triangle strips. Degenerate or unusable input (no edges, non-finite coordinates, no memory)
// gives an empty result; nothing is reported.
void ClipToTriStrips(ClipOp op, const ClipPolygon& subject, const ClipPolygon& clip,
                     ClipTriStrips& result) noexcept;

// The inside of the polygon (even-odd rule) as triangle strips: the difference with an empty
// clip polygon.
void PolygonToTriStrips(const ClipPolygon& polygon, ClipTriStrips& result) noexcept;

void FreeClipPolygon(ClipPolygon& polygon) noexcept;
void FreeClipTriStrips(ClipTriStrips& strips) noexcept;

// A polygon of one contour (not a hole) from the x and y of a ring of points of any type with x
// and y members (Point3D, ClipVertex, POINT-like records). Empty when the count is not positive
// or memory cannot be had.
template <class Point> ClipPolygon MakeClipPolygon(const Point* ring, int count) noexcept {
    ClipPolygon polygon;
    if (ring == nullptr || count <= 0)
        return polygon;
    std::unique_ptr<ClipVertex[]> vertices(new (std::nothrow) ClipVertex[count]);
    std::unique_ptr<int[]> holes(new (std::nothrow) int[1]);
    std::unique_ptr<ClipContour[]> contours(new (std::nothrow) ClipContour[1]);
    if (!vertices || !holes || !contours)
        return polygon;
    for (int i = 0; i < count; ++i)
        vertices[i] = ClipVertex{static_cast<double>(ring[i].x), static_cast<double>(ring[i].y)};
    holes[0] = 0;
    contours[0].VertexCount = count;
    contours[0].Vertices = std::move(vertices);
    polygon.ContourCount = 1;
    polygon.HoleFlags = std::move(holes);
    polygon.Contours = std::move(contours);
    return polygon;
}
