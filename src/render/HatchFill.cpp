#include "render/HatchFill.h"

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "render/DrawOutput.h"
#include "vellmark/HResult.h"
#include "vellmark/VBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr double kHorizontalTolerance = 1e-6;
constexpr double kSecondSpacingMin = 1e-6;
constexpr double kMinSlantedSpacing = 1.0;
// Whole numbers a double holds exactly; line arithmetic beyond is refused.
constexpr double kWholeLimit = 9.0e15;

struct Box {
    double x0, y0, x1, y1;
};

Box BoundsOf(const Point3D* points, int64_t count, bool whole) {
    auto at = [&](int64_t i, bool y) {
        const double v = y ? points[i].y : points[i].x;
        return whole ? std::trunc(v) : v;
    };
    Box box{at(0, false), at(0, true), at(0, false), at(0, true)};
    for (int64_t i = 1; i < count; ++i) {
        box.x0 = std::min(box.x0, at(i, false));
        box.x1 = std::max(box.x1, at(i, false));
        box.y0 = std::min(box.y0, at(i, true));
        box.y1 = std::max(box.y1, at(i, true));
    }
    return box;
}

bool Usable(double v) {
    return std::isfinite(v) && std::fabs(v) < kWholeLimit;
}

// The lines of one direction: the first line and how each further one moves.
struct SweepPlan {
    bool drawn = false; // false: the direction ends the call
    int64_t lines = 0;
    HatchLine first{};
    double stepX = 0.0;  // both ends move right by this after each line
    double stepY = 0.0;  // horizontal lines move down by this
    bool wholeY = false; // each horizontal line lies at its running y cut toward zero
};

SweepPlan EndOfCall() {
    return SweepPlan{};
}

SweepPlan Lines(double count, HatchLine first, double stepX, double stepY, bool wholeY) {
    SweepPlan plan;
    if (!std::isfinite(count) || count < 0.0 || !Usable(first.ax) || !Usable(first.bx) ||
        !Usable(first.ay) || !Usable(first.by))
        return EndOfCall();
    plan.drawn = true;
    plan.lines = static_cast<int64_t>(std::min(count, kWholeLimit));
    plan.first = first;
    plan.stepX = stepX;
    plan.stepY = stepY;
    plan.wholeY = wholeY;
    return plan;
}

bool IsHorizontal(double angle) {
    return std::fabs(angle) < kHorizontalTolerance;
}

// Start of the slanted sweep of the host hatchers: left of the box by the run of its height.
double SlantedStart(const Box& box, double angle) {
    const double h = box.y1 - box.y0;
    const double t = angle > kHatchHalfPi ? std::tan(std::fabs(angle) - kHatchHalfPi)
                                          : std::tan(kHatchHalfPi - std::fabs(angle));
    return box.x0 - t * h;
}

// Direct2D and GDI: a box of whole device units; slanted lines swept from device x = 0 so that
// the hatch of every figure lines up with that of its neighbours.
SweepPlan DeviceSweep(const Box& box, double angle, double s) {
    const double h = box.y1 - box.y0;
    if (!(h > 1.0))
        return EndOfCall();
    const double ts = std::trunc(s);
    if (IsHorizontal(angle)) {
        if (!(s > 0.0))
            return Lines(0, {}, 0, 0, false);
        const HatchLine first{box.x0 - ts, box.y0 + s, box.x1 + ts, box.y0 + s};
        return Lines(std::trunc(h / s) + 1.0, first, 0.0, s, true);
    }
    if (!(s >= kMinSlantedSpacing))
        return EndOfCall();
    HatchLine line{0.0, box.y0 - ts, 0.0, box.y1 + ts};
    double step = std::trunc(std::fabs(s / std::sin(angle)));
    double x1 = box.x1;
    if (IsVerticalAngle(angle)) {
        line.bx = line.ax;
        step = ts;
    } else if (angle < kHatchHalfPi) {
        line.ax -= std::trunc(std::fabs((h + 2.0 * s) / std::tan(angle)));
    } else {
        const double d = std::trunc(std::fabs((h + 2.0 * s) / std::tan(angle)));
        line.bx -= d;
        x1 += d;
    }
    if (!(step >= 1.0) || !Usable(x1 - line.ax))
        return EndOfCall();
    const double count = std::trunc((x1 - line.ax) / step) + 2.0;
    return Lines(count, line, step, 0.0, false);
}

