// The engine's own hatch lines, for the targets that have no hatch brush (Direct2D, the host
// vector block) and for GDI contexts that want the same lines: a family of parallel lines at an
// angle and a spacing, each cut to the inside of the polygon by pairing its crossings with the
// polygon's edges.
//
// A polygon is one or more rings of points stored one after the other, a count per ring. Each
// ring is taken as closed: an edge runs from its last point back to its first (a ring that
// already repeats its first point adds an edge of no length, which crosses nothing). A crossing
// is counted by the half-open rule per edge: the edge's two ends must lie on different sides of
// the line, where an end on the line counts as lying on its negative side. So a line that
// passes through a vertex meets the outline there once, a line that only touches a vertex meets
// it twice or not at all, an edge lying on the line is not met, and every line meets a closed
// ring an even number of times. The crossings of a line are paired in their order along it.
//
// The work of a direction is bounded: lines times edges is counted in 64 bits, and a direction
// needing more than kMaxHatchCrossingTests tests is refused as the buffer it would need.
// Each line keeps only its own crossings, so memory grows with the edges alone.
//
// A direction is an angle (radians, pi written as 3.14159265) and a spacing in the units of the
// points. Every hatcher takes two: the first is drawn when its spacing is not exactly 0, the
// second when the size of its spacing exceeds 1e-6. A spacing below 1.0 draws no slanted or
// vertical lines (for the poly-polygon hatchers, whose line steps are whole units, no lines at
// all) and ends the call.
//
// Results: S_OK (also when nothing is drawn), E_INVALIDARG for a null point array, a point count
// of 0 or below, a null ring count array, a negative ring count or rings of no points at all, and
// E_OUTOFMEMORY when the crossing buffer cannot be had or the work bound is passed (directions
// already drawn stay drawn).
#pragma once

#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <cstdint>
#include <functional>

struct ID2D1RenderTarget;
struct ID2D1Brush;
struct IVBlock;
struct IVBlockD;

// The GDI hatch brush styles, also the element's HatchStyle values.
enum HatchStyle : int {
    HATCH_HORIZONTAL = 0,
    HATCH_VERTICAL = 1,
    HATCH_FDIAGONAL = 2, // falling from upper left to lower right
    HATCH_BDIAGONAL = 3, // rising from lower left to upper right
    HATCH_CROSS = 4,
    HATCH_DIAGCROSS = 5,
};

constexpr int64_t kMaxHatchCrossingTests = int64_t{1} << 28;

constexpr double kHatchPi = 3.14159265;
constexpr double kHatchHalfPi = kHatchPi / 2.0;               // 1.570796325
constexpr double kHatchQuarterPi = kHatchPi / 4.0;            // 0.7853981625
constexpr double kHatchThreeQuarterPi = 3.0 * kHatchPi / 4.0; // 2.3561944875

// The directions of a hatch style, one pass each in this order; none for an unknown style.
struct HatchAngles {
    int count = 0;
    double angle[2] = {0.0, 0.0};
};
// On device targets (y grows downward).
HatchAngles DeviceHatchAngles(int hatchStyle);
// For the host vector block, whose coordinates are flipped to y upward: the two diagonals
// change places so the lines look the same on the page.
HatchAngles HostHatchAngles(int hatchStyle);

HRESULT HatchPolygonD2D(ID2D1RenderTarget* target, const Point3D* points, int count, double angle1,
                        double spacing1, double angle2, double spacing2, ID2D1Brush* brush);
// Lines go to the IVBlock when it is given (whole numbers, cut toward zero), else to the
// IVBlockD (doubles), else nowhere.
HRESULT HatchPolygonDevice(IVBlock* block, IVBlockD* blockD, const Point3D* points, int count,
                           double angle1, double spacing1, double angle2, double spacing2);
HRESULT HatchPolyPolygonDevice(IVBlock* block, IVBlockD* blockD, const Point3D* points,
                               const int* ringCounts, int ringCount, double angle1, double spacing1,
                               double angle2, double spacing2);
// GDI: each segment is a Polyline of two points with the context's pen. Points are x, y pairs.
HRESULT HatchPolygonDC(HDC hdc, const double* points, int count, double angle1, double spacing1,
                       double angle2, double spacing2);
HRESULT HatchPolyPolygonDC(HDC hdc, const double* points, const int* ringCounts, int ringCount,
                           double angle1, double spacing1, double angle2, double spacing2);
HRESULT HatchPolygonDCInt(HDC hdc, const POINT* points, int count, double angle1, double spacing1,
                          double angle2, double spacing2);
HRESULT HatchPolyPolygonDCInt(HDC hdc, const POINT* points, const int* ringCounts, int ringCount,
                              double angle1, double spacing1, double angle2, double spacing2);

// Helpers.
// Where the edge from (x0, y0) to (x1, y1) crosses the unbounded line through a and b, by the
// half-open rule above; false when it does not.
bool IntersectEdgeWithLine(double x0, double y0, double x1, double y1, double ax, double ay,
                           double bx, double by, double* x, double* y);
// The angle runs vertically (within 1e-6 of pi/2 modulo pi).
bool IsVerticalAngle(double angle);

// How a hatcher lays its lines over the box of the points.
enum class HatchSweep {
    Device,      // Direct2D and GDI: box and crossings in whole units, slanted lines from x = 0
    PolygonHost, // one ring to the host block: doubles throughout
    PolyPolygon, // rings to the host block or GDI: box in doubles, crossings in whole units
};

struct HatchLine {
    double ax, ay, bx, by; // two points fixing the line's position and direction
};

// Calls `line` for each hatch line of one direction over the points; false when the direction
// ends the call (a flat box on the device, an unusable spacing, no lines to draw).
bool ForEachHatchLine(HatchSweep sweep, const Point3D* points, int64_t count, double angle,
                      double spacing, const std::function<void(const HatchLine&)>& line);
