// The description of a figure set in target coordinates, as path geometries hold it and as the
// render target's own shapes (lines, rectangles, ellipses) and the text services hand it over:
// verbs with their points, one figure after the other.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d2d/D2D1.h"

enum class D2dVerb : uint8_t {
    BeginFilled, // one point: the start of a figure that fills and strokes
    BeginHollow, // one point: the start of a figure that only strokes
    Line,        // one point
    Bezier,      // three points: two controls and the end
    EndOpen,
    EndClosed,
};

struct D2dPath {
    std::vector<D2dVerb> verbs;
    std::vector<D2D1_POINT_2F> points;
    D2D1_FILL_MODE fillMode = D2D1_FILL_MODE_ALTERNATE;

    void Begin(D2D1_POINT_2F start, bool filled) {
        verbs.push_back(filled ? D2dVerb::BeginFilled : D2dVerb::BeginHollow);
        points.push_back(start);
    }
    void LineTo(D2D1_POINT_2F p) {
        verbs.push_back(D2dVerb::Line);
        points.push_back(p);
    }
    void BezierTo(const D2D1_BEZIER_SEGMENT& s) {
        verbs.push_back(D2dVerb::Bezier);
        points.push_back(s.point1);
        points.push_back(s.point2);
        points.push_back(s.point3);
    }
    void End(bool closed) { verbs.push_back(closed ? D2dVerb::EndClosed : D2dVerb::EndOpen); }
    bool Empty() const { return verbs.empty(); }
};

// The shapes of the render target as paths.
D2dPath LinePath(D2D1_POINT_2F from, D2D1_POINT_2F to);
D2dPath RectanglePath(const D2D1_RECT_F& rect);
D2dPath EllipsePath(const D2D1_ELLIPSE& ellipse);