// One ring to the host block: everything in doubles.
SweepPlan PolygonHostSweep(const Box& box, double angle, double s) {
    const double h = box.y1 - box.y0;
    if (IsHorizontal(angle)) {
        if (!(s > 0.0))
            return Lines(0, {}, 0, 0, false);
        const HatchLine first{box.x0 - s, box.y0 + s, box.x1 + s, box.y0 + s};
        return Lines(std::trunc(h / s), first, 0.0, s, false);
    }
    if (!(s >= kMinSlantedSpacing))
        return EndOfCall();
    const double start = SlantedStart(box, angle);
    HatchLine line{start, box.y0 - s, start, box.y1 + s};
    double step = std::trunc(std::fabs(s / std::sin(angle)));
    double x1 = box.x1;
    if (IsVerticalAngle(angle)) {
        line.bx = line.ax;
        step = std::trunc(s);
    } else if (angle < kHatchHalfPi) {
        line.ax -= std::fabs((h + 2.0 * s) / std::tan(angle));
    } else {
        const double d = std::fabs((h + 2.0 * s) / std::tan(angle));
        line.bx -= d;
        x1 += d;
    }
    if (!(step >= 1.0) || !Usable(x1 - line.ax))
        return EndOfCall();
    return Lines(std::trunc((x1 - line.ax) / step) + 2.0, line, step, 0.0, false);
}

// Rings: line positions and steps in whole units. A spacing below 1 would step by 0 and stack
// every line on the first, so it is refused.
SweepPlan PolyPolygonSweep(const Box& box, double angle, double s) {
    if (!(s >= kMinSlantedSpacing))
        return EndOfCall();
    const double h = box.y1 - box.y0;
    if (IsHorizontal(angle)) {
        const double y = std::trunc(box.y0 + s);
        const HatchLine first{std::trunc(box.x0 - s), y, std::trunc(box.x1 + s), y};
        return Lines(std::trunc(h / s), first, 0.0, std::trunc(s), false);
    }
    const double start = SlantedStart(box, angle);
    if (!Usable(start))
        return EndOfCall();
    const double count = std::trunc((box.x1 - start) / s) + 2.0;
    HatchLine line{std::trunc(start), std::trunc(box.y0 - s), std::trunc(start),
                   std::trunc(box.y1 + s)};
    double step = std::fabs(s / std::sin(angle));
    if (IsVerticalAngle(angle)) {
        line.bx = line.ax;
        step = s;
    } else if (angle < 0.0) {
        line.ax = std::trunc(line.ax + std::tan(std::fabs(angle)) * (h + 2.0 * s));
    } else {
        line.bx = std::trunc(line.ax + std::tan(kHatchHalfPi - std::fabs(angle)) * (h + 2.0 * s));
    }
    return Lines(count, line, std::trunc(step), 0.0, false);
}

SweepPlan PlanOf(HatchSweep sweep, const Point3D* points, int64_t count, double angle,
                 double spacing) {
    if (!std::isfinite(angle) || !std::isfinite(spacing))
        return EndOfCall();
    const Box box = BoundsOf(points, count, sweep == HatchSweep::Device);
    if (!Usable(box.x0) || !Usable(box.x1) || !Usable(box.y0) || !Usable(box.y1))
        return EndOfCall();
    switch (sweep) {
    case HatchSweep::Device:
        return DeviceSweep(box, angle, spacing);
    case HatchSweep::PolygonHost:
        return PolygonHostSweep(box, angle, spacing);
    case HatchSweep::PolyPolygon:
        return PolyPolygonSweep(box, angle, spacing);
    }
    return EndOfCall();
}

template <class Visit> void WalkLines(const SweepPlan& plan, Visit visit) {
    HatchLine line = plan.first;
    double y = plan.first.ay; // running y of horizontal lines
    for (int64_t i = 0; i < plan.lines; ++i) {
        HatchLine at = line;
        if (plan.stepY != 0.0) {
            const double ly = plan.wholeY ? std::trunc(y) : y;
            at.ay = ly;
            at.by = ly;
        }
        visit(at);
        line.ax += plan.stepX;
        line.bx += plan.stepX;
        y += plan.stepY;
    }
}

