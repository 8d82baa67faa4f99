#include "element/Triangulation.h"

#include <cmath>

#include "element/CScanBeamClipper.h"

namespace {

// Coordinates that are not numbers would poison every comparison of the sweep.
bool AllFinite(const ClipPolygon& p) {
    if (!p.Contours)
        return true;
    for (int i = 0; i < p.ContourCount; ++i) {
        const ClipContour& c = p.Contours[i];
        if (!c.Vertices)
            continue;
        for (int k = 0; k < c.VertexCount; ++k) {
            if (!std::isfinite(c.Vertices[k].x) || !std::isfinite(c.Vertices[k].y))
                return false;
        }
    }
    return true;
}

} // namespace

void ClipToTriStrips(ClipOp op, const ClipPolygon& subject, const ClipPolygon& clip,
                     ClipTriStrips& result) noexcept {
    FreeClipTriStrips(result);
    if (op < CLIP_DIFFERENCE || op > CLIP_UNION || !AllFinite(subject) || !AllFinite(clip))
        return;
    try {
        CScanBeamClipper clipper(op);
        clipper.Run(subject, clip, result);
    } catch (const std::bad_alloc&) {
        // Out of memory: the caller gets no strips, which it treats as nothing to choose from.
        FreeClipTriStrips(result);
    }
}

void PolygonToTriStrips(const ClipPolygon& polygon, ClipTriStrips& result) noexcept {
    const ClipPolygon empty;
    ClipToTriStrips(CLIP_DIFFERENCE, polygon, empty, result);
}

void FreeClipPolygon(ClipPolygon& polygon) noexcept {
    polygon.Contours.reset();
    polygon.HoleFlags.reset();
    polygon.ContourCount = 0;
}

void FreeClipTriStrips(ClipTriStrips& strips) noexcept {
    strips.Strips.reset();
    strips.StripCount = 0;
}
