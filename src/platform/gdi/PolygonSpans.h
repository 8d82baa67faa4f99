// The aliased interior of a polygon as runs of pixels, row by row, without a coverage mask. It
// samples exactly as the mask's aliased rasteriser does (cairo's: coordinates in 24.8 fixed
// point, each edge's crossing taken half a fixed step above the row's centre and rounded to the
// nearest pixel edge, a half down, and a gap of one pixel between runs closed), so a figure
// drawn either way covers the same pixels. Only figures whose every
// point lies inside the box's columns are taken (cut at the box's sides, cairo's edges differ),
// and only those with a slanted edge (cairo fills the others as boxes).
// The tables are kept between figures, so a figure costs no allocation once they have grown.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/CoverageMask.h"
#include "platform/gdi/DevicePath.h"

class PolygonSpans {
public:
    // Takes the path's figures (each closed, as a fill closes them), cut to `guard` and shifted
    // by `offset` as EmitPath hands them to cairo, to be filled inside `box` by the winding or
    // the alternate rule. False when the path is not one this class samples as the mask does:
    // then draw through the mask.
    bool Build(const DevicePath& path, const MaskBox& guard, const MaskBox& box, double offset,
               bool winding);

    // Calls rows(y, runs, count) for every row with covered pixels, from the top: `count` ints
    // at `runs`, pairs x0, x1 of the runs [x0, x1), left to right, inside the box.
    template <class Rows> void ForEach(Rows rows);

private:
    // An upright edge steps by nothing: its remainder stays below 0.
    struct Edge {
        int64_t x = 0;   // 24.8 fixed point at the current row, floored
        int64_t rem = 0; // what the floor left, less dy: in [-dy, 0)
        int64_t stepX = 0;
        int64_t stepRem = 0;
        int64_t dy = 1;
        int32_t top = 0;    // first row
        int32_t height = 0; // rows left
        int32_t dir = 0;
    };
    bool AddFigure(const DevicePoint* pts, size_t n, double offset);
    void AddEdge(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
    // The runs of the current row into m_Runs (their count of ints), the edges stepped on.
    size_t Row();

    MaskBox m_Box;
    unsigned m_WindingMask = 1;
    bool m_Slanted = false;     // an edge neither level nor upright
    std::vector<Edge> m_Edges;  // sorted by first row once built
    std::vector<Edge> m_Active; // those crossing the current row, sorted by x
    std::vector<int> m_Runs;    // x0, x1 pairs of the current row, room for the most
    std::vector<DevicePoint> m_Cut;
};

template <class Rows> void PolygonSpans::ForEach(Rows rows) {
    if (m_Edges.empty()) {
        return;
    }
    size_t next = 0;
    m_Active.clear();
    for (int y = m_Edges.front().top; y < m_Box.y1; ++y) {
        while (next < m_Edges.size() && m_Edges[next].top == y) {
            m_Active.push_back(m_Edges[next]);
            ++next;
        }
        if (m_Active.empty()) {
            if (next == m_Edges.size()) {
                return;
            }
            y = m_Edges[next].top - 1;
            continue;
        }
        if (const size_t count = Row(); count != 0) {
            rows(y, m_Runs.data(), count);
        }
    }
}