// The rings of one hatch call: points with their counts.
struct Rings {
    const Point3D* points;
    const int* counts; // null: one ring of `total` points
    int ringCount;
    int64_t total;
};

struct Crossing {
    double along; // position along the line, the sort key
    double x, y;
};

// Called with the two ends of each segment inside the polygon.
using SegmentSink = std::function<void(const Point3D&, const Point3D&)>;

void CrossRing(const Point3D* p, int64_t n, const HatchLine& line, std::vector<Crossing>& out) {
    const double dx = line.bx - line.ax;
    const double dy = line.by - line.ay;
    for (int64_t i = 0; i < n; ++i) {
        const Point3D& a = p[i];
        const Point3D& b = p[i + 1 < n ? i + 1 : 0];
        double x, y;
        if (IntersectEdgeWithLine(a.x, a.y, b.x, b.y, line.ax, line.ay, line.bx, line.by, &x, &y))
            out.push_back({dx * (x - line.ax) + dy * (y - line.ay), x, y});
    }
}

void HatchOneLine(const Rings& rings, const HatchLine& line, bool whole,
                  std::vector<Crossing>& crossings, const SegmentSink& sink) {
    crossings.clear();
    if (rings.counts == nullptr) {
        CrossRing(rings.points, rings.total, line, crossings);
    } else {
        int64_t first = 0;
        for (int r = 0; r < rings.ringCount; ++r) {
            CrossRing(rings.points + first, rings.counts[r], line, crossings);
            first += rings.counts[r];
        }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.along < b.along; });
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        Point3D a{crossings[i].x, crossings[i].y, 0.0};
        Point3D b{crossings[i + 1].x, crossings[i + 1].y, 0.0};
        if (whole) {
            a = {std::trunc(a.x), std::trunc(a.y), 0.0};
            b = {std::trunc(b.x), std::trunc(b.y), 0.0};
        }
        if (a.x != b.x || a.y != b.y)
            sink(a, b);
    }
}

enum class DirectionResult { Drawn, EndsCall, OutOfMemory };

DirectionResult HatchDirection(HatchSweep sweep, const Rings& rings, double angle, double spacing,
                               const SegmentSink& sink) {
    const SweepPlan plan = PlanOf(sweep, rings.points, rings.total, angle, spacing);
    if (!plan.drawn)
        return DirectionResult::EndsCall;
    int64_t tests = 0;
    if (__builtin_mul_overflow(plan.lines, rings.total, &tests) || tests > kMaxHatchCrossingTests)
        return DirectionResult::OutOfMemory;
    std::vector<Crossing> crossings;
    try {
        crossings.reserve(static_cast<size_t>(rings.total));
    } catch (const std::bad_alloc&) {
        return DirectionResult::OutOfMemory;
    }
    const bool whole = sweep != HatchSweep::PolygonHost;
    WalkLines(plan,
              [&](const HatchLine& line) { HatchOneLine(rings, line, whole, crossings, sink); });
    return DirectionResult::Drawn;
}

