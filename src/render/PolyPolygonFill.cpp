// DrawPolyPolygon (a path with its cut-out rings in a fill mode) and the glyph outline fills
// FillPolyPolygon and FillPolyPolygonGdi. Rings inside rings are holes: GDI fills them with the
// alternate rule and Direct2D geometries use it by default.
#include "render/PolyPolygonFill.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/HatchFill.h"
#include "render/PolygonFill.h"
#include "shared/EngineState.h"
#include "vellmark/VBlock.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Draws lists of rings as one figure, on GDI, Direct2D or through the host's vector block. The
// public drawers first have RingPointTotal check the counts, since later loops rely on them to
// walk one flat point list. DrawPolyPolygon goes to the host in export mode and to GDI otherwise;
// the glyph fills place each point through PlaceGlyphPoint before sending it. DrawPolyPolygon's
// whole-number points sit in the engine's shared scratch list, so they have to be sent before
// anything refills it, and its export flips the caller's own points in place.
VARIANT_BOOL FilledFlag(bool filled) {
    return filled ? VARIANT_TRUE : VARIANT_FALSE;
}

// PolyPolygon in the alternate fill mode, the context's own mode put back after.
void GdiRings(HDC hdc, const POINT* points, const int* ringCounts, int ringCount) {
    const int old = SetPolyFillMode(hdc, ALTERNATE);
    PolyPolygon(hdc, points, ringCounts, ringCount);
    if (old != 0)
        SetPolyFillMode(hdc, old);
}

// Draws the rings as separate polylines. PolyPolyline does not join a ring's last point to its
// first, so a ring looks closed only when its points repeat the start. It takes unsigned counts,
// hence the copy.
void GdiRingOutlines(HDC hdc, const POINT* points, const int* ringCounts, int ringCount) {
    std::vector<DWORD> counts;
    try {
        counts.assign(ringCounts, ringCounts + ringCount);
    } catch (const std::bad_alloc&) {
        return;
    }
    PolyPolyline(hdc, points, counts.data(), static_cast<DWORD>(ringCount));
}

// Whole-number points in the engine's scratch list; null when they do not fit it.
const POINT* ToScratch(EngineState& engine, const Point3D* points, int64_t total) {
    ScratchDevPointList& scratch = engine.m_ScratchDevPoints;
    if (!scratch.Resize(static_cast<size_t>(total)))
        return nullptr;
    for (int64_t i = 0; i < total; ++i)
        scratch.Set(static_cast<size_t>(i), {CutToWhole(points[i].x), CutToWhole(points[i].y)});
    return scratch.data();
}

