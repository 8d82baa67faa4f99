// Outline builders of the element drawer: smooth curves, line ends, and the closed outlines of
// the shapes drawn on an element's box. They compute points and draw nothing.
#include "render/ShapeBuilders.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "shared/EngineState.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double kFixedScale = 65536.0; // the curve recurrence runs in 16.16 fixed point
constexpr double kFixedHalf = 32768.0;
constexpr int kCurveSteps = 100;
constexpr double kCurveTurn = 64.0; // about 1/64 radian per step

struct XY {
    double x;
    double y;
};

// Writes x and y of entry i and keeps its z; false when i lies past the list's capacity.
bool PutXY(ScratchPointList& out, size_t i, double x, double y) {
    return out.Set(i, Point3D{x, y, out[i].z});
}

// The 16.16 curve: every even-numbered input point is passed through, each odd-numbered one
// between them steers the bend of the arc joining its neighbours.
class SmoothCurve {
public:
    explicit SmoothCurve(ScratchPointList& out) : m_Out(out) {}

    void Segment(XY& a, const Point3D& steer, const Point3D& end) {
        const XY b{steer.x * kFixedScale, steer.y * kFixedScale};
        const XY c{end.x * kFixedScale, end.y * kFixedScale};
        const XY m{(a.x + c.x) / 2.0, (a.y + c.y) / 2.0};
        const XY pushed{(b.x - m.x) * 5.0 / 2.0 + m.x, (b.y - m.y) * 5.0 / 2.0 + m.y};
        XY u{pushed.x - c.x, pushed.y - c.y};
        XY v{pushed.x - a.x, pushed.y - a.y};
        const XY origin{a.x - u.x + kFixedHalf, a.y - u.y + kFixedHalf};
        for (int step = 0; step < kCurveSteps; ++step) {
            if (m_Count < ScratchPointList::capacity()) {
                PutXY(m_Out, m_Count, (origin.x + u.x) / kFixedScale,
                      (origin.y + u.y) / kFixedScale);
                ++m_Count;
            }
            v.x = v.x - u.x / kCurveTurn;
            u.x = u.x + v.x / kCurveTurn;
            v.y = v.y - u.y / kCurveTurn;
            u.y = u.y + v.y / kCurveTurn;
        }
        SetLast(c);
        a = c;
    }

    // The last stored point becomes the fixed-point value exactly.
    void SetLast(const XY& fixed) {
        if (m_Count > 0)
            PutXY(m_Out, m_Count - 1, fixed.x / kFixedScale, fixed.y / kFixedScale);
    }

    void Append(const Point3D& p) {
        if (m_Count < ScratchPointList::capacity() && PutXY(m_Out, m_Count, p.x, p.y))
            ++m_Count;
    }

    size_t Count() const { return m_Count; }

private:
    ScratchPointList& m_Out;
    size_t m_Count = 0;
};

// A point of an end shape at distance len from p in direction angle, cut to whole numbers.
XY CutPolar(const Point3D& p, double len, double angle) {
    return {std::trunc(p.x + len * std::cos(angle)), std::trunc(p.y + len * std::sin(angle))};
}

void SetXY(Point3D& point, XY value) {
    point.x = value.x;
    point.y = value.y;
}

// The arc of a rounded corner: points about the centre for t from start while t > end.
void AppendCornerArc(ScratchPointList& out, size_t& n, XY center, double r, double start,
                     double end) {
    for (double t = start; t > end; t -= kDrawFiveDegrees)
        PutXY(out, n++, center.x + r * std::cos(t), center.y - r * std::sin(t));
}

} // namespace

int CRedElement::BuildSmoothCurve(int count, const Point3D* in, ScratchPointList& out) {
    if (count < 2 || in == nullptr)
        return 0;
    if (count == 2) {
        PutXY(out, 0, in[0].x, in[0].y);
        PutXY(out, 1, in[1].x, in[1].y);
        out.Resize(2);
        return 2;
    }
    SmoothCurve curve(out);
    XY a{in[0].x * kFixedScale, in[0].y * kFixedScale};
    for (int i = 3; i <= count; i += 2)
        curve.Segment(a, in[i - 2], in[i - 1]);
    if (curve.Count() > 1)
        curve.SetLast(a);
    if (count % 2 == 0)
        curve.Append(in[count - 1]);
    out.Resize(curve.Count());
    return static_cast<int>(curve.Count());
}

void CRedElement::BuildLineEnds(int dimension, short alternative, double width, Point3D first,
                                Point3D second) {
    Point3D* w = EditWork().LineEndPoints;
    SetXY(w[0], {first.x, first.y});
    SetXY(w[1], {second.x, second.y});
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    double a = std::atan2(dy, dx);
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6)
        a = 0.0;
    double s = 2.0 * width + 2.0;
    if (Page == nullptr || !Page->HasDepth())
        s = (Page != nullptr ? Page->LengthToFile(2.0 * width) : 2.0 * width) + 3.0;

    if (first.y == second.y) {
        SetXY(w[6], {first.x, first.y - s});
        SetXY(w[7], {first.x, first.y + s});
        SetXY(w[8], {second.x, second.y - s});
        SetXY(w[9], {second.x, second.y + s});
    } else if (first.x == second.x) {
        SetXY(w[6], {first.x - s, first.y});
        SetXY(w[7], {first.x + s, first.y});
        SetXY(w[8], {second.x - s, second.y});
        SetXY(w[9], {second.x + s, second.y});
    } else {
        const double b1 = a + kDrawThreeHalfPi;
        const double b2 = a - kDrawThreeHalfPi;
        SetXY(w[6], CutPolar(first, s, b1));
        SetXY(w[7], CutPolar(first, s, b2));
        SetXY(w[8], CutPolar(second, s, b1));
        SetXY(w[9], CutPolar(second, s, b2));
    }

    if (dimension != 0 && alternative == DIMENSION_END_TICK) {
        for (int i = 2; i <= 5; ++i)
            SetXY(w[i], {w[i + 4].x, w[i + 4].y});
    } else if (dimension != 0 && alternative == DIMENSION_END_DOT) {
        SetXY(w[2], {first.x + s, first.y - s});
        SetXY(w[3], {first.x - s, first.y + s});
        SetXY(w[4], {second.x + s, second.y - s});
        SetXY(w[5], {second.x - s, second.y + s});
    } else {
        const double len = s * 30.0 / 12.0;
        SetXY(w[2], CutPolar(first, len, a + kDrawPiEighth));
        SetXY(w[3], CutPolar(first, len, a - kDrawPiEighth));
        SetXY(w[4], CutPolar(second, len, a + kDrawSevenPiEighths));
        SetXY(w[5], CutPolar(second, len, a - kDrawSevenPiEighths));
    }
}