HRESULT HatchRings(HatchSweep sweep, const Rings& rings, double angle1, double spacing1,
                   double angle2, double spacing2, const SegmentSink& sink) {
    struct Direction {
        bool used;
        double angle, spacing;
    };
    const Direction directions[] = {{spacing1 != 0.0, angle1, spacing1},
                                    {std::fabs(spacing2) > kSecondSpacingMin, angle2, spacing2}};
    for (const Direction& d : directions) {
        if (!d.used)
            continue;
        switch (HatchDirection(sweep, rings, d.angle, d.spacing, sink)) {
        case DirectionResult::Drawn:
            break;
        case DirectionResult::EndsCall:
            return S_OK;
        case DirectionResult::OutOfMemory:
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

// The total of the ring counts; false for a negative count or no points at all.
bool RingTotal(const int* ringCounts, int ringCount, int64_t& total) {
    total = 0;
    for (int r = 0; r < ringCount; ++r) {
        if (ringCounts[r] < 0)
            return false;
        total += ringCounts[r];
    }
    return total > 0;
}

SegmentSink HostSink(IVBlock* block, IVBlockD* blockD) {
    return [block, blockD](const Point3D& a, const Point3D& b) {
        if (block != nullptr) {
            const POINT pts[2] = {{CutToWhole(a.x), CutToWhole(a.y)},
                                  {CutToWhole(b.x), CutToWhole(b.y)}};
            block->Polyline(2, pts, VARIANT_FALSE);
        } else if (blockD != nullptr) {
            const double pts[4] = {a.x, a.y, b.x, b.y};
            blockD->Polyline(2, pts, VARIANT_FALSE);
        }
    };
}

SegmentSink DcSink(HDC hdc) {
    return [hdc](const Point3D& a, const Point3D& b) {
        const POINT pts[2] = {{CutToWhole(a.x), CutToWhole(a.y)},
                              {CutToWhole(b.x), CutToWhole(b.y)}};
        Polyline(hdc, pts, 2);
    };
}

// Copies x, y pairs or whole-number points into points of the hatchers.
template <class Read> bool CopyPoints(int64_t count, std::vector<Point3D>& out, Read read) {
    try {
        out.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = read(i);
    return true;
}

HRESULT PolygonDC(HDC hdc, const std::vector<Point3D>& points, double angle1, double spacing1,
                  double angle2, double spacing2) {
    const Rings rings{points.data(), nullptr, 1, static_cast<int64_t>(points.size())};
    return HatchRings(HatchSweep::Device, rings, angle1, spacing1, angle2, spacing2, DcSink(hdc));
}

HRESULT PolyPolygonDC(HDC hdc, const std::vector<Point3D>& points, const int* ringCounts,
                      int ringCount, double angle1, double spacing1, double angle2,
                      double spacing2) {
    const Rings rings{points.data(), ringCounts, ringCount, static_cast<int64_t>(points.size())};
    return HatchRings(HatchSweep::PolyPolygon, rings, angle1, spacing1, angle2, spacing2,
                      DcSink(hdc));
}

} // namespace

HatchAngles DeviceHatchAngles(int hatchStyle) {
    switch (hatchStyle) {
    case HATCH_HORIZONTAL:
        return {1, {0.0, 0.0}};
    case HATCH_VERTICAL:
        return {1, {-kHatchHalfPi, 0.0}};
    case HATCH_FDIAGONAL:
        return {1, {kHatchQuarterPi, 0.0}};
    case HATCH_BDIAGONAL:
        return {1, {kHatchThreeQuarterPi, 0.0}};
    case HATCH_CROSS:
        return {2, {-kHatchHalfPi, 0.0}};
    case HATCH_DIAGCROSS:
        return {2, {kHatchQuarterPi, kHatchThreeQuarterPi}};
    default:
        return {};
    }
}

HatchAngles HostHatchAngles(int hatchStyle) {
    HatchAngles angles = DeviceHatchAngles(hatchStyle);
    if (hatchStyle == HATCH_FDIAGONAL)
        angles.angle[0] = kHatchThreeQuarterPi;
    else if (hatchStyle == HATCH_BDIAGONAL)
        angles.angle[0] = kHatchQuarterPi;
    return angles;
}

bool IntersectEdgeWithLine(double x0, double y0, double x1, double y1, double ax, double ay,
                           double bx, double by, double* x, double* y) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double s0 = dx * (y0 - ay) - dy * (x0 - ax);
    const double s1 = dx * (y1 - ay) - dy * (x1 - ax);
    if ((s0 > 0.0) == (s1 > 0.0) || std::isnan(s0) || std::isnan(s1))
        return false;
    const double t = s0 / (s0 - s1);
    *x = x0 + t * (x1 - x0);
    *y = y0 + t * (y1 - y0);
    return true;
}

bool IsVerticalAngle(double angle) {
    double whole = 0.0;
    const double f = std::fabs(std::modf((angle - kHatchHalfPi) / kHatchPi, &whole));
    return f < 1e-6 || std::fabs(1.0 - f) < 1e-6;
}

bool ForEachHatchLine(HatchSweep sweep, const Point3D* points, int64_t count, double angle,
                      double spacing, const std::function<void(const HatchLine&)>& line) {
    if (points == nullptr || count <= 0)
        return false;
    const SweepPlan plan = PlanOf(sweep, points, count, angle, spacing);
    if (!plan.drawn)
        return false;
    WalkLines(plan, line);
    return true;
}

HRESULT HatchPolygonD2D(ID2D1RenderTarget* target, const Point3D* points, int count, double angle1,
                        double spacing1, double angle2, double spacing2, ID2D1Brush* brush) {
    if (points == nullptr || count <= 0)
        return E_INVALIDARG;
    if (target == nullptr || brush == nullptr)
        return S_OK;
    const Rings rings{points, nullptr, 1, count};
    return HatchRings(HatchSweep::Device, rings, angle1, spacing1, angle2, spacing2,
                      [target, brush](const Point3D& a, const Point3D& b) {
                          target->DrawLine({static_cast<FLOAT>(a.x), static_cast<FLOAT>(a.y)},
                                           {static_cast<FLOAT>(b.x), static_cast<FLOAT>(b.y)},
                                           brush, 1.0f, nullptr);
                      });
}

HRESULT HatchPolygonDevice(IVBlock* block, IVBlockD* blockD, const Point3D* points, int count,
                           double angle1, double spacing1, double angle2, double spacing2) {
    if (points == nullptr || count <= 0)
        return E_INVALIDARG;
    const Rings rings{points, nullptr, 1, count};
    return HatchRings(HatchSweep::PolygonHost, rings, angle1, spacing1, angle2, spacing2,
                      HostSink(block, blockD));
}

HRESULT HatchPolyPolygonDevice(IVBlock* block, IVBlockD* blockD, const Point3D* points,
                               const int* ringCounts, int ringCount, double angle1, double spacing1,
                               double angle2, double spacing2) {
    int64_t total = 0;
    if (points == nullptr || ringCounts == nullptr || !RingTotal(ringCounts, ringCount, total))
        return E_INVALIDARG;
    const Rings rings{points, ringCounts, ringCount, total};
    return HatchRings(HatchSweep::PolyPolygon, rings, angle1, spacing1, angle2, spacing2,
                      HostSink(block, blockD));
}

HRESULT HatchPolygonDC(HDC hdc, const double* points, int count, double angle1, double spacing1,
                       double angle2, double spacing2) {
    if (points == nullptr || count <= 0)
        return E_INVALIDARG;
    std::vector<Point3D> copy;
    if (!CopyPoints(count, copy, [points](int64_t i) {
            return Point3D{points[2 * i], points[2 * i + 1], 0.0};
        }))
        return E_OUTOFMEMORY;
    return PolygonDC(hdc, copy, angle1, spacing1, angle2, spacing2);
}

HRESULT HatchPolyPolygonDC(HDC hdc, const double* points, const int* ringCounts, int ringCount,
                           double angle1, double spacing1, double angle2, double spacing2) {
    int64_t total = 0;
    if (points == nullptr || ringCounts == nullptr || !RingTotal(ringCounts, ringCount, total))
        return E_INVALIDARG;
    std::vector<Point3D> copy;
    if (!CopyPoints(total, copy, [points](int64_t i) {
            return Point3D{points[2 * i], points[2 * i + 1], 0.0};
        }))
        return E_OUTOFMEMORY;
    return PolyPolygonDC(hdc, copy, ringCounts, ringCount, angle1, spacing1, angle2, spacing2);
}

HRESULT HatchPolygonDCInt(HDC hdc, const POINT* points, int count, double angle1, double spacing1,
                          double angle2, double spacing2) {
    if (points == nullptr || count <= 0)
        return E_INVALIDARG;
    std::vector<Point3D> copy;
    if (!CopyPoints(count, copy, [points](int64_t i) {
            return Point3D{double(points[i].x), double(points[i].y), 0.0};
        }))
        return E_OUTOFMEMORY;
    return PolygonDC(hdc, copy, angle1, spacing1, angle2, spacing2);
}

HRESULT HatchPolyPolygonDCInt(HDC hdc, const POINT* points, const int* ringCounts, int ringCount,
                              double angle1, double spacing1, double angle2, double spacing2) {
    int64_t total = 0;
    if (points == nullptr || ringCounts == nullptr || !RingTotal(ringCounts, ringCount, total))
        return E_INVALIDARG;
    std::vector<Point3D> copy;
    if (!CopyPoints(total, copy, [points](int64_t i) {
            return Point3D{double(points[i].x), double(points[i].y), 0.0};
        }))
        return E_OUTOFMEMORY;
    return PolyPolygonDC(hdc, copy, ringCounts, ringCount, angle1, spacing1, angle2, spacing2);
}