// Packs x and y alternately and drops z: point 3 lands in slots 6 and 7. False means the array
// could not be allocated.
bool ToDoubles(const Point3D* points, int64_t total, std::vector<double>& out) {
    try {
        out.resize(2 * static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t i = 0; i < total; ++i) {
        out[2 * static_cast<size_t>(i)] = points[i].x;
        out[2 * static_cast<size_t>(i) + 1] = points[i].y;
    }
    return true;
}

// Built only after the counts were checked, so total is the sum of ringCounts and above 0. The
// pointers are borrowed from the caller.
struct RingsCall {
    int fillMode;
    int highlight;
    COLORREF lineColor;
    COLORREF fillColor;
    double width;
    int hatchStyle;
    int ringCount;
    const int* ringCounts;
    int total;
    Point3D* points;
};

void GdiPolyPolygon(const CRedElement& e, HDC hdc, const RingsCall& c) {
    if (hdc == nullptr)
        return;
    const POINT* pts = ToScratch(*e.Owner, c.points, c.total);
    if (pts == nullptr)
        return;
    // The colours are passed with extended false, so the 0 is not read. The final true says rings:
    // the pen stays solid and no first point is appended, which would belong to no ring's count.
    const GdiFillChoice choice =
        ChooseGdiFill(c.fillMode, c.highlight, {c.lineColor, c.fillColor, 0, false}, c.width,
                      c.hatchStyle, LINE_STYLE_SOLID, true);
    DrawWithGdiFill(hdc, e, choice, [&](bool brushMade) {
        // An open figure, or one for which no brush was made, gets only its outlines; PolyPolygon
        // would fill with whatever brush the context holds.
        if (c.fillMode == FILL_OPEN || !brushMade)
            GdiRingOutlines(hdc, pts, c.ringCounts, c.ringCount);
        else
            GdiRings(hdc, pts, c.ringCounts, c.ringCount);
    });
}

// The rings as the host receives them: whole numbers for IVBlock, doubles for IVBlockD.
class HostRings {
public:
    // Makes the copy once, in the format of the block in use, so Send can run several times on it.
    // IVBlock is preferred when both are set. m_Ready stays false if there is no block or the copy
    // failed, and Send then does nothing.
    HostRings(const CRedElement& e, const Point3D* points, int64_t total, const int* ringCounts,
              int ringCount)
        : m_Element(e), m_RingCounts(ringCounts), m_RingCount(ringCount),
          m_Total(static_cast<LONG>(total)) {
        if (e.Work().VBlock != nullptr)
            m_Points = ToScratch(*e.Owner, points, total);
        else if (e.Work().VBlockD != nullptr)
            m_Ready = ToDoubles(points, total, m_Doubles);
        m_Ready = m_Ready || m_Points != nullptr;
    }

    void Send(bool filled) const {
        if (!m_Ready)
            return;
        if (m_Element.Work().VBlock != nullptr)
            m_Element.Work().VBlock->PolyPolygon(m_RingCount, m_RingCounts, m_Total, m_Points,
                                                 FilledFlag(filled));
        else if (m_Element.Work().VBlockD != nullptr)
            m_Element.Work().VBlockD->PolyPolygon(m_RingCount, m_RingCounts, m_Total,
                                                  m_Doubles.data(), FilledFlag(filled));
    }

private:
    const CRedElement& m_Element;
    const int* m_RingCounts;
    int m_RingCount;
    LONG m_Total;
    const POINT* m_Points = nullptr;
    std::vector<double> m_Doubles;
    bool m_Ready = false;
};

// The points are flipped before HostRings copies them, so the rings and the hatching, which reads
// c.points itself, agree. Copying first would mirror one against the other.
void HostPolyPolygon(CRedElement& e, const RingsCall& c) {
    ElementPage* page = DrawingPage(e);
    if (page != nullptr)
        for (int i = 0; i < c.total; ++i)
            page->FlipY(c.points[i]);
    const CHostBlockWriter host(e);
    const HostRings rings(e, c.points, c.total, c.ringCounts, c.ringCount);
    host.SetLineWidth(c.width);
    switch (c.fillMode) {
    case FILL_SOLID:
        rings.Send(true);
        return;
    case FILL_COLOR:
    case FILL_COLOR_ONLY:
        // The area goes out with the host's reset colours, and the line colour is set afterwards
        // for the outline. FILL_COLOR_ONLY also sets it but sends no outline.
        host.ResetLineColor();
        host.ResetFillColor();
        rings.Send(true);
        host.SetLineColor(c.lineColor);
        host.SetFillColor(c.lineColor);
        if (c.fillMode == FILL_COLOR)
            rings.Send(false);
        return;
    default:
        if (c.fillMode == FILL_HATCH) {
            // One direction over all rings, whatever the hatch style.
            host.SetLineWidth(0.0);
            HatchPolyPolygonDevice(e.Work().VBlock, e.Work().VBlockD, c.points, c.ringCounts,
                                   c.ringCount, kHatchQuarterPi,
                                   HostHatchSpacing(page, e.Owner, false), 0.0, 0.0);
            host.SetLineWidth(e.Width);
        }
        SendHostLineStyle(e, 0);
        rings.Send(false);
        return;
    }
}

} // namespace