int CRedElement::BuildEllipse(const Point3D box[2]) {
    if (Owner == nullptr)
        return 0;
    ScratchPointList& out = Owner->m_ScratchPoints;
    const double cx = (box[0].x + box[1].x) / 2;
    const double cy = (box[0].y + box[1].y) / 2;
    const double sx = (box[1].x - box[0].x) / 2;
    const double sy = (box[1].y - box[0].y) / 2;
    const double step = kDrawTwoPi / 72;
    double t = 0.0;
    for (size_t i = 0; i < 72; ++i) {
        PutXY(out, i, cx + sx * std::cos(t), cy + sy * std::sin(t));
        t += step;
    }
    PutXY(out, 72, out[0].x, out[0].y);
    out.Resize(kEllipseOutlineCount);
    return kEllipseOutlineCount;
}

int CRedElement::BuildRoundedRect(const Point3D box[2]) {
    if (Owner == nullptr)
        return 0;
    ScratchPointList& out = Owner->m_ScratchPoints;
    double x1 = box[0].x, y1 = box[0].y, x2 = box[1].x, y2 = box[1].y;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const double r = std::fmin((x2 - x1) / 8, (y2 - y1) / 8);
    const double d = kDrawFiveDegrees;
    size_t n = 0;
    PutXY(out, n++, x1 + r, y1);
    PutXY(out, n++, x2 - r, y1);
    AppendCornerArc(out, n, {x2 - r, y1 + r}, r, kDrawHalfPi - d, 0.0);
    PutXY(out, n++, x2, y1 + r);
    PutXY(out, n++, x2, y2 - r);
    AppendCornerArc(out, n, {x2 - r, y2 - r}, r, 0 - d, -kDrawHalfPi);
    PutXY(out, n++, x2 - r, y2);
    PutXY(out, n++, x1 + r, y2);
    AppendCornerArc(out, n, {x1 + r, y2 - r}, r, -kDrawHalfPi - d, -kDrawPi);
    PutXY(out, n++, x1, y2 - r);
    PutXY(out, n++, x1, y1 + r);
    AppendCornerArc(out, n, {x1 + r, y1 + r}, r, kDrawPi - d, kDrawHalfPi);
    PutXY(out, n++, out[0].x, out[0].y);
    out.Resize(n);
    return static_cast<int>(n);
}

int CRedElement::BuildRectangle(const Point3D box[2]) {
    if (Owner == nullptr)
        return 0;
    ScratchPointList& out = Owner->m_ScratchPoints;
    const double x1 = box[0].x, y1 = box[0].y;
    const double dx = box[1].x - x1;
    const double dy = box[1].y - y1;
    PutXY(out, 0, x1, y1);
    PutXY(out, 1, x1 + dx, y1);
    PutXY(out, 2, x1 + dx, y1 + dy);
    PutXY(out, 3, x1, y1 + dy);
    PutXY(out, 4, x1, y1);
    out.Resize(kRectangleOutlineCount);
    return kRectangleOutlineCount;
}

int CRedElement::BuildSmoothCloud(const Point3D box[2]) {
    if (Owner == nullptr)
        return 0;
    const double x = box[0].x, y = box[0].y;
    const double w = box[1].x - x, h = box[1].y - y;
    const Point3D control[19] = {
        {x + w / 3, y + h / 10, 0},
        {x + w / 3 + w / 10, y, 0},
        {x + w / 3 + w / 3, y + h / 10, 0},
        {x + w / 3 + w / 3 + w / 10, y, 0},
        {x + w - w / 10, y + h / 10, 0},
        {x + w, y + h / 2 - h / 10, 0},
        {x + w - w / 20, y + h / 2 + h / 20, 0},
        {x + w, y + h / 2 + h / 10 + h / 20, 0},
        {x + w - w / 10, y + h - h / 10, 0},
        {x + w / 2 + w / 10, y + h, 0},
        {x + w / 2, y + h - h / 20, 0},
        {x + w / 3, y + h, 0},
        {x + w / 10, y + h - h / 10, 0},
        {x, y + h / 3 + h / 3, 0},
        {x + w / 20, y + h / 3 + h / 3 - h / 20, 0},
        {x, y + h / 3, 0},
        {x + w / 20, y + h / 3 - h / 20, 0},
        {x + w / 10, y + h / 10, 0},
        {x + w / 3, y + h / 10, 0},
    };
    return BuildSmoothCurve(19, control, Owner->m_ScratchPoints);
}
