#include "render/MarkerFigures.h"

#include "element/ElementType.h"
#include "render/ShapeBuilders.h"

#include <cmath>
#include <cstddef>

namespace {

struct GridPoint {
    double x;
    double y;
};

// The check on a 30-unit grid and the cross on a 26-unit grid, as the figures were drawn.
constexpr GridPoint kCheckGrid[] = {{0, 15}, {5, 30}, {30, 5}, {27, 1}, {6, 24}, {3, 12}, {0, 15}};
constexpr GridPoint kCrossGrid[] = {{0, 4},   {4, 0},   {13, 9},  {22, 0}, {26, 4}, {17, 13},
                                    {26, 22}, {22, 26}, {13, 17}, {4, 26}, {0, 22}, {9, 13}};
constexpr double kCheckGridSize = 30.0;
constexpr double kCrossGridSize = 26.0;
constexpr double kCrossGridCentre = 13.0;
constexpr double kStarStartAngle = 0.314159265; // the first tip points 18 degrees up

// The box as the figures read it: first corner, size and centre.
struct FigureBox {
    double x1, y1, w, h, cx, cy;
};

FigureBox FigureBoxOf(const Point3D box[2]) {
    const double w = box[1].x - box[0].x;
    const double h = box[1].y - box[0].y;
    return {box[0].x, box[0].y, w, h, box[0].x + w / 2, box[0].y + h / 2};
}

// Writes the figure through put(i, x, y) and returns its count.
template <size_t N>
int PutGrid(const GridPoint (&grid)[N], double scale, double dx, double dy, double ox, double oy,
            Point3D* out) {
    for (size_t i = 0; i < N; ++i)
        out[i] = {(grid[i].x - dx) * scale + ox, (grid[i].y - dy) * scale + oy, 0.0};
    return static_cast<int>(N);
}

int Diamond(const FigureBox& b, Point3D* out) {
    out[0] = {b.x1, b.y1 + b.h / 2, 0.0};
    out[1] = {b.x1 + b.w / 2, b.y1, 0.0};
    out[2] = {b.x1 + b.w, b.y1 + b.h / 2, 0.0};
    out[3] = {b.x1 + b.w / 2, b.y1 + b.h, 0.0};
    out[4] = out[0];
    return 5;
}

int Triangle(const FigureBox& b, Point3D* out) {
    out[0] = {b.x1, b.y1, 0.0};
    out[1] = {b.x1 + b.w, b.y1, 0.0};
    out[2] = {b.x1 + b.w / 2, b.y1 + b.h, 0.0};
    out[3] = out[0];
    return 4;
}

int Star(const FigureBox& b, Point3D* out) {
    for (int i = 0; i < 10; ++i) {
        const double a = (36.0 * i) * kDrawDegree - kStarStartAngle;
        const double r = i % 2 == 0 ? b.w / 2 : b.w / 4;
        out[i] = {b.cx + r * std::cos(a), b.cy + r * std::sin(a), 0.0};
    }
    return 10;
}

int Plus(const FigureBox& b, Point3D* out) {
    const double a = b.w / 2;
    const double t = b.w / 10;
    const GridPoint corners[kMaxMarkFigurePoints] = {
        {-a, t}, {-t, t}, {-t, a},  {t, a},   {t, t},   {a, t},  {a, -t},
        {t, -t}, {t, -a}, {-t, -a}, {-t, -t}, {-a, -t}, {-a, t},
    };
    for (int i = 0; i < kMaxMarkFigurePoints; ++i)
        out[i] = {b.cx + corners[i].x, b.cy + corners[i].y, 0.0};
    return kMaxMarkFigurePoints;
}

int Check(const FigureBox& b, Point3D* out) {
    return PutGrid(kCheckGrid, b.w / kCheckGridSize, 0.0, 0.0, b.x1, b.y1, out);
}

int MarkerCross(const FigureBox& b, Point3D* out) {
    return PutGrid(kCrossGrid, b.w / kCrossGridSize, kCrossGridCentre, kCrossGridCentre, b.cx, b.cy,
                   out);
}

int CornerCross(const FigureBox& b, Point3D* out) {
    return PutGrid(kCrossGrid, b.w / kCrossGridSize, 0.0, 0.0, b.x1, b.y1, out);
}

using FigureBuilder = int (*)(const FigureBox&, Point3D*);

struct FigureRow {
    int16_t type;
    int16_t figure;
    FigureBuilder build;
};

constexpr FigureRow kFigures[] = {
    {ELEMENT_MARKER, MARKER_DIAMOND, Diamond},  {ELEMENT_MARKER, MARKER_TRIANGLE, Triangle},
    {ELEMENT_MARKER, MARKER_STAR, Star},        {ELEMENT_MARKER, MARKER_PLUS, Plus},
    {ELEMENT_MARKER, MARKER_CHECK, Check},      {ELEMENT_MARKER, MARKER_CROSS, MarkerCross},
    {ELEMENT_CHECKMARK, CHECKMARK_TICK, Check}, {ELEMENT_CHECKMARK, CHECKMARK_CROSS, CornerCross},
};

} // namespace

int BuildMarkFigure(int16_t type, int16_t figure, const Point3D box[2],
                    Point3D (&out)[kMaxMarkFigurePoints]) {
    for (const FigureRow& row : kFigures)
        if (row.type == type && row.figure == figure)
            return row.build(FigureBoxOf(box), out);
    return 0;
}