// Shifts the point by the text position before turning it about LabelAnchor; the other order would
// turn it about the wrong place. With no page the point is neither flipped nor mapped. The
// incoming z is ignored.
void PlaceGlyphPoint(const CRedElement& e, ElementPage* page, Point3D& p) {
    p = {p.x + e.Display().LabelTextPos.x, p.y + e.Display().LabelTextPos.y, 0.0};
    if (e.Rotation != 0)
        CRedElement::RotatePoint(e.Rotation, e.Display().LabelAnchor, p);
    if (page == nullptr)
        return;
    if (e.Work().ExportMode != 0)
        page->FlipY(p);
    else
        page->FileToDevice(p);
}

namespace {

COLORREF GlyphColor(const CRedElement& e) {
    return e.Owner->m_Monochrome ? e.Owner->m_MonoColor : e.Color;
}

void D2DGlyphs(const CRedElement& e, const std::vector<Point3D>& placed, const int* ringCounts,
               int ringCount) {
    const EngineState& engine = *e.Owner;
    // An explicit opacity wins over the marker's 0.7: with the flag set, a TextOpacity of 0.4
    // gives 0.4 even on a marker.
    const float alpha = (e.Flags & ELEMENT_FLAG_OPACITY) != 0 ? static_cast<float>(e.TextOpacity)
                        : e.Marker != 0                       ? 0.7f
                                                              : 1.0f;
    const CComPtr<ID2D1SolidColorBrush> brush =
        MakeSolidBrush(engine.m_pRenderTarget, GlyphColor(e), alpha);
    CComPtr<ID2D1PathGeometry> geometry;
    if (!brush || engine.m_pD2DFactory == nullptr ||
        FAILED(engine.m_pD2DFactory->CreatePathGeometry(&geometry)) || !geometry)
        return;
    CComPtr<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(&sink)) || !sink)
        return;
    size_t first = 0;
    for (int r = 0; r < ringCount; ++r) {
        const size_t n = static_cast<size_t>(ringCounts[r]);
        // An empty ring opens no figure, since a figure needs a start point, but first still moves
        // on by n. With counts {4, 0, 3} the third ring starts at index 4.
        if (n > 0) {
            const Point3D& p0 = placed[first];
            sink->BeginFigure({static_cast<FLOAT>(p0.x), static_cast<FLOAT>(p0.y)},
                              D2D1_FIGURE_BEGIN_FILLED);
            for (size_t i = first + 1; i < first + n; ++i)
                sink->AddLine({static_cast<FLOAT>(placed[i].x), static_cast<FLOAT>(placed[i].y)});
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        }
        first += n;
    }
    // A sink reports errors of BeginFigure and AddLine at Close, so those calls are not tested one
    // by one and a failed Close skips the fill.
    if (SUCCEEDED(sink->Close()))
        engine.m_pRenderTarget->FillGeometry(geometry, brush);
}

// GDI and the host: a 1-pixel pen and a brush of the glyph colour, the highlighter operation
// for a marker element. `send` writes the figure.
void GlyphsWithGdiState(const CRedElement& e, HDC hdc, const std::function<void()>& send) {
    // Without a device context there is no pen or brush to set up, but an export still has to
    // reach the host, so the figure is sent directly.
    if (hdc == nullptr) {
        send();
        return;
    }
    GdiFillChoice choice;
    choice.penColor = GlyphColor(e);
    choice.penWidth = 1;
    choice.penStyle = PS_SOLID;
    choice.brush = FillBrush::Solid;
    choice.brushColor = choice.penColor;
    choice.highlight = e.Marker != 0;
    DrawWithGdiFill(hdc, e, choice, [&](bool) { send(); });
}

// The placed glyph points as whole numbers, to the device or the host's IVBlock.
void SendWholeGlyphs(const CRedElement& e, HDC hdc, const POINT* pts, const int* ringCounts,
                     int ringCount, int64_t total) {
    if (e.Work().ExportMode != 0) {
        if (e.Work().VBlock != nullptr)
            e.Work().VBlock->PolyPolygon(ringCount, ringCounts, static_cast<LONG>(total), pts,
                                         VARIANT_TRUE);
    } else if (hdc != nullptr) {
        GdiRings(hdc, pts, ringCounts, ringCount);
    }
}

// A glyph flattened at outline resolution puts many points on one device pixel. A point equal to
// the one before it adds an empty edge, which neither the fill nor the one-pixel outline draws,
// so the rings are compacted in place; a ring keeps two points at least, as the call asks.
// Returns how many points are left.
size_t DropRepeatedPoints(POINT* points, const int* counts, int* kept, int ringCount) {
    // `from` walks the original rings while `to` marks the next free slot and never passes the
    // point being read. Counts {4, 3} with points A A B B, C C C become A B, C C: kept is {2, 2}
    // and 4 is returned.
    size_t from = 0;
    size_t to = 0;
    for (int r = 0; r < ringCount; ++r) {
        const size_t n = static_cast<size_t>(counts[r]);
        const size_t start = to;
        for (size_t i = 0; i < n; ++i) {
            const POINT p = points[from + i];
            // The test on start keeps a ring's first point even when it equals the last point of
            // the ring before; dropping it would take a vertex from the wrong ring.
            if (to > start && points[to - 1].x == p.x && points[to - 1].y == p.y)
                continue;
            points[to++] = p;
        }
        // A ring that shrank to one point gets that point again; one given with a single point or
        // none keeps its count. The slot written lies in this ring's original range, which has
        // been read already.
        while (to - start < std::min<size_t>(n, 2)) {
            points[to] = points[to - 1];
            ++to;
        }
        kept[r] = static_cast<int>(to - start);
        from += n;
    }
    return to;
}

bool ExportsDoubles(const CRedElement& e) {
    return e.Work().ExportMode != 0 && e.Work().VBlock == nullptr && e.Work().VBlockD != nullptr;
}

// Call this only when ExportsDoubles holds, as VBlockD is used without a null test.
void SendDoubleGlyphs(const CRedElement& e, const std::vector<Point3D>& placed,
                      const int* ringCounts, int ringCount) {
    std::vector<double> doubles;
    if (ToDoubles(placed.data(), static_cast<int64_t>(placed.size()), doubles))
        e.Work().VBlockD->PolyPolygon(ringCount, ringCounts, static_cast<LONG>(placed.size()),
                                      doubles.data(), VARIANT_TRUE);
}

} // namespace

// Adds in 64 bits, so two counts of 2147483647 give 4294967294 instead of overflowing. Counts {4,
// 3} give 7 and {4, -1} give -1; rings that are all empty give 0, which the drawers refuse
// themselves.
int64_t RingPointTotal(const int* ringCounts, int ringCount) {
    if (ringCounts == nullptr || ringCount <= 0)
        return -1;
    int64_t total = 0;
    for (int r = 0; r < ringCount; ++r) {
        if (ringCounts[r] < 0)
            return -1;
        total += ringCounts[r];
    }
    return total;
}

void CRedElement::DrawPolyPolygon(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                                  COLORREF fillColor, double width, int hatchStyle, int ringCount,
                                  const int* ringCounts, int totalCount, Point3D* points) {
    // The caller's total has to match the counts, as some loops run to totalCount while GDI and
    // the host walk the rings. With totalCount above 0, a -1 for unreadable counts cannot match.
    if (fillMode == FILL_NONE || points == nullptr || Owner == nullptr || totalCount <= 0 ||
        RingPointTotal(ringCounts, ringCount) != totalCount)
        return;
    const RingsCall call{fillMode,   highlight, lineColor,  fillColor,  width,
                         hatchStyle, ringCount, ringCounts, totalCount, points};
    if (Work().ExportMode != 0)
        HostPolyPolygon(*this, call);
    else
        GdiPolyPolygon(*this, hdc, call);
}

void CRedElement::FillPolyPolygon(HDC hdc, const Point3D* points, const int* ringCounts,
                                  int ringCount) {
    const int64_t total = RingPointTotal(ringCounts, ringCount);
    // GDI and the host take 32-bit counts, so a larger sum is refused before the casts further
    // down.
    if (points == nullptr || Owner == nullptr || total <= 0 || total > INT32_MAX)
        return;
    ElementPage* page = DrawingPage(*this);
    auto placedAt = [&](int64_t i) {
        Point3D p = points[i];
        PlaceGlyphPoint(*this, page, p);
        return p;
    };
    auto allPlaced = [&](std::vector<Point3D>& placed) {
        try {
            placed.resize(static_cast<size_t>(total));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int64_t i = 0; i < total; ++i)
            placed[static_cast<size_t>(i)] = placedAt(i);
        return true;
    };
    // Direct2D takes only unselected text outside export; selected text goes through GDI even with
    // a render target. A failed allocation ends the call here, with no second attempt through GDI.
    if (Owner->m_pRenderTarget != nullptr && Selected == 0 && Work().ExportMode == 0) {
        std::vector<Point3D> placed;
        if (allPlaced(placed))
            D2DGlyphs(*this, placed, ringCounts, ringCount);
        return;
    }
    GlyphsWithGdiState(*this, hdc, [&] {
        if (ExportsDoubles(*this)) {
            std::vector<Point3D> placed;
            if (allPlaced(placed))
                SendDoubleGlyphs(*this, placed, ringCounts, ringCount);
            return;
        }
        // The whole points straight from the placed ones: no list of placed doubles between.
        std::vector<POINT> whole;
        std::vector<int> counts;
        try {
            whole.resize(static_cast<size_t>(total));
            counts.assign(ringCounts, ringCounts + ringCount);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (int64_t i = 0; i < total; ++i) {
            const Point3D p = placedAt(i);
            whole[static_cast<size_t>(i)] = {CutToWhole(p.x), CutToWhole(p.y)};
        }
        // Repeats are dropped for the device alone. The host receives the full rings, with counts
        // still a plain copy of ringCounts.
        int64_t sent = total;
        if (Work().ExportMode == 0)
            sent = static_cast<int64_t>(
                DropRepeatedPoints(whole.data(), ringCounts, counts.data(), ringCount));
        SendWholeGlyphs(*this, hdc, whole.data(), counts.data(), ringCount, sent);
    });
}

// Takes whole-number points and has no Direct2D route. Except in the doubles export, the placed
// points overwrite the caller's array, so passing the same array again would shift and map it
// twice.
void CRedElement::FillPolyPolygonGdi(HDC hdc, POINT* points, const int* ringCounts, int ringCount) {
    const int64_t total = RingPointTotal(ringCounts, ringCount);
    if (points == nullptr || Owner == nullptr || total <= 0 || total > INT32_MAX)
        return;
    ElementPage* page = DrawingPage(*this);
    auto placedAt = [&](int64_t i) {
        Point3D p{double(points[i].x), double(points[i].y), 0.0};
        PlaceGlyphPoint(*this, page, p);
        return p;
    };
    GlyphsWithGdiState(*this, hdc, [&] {
        if (ExportsDoubles(*this)) {
            std::vector<Point3D> placed;
            try {
                placed.resize(static_cast<size_t>(total));
            } catch (const std::bad_alloc&) {
                return;
            }
            for (int64_t i = 0; i < total; ++i)
                placed[static_cast<size_t>(i)] = placedAt(i);
            SendDoubleGlyphs(*this, placed, ringCounts, ringCount);
            return;
        }
        for (int64_t i = 0; i < total; ++i) {
            const Point3D p = placedAt(i);
            points[i] = {CutToWhole(p.x), CutToWhole(p.y)};
        }
        SendWholeGlyphs(*this, hdc, points, ringCounts, ringCount, total);
    });
}
