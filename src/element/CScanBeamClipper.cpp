/*
 * Combines two polygons by difference, intersection, exclusive or, or union, and returns the area
 * as triangle strips. Contours are cut into chains of rising edges, filed by their lowest point,
 * and a sweep then goes through the distinct vertex heights from low to high. At each height the
 * active edges, kept from left to right, are classified and emit vertices; the crossings up to the
 * next height are handled in order, and the state above becomes the state below. Strips collect
 * left and right vertices separately until the end. Run expects empty tables and does not clear
 * them, so an object serves one run.
 */
#include "element/CScanBeamClipper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Two x values or two slopes closer than this count as equal (absolute machine epsilon).
constexpr double kTolerance = 2.220446049250313e-16;

// Next horizontal state, indexed [state][(exists - 1) * 2 + parity].
constexpr int kNextHorizState[3][6] = {
    {1, 2, 2, 1, 0, 0},
    {0, 0, 0, 0, 2, 2},
    {0, 0, 0, 0, 1, 1},
};

// A strict weak order on doubles that puts NaN last, so that sorting stays well defined even
// when overflowing arithmetic on extreme coordinates leaves a NaN behind.
bool LessNanLast(double a, double b) {
    // Testing a first makes two NaNs equal; with the tests swapped each would come before the
    // other and the order would break.
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// Starts inside out, so that the first vertex sets all four sides.
struct Box {
    double minX = DBL_MAX;
    double minY = DBL_MAX;
    double maxX = -DBL_MAX;
    double maxY = -DBL_MAX;
};

Box ContourBox(const ClipContour& c) {
    Box box;
    // A contour without vertices keeps the inside-out box, which overlaps no ordinary box, so it
    // counts as missing everything.
    if (c.VertexCount <= 0 || !c.Vertices)
        return box;
    for (int i = 0; i < c.VertexCount; ++i) {
        const ClipVertex& v = c.Vertices[i];
        if (v.x < box.minX)
            box.minX = v.x;
        if (v.x > box.maxX)
            box.maxX = v.x;
        if (v.y < box.minY)
            box.minY = v.y;
        if (v.y > box.maxY)
            box.maxY = v.y;
    }
    return box;
}

// Boxes that merely touch count as overlapping: a maxX of 5 against a minX of 5 gives true. That
// errs toward keeping a contour.
bool BoxesOverlap(const Box& s, const Box& c) {
    return !(s.maxX < c.minX || s.minX > c.maxX || s.maxY < c.minY || s.minY > c.maxY);
}

// A null contour array or a negative count is treated as an empty polygon.
int UsableContourCount(const ClipPolygon& p) {
    return p.Contours ? std::max(p.ContourCount, 0) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Table building

bool CScanBeamClipper::SetAsideContours(const ClipPolygon& subject, const ClipPolygon& clip,
                                        std::vector<char>& subjectAside,
                                        std::vector<char>& clipAside) const {
    // Marks the contours that cannot affect the result because their box meets no box of the other
    // polygon. A clip contour far from every subject contour changes neither a difference nor an
    // intersection. A subject contour may be dropped only for an intersection, since a difference
    // keeps it whole. Union and exclusive or need everything, so both lists stay 0.
    const int ns = UsableContourCount(subject);
    const int nc = UsableContourCount(clip);
    subjectAside.assign(static_cast<std::size_t>(ns), 0);
    clipAside.assign(static_cast<std::size_t>(nc), 0);
    if ((m_Op != CLIP_DIFFERENCE && m_Op != CLIP_INTERSECTION) || ns == 0 || nc == 0)
        return true;
    std::vector<Box> sBoxes(static_cast<std::size_t>(ns));
    std::vector<Box> cBoxes(static_cast<std::size_t>(nc));
    for (int s = 0; s < ns; ++s)
        sBoxes[static_cast<std::size_t>(s)] = ContourBox(subject.Contours[s]);
    for (int c = 0; c < nc; ++c)
        cBoxes[static_cast<std::size_t>(c)] = ContourBox(clip.Contours[c]);
    std::vector<char> subjectHit(static_cast<std::size_t>(ns), 0);
    for (std::size_t c = 0; c < cBoxes.size(); ++c) {
        bool hit = false;
        for (std::size_t s = 0; s < sBoxes.size(); ++s) {
            // There is no early exit on the first hit, because subjectHit needs every overlapping
            // pair.
            if (BoxesOverlap(sBoxes[s], cBoxes[c])) {
                hit = true;
                subjectHit[s] = 1;
            }
        }
        clipAside[c] = hit ? 0 : 1;
    }
    if (m_Op == CLIP_INTERSECTION) {
        for (std::size_t s = 0; s < subjectHit.size(); ++s)
            subjectAside[s] = subjectHit[s] ? 0 : 1;
    }
    return true;
}

void CScanBeamClipper::AddPolygon(const ClipPolygon& polygon, int type,
                                  const std::vector<char>& aside) {
    // aside must hold one entry for each usable contour, which SetAsideContours ensures by sizing
    // it with the same count.
    const int n = UsableContourCount(polygon);
    for (int i = 0; i < n; ++i) {
        const ClipContour& c = polygon.Contours[i];
        if (aside[static_cast<std::size_t>(i)] || c.VertexCount <= 0 || !c.Vertices)
            continue;
        AddContour(c.Vertices.get(), c.VertexCount, type);
    }
}

void CScanBeamClipper::AddContour(const ClipVertex* vertices, int count, int type) {
    // A vertex in the middle of a horizontal run adds nothing: drop it.
    std::vector<ClipVertex> kept;
    kept.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double y = vertices[i].y;
        const double yPrev = vertices[i == 0 ? count - 1 : i - 1].y;
        const double yNext = vertices[i == count - 1 ? 0 : i + 1].y;
        // Both ends of a run stay, since each has a neighbour at another height. A contour that is
        // flat throughout loses all its vertices and adds no bound.
        if (yPrev == y && yNext == y)
            continue;
        kept.push_back(vertices[i]);
        // Only kept vertices give beam heights; Run sorts them and removes duplicates.
        m_Heights.push_back(y);
    }
    const std::size_t n = kept.size();
    if (n == 0)
        return;
    auto y = [&](std::size_t i) { return kept[i].y; };
    // Bounds that run forward through the contour, then those that run backward.
    for (std::size_t m = 0; m < n; ++m) {
        // The step in the direction of travel must rise strictly, while the other neighbour may be
        // level. A pointed minimum therefore starts one bound each way from the same vertex, and a
        // flat bottom starts one from each of its ends. Either way each minimum gives two bounds,
        // and horizontal edges never become part of one.
        if (y((m + n - 1) % n) >= y(m) && y((m + 1) % n) > y(m))
            AddBound(kept, m, +1, type);
    }
    for (std::size_t m = 0; m < n; ++m) {
        if (y((m + n - 1) % n) > y(m) && y((m + 1) % n) >= y(m))
            AddBound(kept, m, -1, type);
    }
}

void CScanBeamClipper::AddBound(const std::vector<ClipVertex>& kept, std::size_t start, int step,
                                int type) {
    // Follows the contour from a minimum for as long as it rises and links the edges through succ.
    // Only the first edge is filed in m_Bounds; the later ones enter the sweep when
    // PrepareNextBeam replaces an edge by its successor.
    const std::size_t n = kept.size();
    auto advance = [&](std::size_t i) { return step > 0 ? (i + 1) % n : (i + n - 1) % n; };
    ClipEdge* first = nullptr;
    ClipEdge* last = nullptr;
    std::size_t v = start;
    do {
        const std::size_t w = advance(v);
        // Later edges, bounds and the active table keep pointers to this element, so m_Edges must
        // not move its elements when it grows.
        ClipEdge& e = m_Edges.emplace_back();
        e.bot = kept[v];
        e.top = kept[w];
        e.xb = e.bot.x;
        // Slope as x per unit of y: (0, 0) to (4, 2) gives 2. The caller and the loop condition
        // both require a strict rise, so the divisor is not zero.
        e.dx = (e.top.x - e.bot.x) / (e.top.y - e.bot.y);
        e.type = type;
        // For a difference the clip side starts as inside. What lies outside the clip polygon then
        // counts as inside, and the difference becomes an intersection with the inverted clip
        // polygon.
        e.bside[CLIP] = m_Op == CLIP_DIFFERENCE ? 1 : 0;
        e.bside[SUBJ] = 0;
        if (last != nullptr)
            last->succ = &e;
        else
            first = &e;
        last = &e;
        v = w;
    } while (kept[advance(v)].y > kept[v].y);
    // The starting height is the sort key that BuildMinimaTable groups by.
    m_Bounds.emplace_back(first->bot.y, first);
}

void CScanBeamClipper::BuildMinimaTable() {
    // Filing each bound in turn under its minimum, ordered by bottom x then slope and after any
    // equal one, is a stable sort of the bounds in filing order.
    std::stable_sort(m_Bounds.begin(), m_Bounds.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second->xb != b.second->xb)
            return a.second->xb < b.second->xb;
        // The slope can be NaN after overflow, and a plain comparison would then give the sort an
        // inconsistent order.
        return LessNanLast(a.second->dx, b.second->dx);
    });
    for (const auto& [y, edge] : m_Bounds) {
        // Equal heights are adjacent after the sort, so all bounds of one height end up in one
        // entry and Run has at most one entry to take per beam.
        if (m_Minima.empty() || m_Minima.back().y != y)
            m_Minima.push_back(LocalMinimum{y, {}});
        m_Minima.back().bounds.push_back(edge);
    }
}

// ---------------------------------------------------------------------------------------------
// The beams

void CScanBeamClipper::Run(const ClipPolygon& subject, const ClipPolygon& clip,
                           ClipTriStrips& result) {
    // An empty operand settles the result for some operations; result is then left as it was
    // passed in. Union and exclusive or still run with one operand, and a difference runs without
    // a clip polygon.
    const bool noSubject = UsableContourCount(subject) == 0;
    const bool noClip = UsableContourCount(clip) == 0;
    if ((noSubject && noClip) ||
        (noSubject && (m_Op == CLIP_DIFFERENCE || m_Op == CLIP_INTERSECTION)) ||
        (noClip && m_Op == CLIP_INTERSECTION))
        return;

    std::vector<char> subjectAside;
    std::vector<char> clipAside;
    SetAsideContours(subject, clip, subjectAside, clipAside);
    AddPolygon(subject, SUBJ, subjectAside);
    AddPolygon(clip, CLIP, clipAside);
    if (m_Bounds.empty())
        return;
    BuildMinimaTable();
    std::sort(m_Heights.begin(), m_Heights.end());
    // With duplicates gone each height is greater than the one before, so yt lies above yb and dy
    // is positive.
    m_Heights.erase(std::unique(m_Heights.begin(), m_Heights.end()), m_Heights.end());

    // Parity tells whether the sweep is inside each polygon, starting left of all edges. It is not
    // reset per beam: closed contours meet a height an even number of times, which brings it back
    // to this start.
    m_Parity[CLIP] = m_Op == CLIP_DIFFERENCE ? 1 : 0;
    m_Parity[SUBJ] = 0;
    std::size_t nextMinimum = 0;
    double yt = m_Heights.front();
    double dy = 0.0;
    for (std::size_t beam = 0; beam < m_Heights.size(); ++beam) {
        const double yb = m_Heights[beam];
        const bool last = beam + 1 == m_Heights.size();
        if (!last) {
            yt = m_Heights[beam + 1];
            dy = yt - yb;
        }
        // Minima are sorted and their heights are all in m_Heights, so comparing the next one is
        // enough to miss none.
        if (nextMinimum < m_Minima.size() && m_Minima[nextMinimum].y == yb)
            InsertBounds(m_Minima[nextMinimum++].bounds);
        // Must precede ClassifyEdge, which reads the bundles above the line.
        BuildBundles(yb);
        m_Horiz[CLIP] = HORIZ_NONE;
        m_Horiz[SUBJ] = HORIZ_NONE;
        for (ClipEdge* e = m_Aet; e != nullptr; e = e->next)
            ClassifyEdge(e, yb);
        // Edges ending at yb leave only after classification, because their lower part still
        // shapes the result on this line. This step also sets xt, which BuildCrossings needs.
        RemoveEndingEdges(yb, yt);
        // There is no beam above the last height, so nothing can cross or carry on.
        if (last)
            break;
        BuildCrossings(dy);
        for (const Crossing& c : m_Crossings)
            ProcessCrossing(c, yb);
        PrepareNextBeam(yt);
    }
    BuildResult(result);
}

void CScanBeamClipper::InsertBounds(const std::vector<ClipEdge*>& bounds) {
    // The bounds come sorted, so each one's place lies at or after the place of the one before:
    // one walk over the table inserts them all where walking from the head would.
    ClipEdge* before = nullptr;
    ClipEdge* after = m_Aet;
    for (ClipEdge* e : bounds) {
        // An edge equal to one already in the table in both x and slope goes after it. This keeps
        // the table ordered by x on the beam line, then by slope, as BuildBundles and the
        // left-to-right parity need.
        while (after != nullptr &&
               !(e->xb < after->xb || (e->xb == after->xb && e->dx < after->dx))) {
            before = after;
            after = after->next;
        }
        e->prev = before;
        e->next = after;
        if (before != nullptr)
            before->next = e;
        else
            m_Aet = e;
        if (after != nullptr)
            after->prev = e;
        before = e;
    }
}

// Joins edges that run on the same line above yb, so that they act as one. Contents are combined
// by parity on the rightmost edge, the head. Two subject edges give 1 ^ 1 = 0 and cancel out,
// while a subject and a clip edge give a head that carries both.
void CScanBeamClipper::BuildBundles(double yb) {
    for (ClipEdge* e = m_Aet; e != nullptr; e = e->next) {
        // An edge that ends on this line has no part above it, so its bundle above is empty.
        e->bundle[ABOVE][e->type] = e->top.y != yb ? 1 : 0;
        e->bundle[ABOVE][1 - e->type] = 0;
        e->bstate[ABOVE] = BUNDLE_SINGLE;
    }
    ClipEdge* e0 = m_Aet;
    for (ClipEdge* e = m_Aet != nullptr ? m_Aet->next : nullptr; e != nullptr; e = e->next) {
        const int t = e->type;
        if (!e->bundle[ABOVE][t])
            continue;
        // e0 is the last edge seen that continues upward, or the first of the table, which may end
        // here; the last test keeps such an edge out of a bundle.
        if (std::fabs(e0->xb - e->xb) <= kTolerance && std::fabs(e0->dx - e->dx) <= kTolerance &&
            e0->top.y != yb) {
            e->bundle[ABOVE][t] ^= e0->bundle[ABOVE][t];
            e->bundle[ABOVE][1 - t] = e0->bundle[ABOVE][1 - t];
            e->bstate[ABOVE] = BUNDLE_HEAD;
            // The tail is emptied so that its contents are counted once. A head that turns into a
            // tail here passes its whole sum on, so three equal edges become two tails and a head.
            e0->bundle[ABOVE][CLIP] = 0;
            e0->bundle[ABOVE][SUBJ] = 0;
            e0->bstate[ABOVE] = BUNDLE_TAIL;
        }
        e0 = e;
    }
}

// The default serves both intersection and difference, since the clip side is already inverted for
// a difference.
int CScanBeamClipper::Combine(int clipSide, int subjectSide) const {
    switch (m_Op) {
    case CLIP_XOR:
        return clipSide ^ subjectSide;
    case CLIP_UNION:
        return clipSide | subjectSide;
    default:
        return clipSide & subjectSide;
    }
}

void CScanBeamClipper::ClassifyEdge(ClipEdge* e, double yb) {
    // 0 means no edge of this type here, 1 only above the line, 2 only below, 3 both.
    const int exC = e->bundle[ABOVE][CLIP] + 2 * e->bundle[BELOW][CLIP];
    const int exS = e->bundle[ABOVE][SUBJ] + 2 * e->bundle[BELOW][SUBJ];
    if (exC == 0 && exS == 0)
        return;
    // Keeps the side to the left of the edge just above the line; ProcessCrossing reads it and
    // flips it as edges change places.
    e->bside[CLIP] = m_Parity[CLIP];
    e->bside[SUBJ] = m_Parity[SUBJ];
    const int pC = m_Parity[CLIP];
    const int pS = m_Parity[SUBJ];
    const int hC = m_Horiz[CLIP] != HORIZ_NONE ? 1 : 0;
    const int hS = m_Horiz[SUBJ] != HORIZ_NONE ? 1 : 0;
    const int aC = e->bundle[ABOVE][CLIP];
    const int aS = e->bundle[ABOVE][SUBJ];
    const int bC = e->bundle[BELOW][CLIP];
    const int bS = e->bundle[BELOW][SUBJ];

    bool contributing = false;
    switch (m_Op) {
    case CLIP_XOR:
        contributing = true; // some type exists here
        break;
    case CLIP_UNION:
        // For a union an edge matters where the other polygon does not cover it, or where both
        // polygons have an edge here and equal parity. The horizontal state keeps edges alive
        // along a horizontal stretch.
        contributing = (exC && (!pS || hS)) || (exS && (!pC || hC)) || (exC && exS && pC == pS);
        break;
    default:
        contributing = (exC && (pS || hS)) || (exS && (pC || hC)) || (exC && exS && pC == pS);
        break;
    }
    // Result inside or outside in the four areas around the edge: bl is right of it above the
    // line, br left above, tl right below, tr left below. "Above" means larger y, so the names
    // read upside down. The horizontal state turns the parity above into the one below.
    const int bl = Combine(pC ^ aC, pS ^ aS);
    const int br = Combine(pC, pS);
    const int tl = Combine(pC ^ hC ^ bC, pS ^ hS ^ bS);
    const int tr = Combine(pC ^ hC, pS ^ hS);

    // Updated after the four areas, which need the parity on the left, and before the state
    // lookups, which are indexed by the new parity.
    m_Parity[CLIP] ^= aC;
    m_Parity[SUBJ] ^= aS;
    if (exC)
        m_Horiz[CLIP] = kNextHorizState[m_Horiz[CLIP]][(exC - 1) * 2 + m_Parity[CLIP]];
    if (exS)
        m_Horiz[SUBJ] = kNextHorizState[m_Horiz[SUBJ]][(exS - 1) * 2 + m_Parity[SUBJ]];

    // For a union with a lone subject minimum, the left edge has only bl set and gives class 8.
    // Parity and horizontal state then make the right edge see only br, class 4, which closes the
    // strip just opened.
    if (contributing)
        EmitAtBeamLine(e, tr + 2 * tl + 4 * br + 8 * bl, e->xb, yb);
}

void CScanBeamClipper::EmitAtBeamLine(ClipEdge* e, int cls, double x, double y) {
    ClipEdge* cf = m_Pending;
    // A well-formed beam line always has a pending edge where one is read; degenerate input
    // may not, and then there is simply nothing to join.
    const bool differsFromPending = cf == nullptr || x != cf->xb;
    // References into the edge, so StartStrip(e) also changes what above reads.
    const int& below = e->outp[BELOW];
    int& above = e->outp[ABOVE];
    // The pending left edge closes its below strip and starts a fresh one at this height.
    auto restartPendingLeft = [&]() {
        if (m_PendingKind != PENDING_LEFT_EDGE || cf == nullptr)
            return;
        // An edge that begins at this height already got its vertex in case 10.
        if (cf->bot.y != y)
            AddLeft(cf->outp[BELOW], cf->xb, y);
        StartStrip(cf, cf->xb, y);
    };
    switch (cls) {
    // Only the area left below is inside: it ends here. If the pending edge meets the same point,
    // the vertex is already there.
    case 1:
        if (differsFromPending)
            AddRight(below, x, y);
        above = NO_STRIP;
        m_Pending = nullptr;
        break;
    // Only right below is inside: the ending area's left border closes, and the edge waits for its
    // partner on the right.
    case 2:
        AddLeft(below, x, y);
        above = NO_STRIP;
        m_Pending = e;
        break;
    // Only left above is inside: this is the right border of an area that the pending edge has
    // just opened, so it takes over that strip.
    case 4:
        above = AboveStrip(cf);
        if (differsFromPending)
            AddRight(above, x, y);
        m_Pending = nullptr;
        break;
    // A right border passes through. With a plain left border pending, the strip continues and
    // takes a vertex only where one of the two borders has one. If only this edge begins here, the
    // left border gets a vertex at the same height too, so both sides keep pace.
    case 5:
        above = AboveStrip(cf);
        if (m_PendingKind == PENDING_LEFT_EDGE) {
            if (cf != nullptr && cf->bot.y == y) {
                AddRight(below, x, y);
            } else if (e->bot.y == y) {
                if (cf != nullptr)
                    AddLeft(cf->outp[BELOW], cf->xb, y);
                AddRight(below, x, y);
            }
        } else {
            // The left border was changed at this height, so the strip below is finished and the
            // one above begins with this point.
            AddRight(below, x, y);
            AddRight(above, x, y);
        }
        m_Pending = nullptr;
        break;
    // Inside right below and left above: one strip ends on its left while another begins on its
    // right.
    case 6:
        AddLeft(below, x, y);
        above = AboveStrip(cf);
        if (differsFromPending)
            AddRight(AboveStrip(cf), x, y);
        m_Pending = e;
        break;
    // All but the right above is inside. The pending left border has to start a new strip, because
    // the area above is narrower from here on.
    case 7:
        restartPendingLeft();
        above = AboveStrip(cf);
        AddRight(above, x, y);
        break;
    case 8:
        StartStrip(e, x, y);
        m_Pending = e;
        break;
    // Inside left below and right above: the old strip closes on its right before StartStrip gives
    // the edge its new one.
    case 9:
        AddRight(below, x, y);
        above = NO_STRIP;
        StartStrip(e, x, y);
        m_Pending = e;
        break;
    // A left border passes through: the strip carries on, with a vertex only where the edge
    // begins.
    case 10:
        if (e->bot.y == y)
            AddLeft(below, x, y);
        above = below;
        m_Pending = e;
        m_PendingKind = PENDING_LEFT_EDGE;
        break;
    // All but the left above is inside: a new strip starts at this edge, and the kind tells the
    // matching right border that the strip changed.
    case 11:
        StartStrip(e, x, y);
        m_Pending = e;
        m_PendingKind = PENDING_INNER_LEFT;
        break;
    // All but the right below is inside: the right border below ends, while the area above spreads
    // past it, so the pending edge gets a fresh strip.
    case 13:
        restartPendingLeft();
        AddRight(below, x, y);
        above = NO_STRIP;
        break;
    // All but the left below is inside: only a left border below ends here.
    case 14:
        AddLeft(below, x, y);
        above = NO_STRIP;
        m_PendingKind = PENDING_INNER_MAX;
        break;
    default: // 0, 3, 12, 15: no side of the edge is inside on its own
        break;
    }
}

void CScanBeamClipper::RemoveEndingEdges(double yb, double yt) {
    ClipEdge* next = nullptr;
    for (ClipEdge* e = m_Aet; e != nullptr; e = next) {
        // Read first, because the edge may be unlinked in this pass.
        next = e->next;
        if (e->top.y != yb) {
            // The stored top is used where the edge ends at yt, so that meeting edges agree
            // exactly instead of differing by rounding.
            e->xt = e->top.y == yt ? e->top.x : XAtHeight(e, yt);
            continue;
        }
        ClipEdge* prev = e->prev;
        if (prev != nullptr)
            prev->next = next;
        else
            m_Aet = next;
        if (next != nullptr)
            next->prev = prev;
        // A bundle's strip lives on its head: hand it to the tail left behind.
        if (e->bstate[BELOW] == BUNDLE_HEAD && prev != nullptr &&
            prev->bstate[BELOW] == BUNDLE_TAIL) {
            prev->outp[BELOW] = e->outp[BELOW];
            // The edge that takes over is a head only if another tail stands before it.
            prev->bstate[BELOW] = prev->prev != nullptr && prev->prev->bstate[BELOW] == BUNDLE_TAIL
                                      ? BUNDLE_HEAD
                                      : BUNDLE_SINGLE;
        }
    }
}

// Finds the crossings by an insertion sort on x at the top of the beam: each edge that a later one
// has to pass on its way left is a crossing.
void CScanBeamClipper::BuildCrossings(double dy) {
    m_Sorted.clear();
    m_Crossings.clear();
    for (ClipEdge* e = m_Aet; e != nullptr; e = e->next) {
        // Tails are left out, since their head stands for them. A head whose contents cancelled
        // out stays, because the bundle must still change places.
        if (e->bstate[ABOVE] != BUNDLE_HEAD && !e->bundle[ABOVE][CLIP] && !e->bundle[ABOVE][SUBJ])
            continue;
        // m_Sorted keeps the list's first element at its back, so that the usual insertion at
        // the front of the list is an append.
        std::size_t k = m_Sorted.size();
        for (; k > 0; --k) {
            const ClipEdge* s = m_Sorted[k - 1];
            const double den = (s->xt - s->xb) - (e->xt - e->xb);
            // Edges in order need no crossing, and near-parallel ones would divide by almost zero.
            if (e->xt >= s->xt || e->dx == s->dx || std::fabs(den) <= kTolerance)
                break;
            // Share of the beam at which the two meet. With dy 10, s going from 0 to 10 and e from
            // 4 to 2, den is 12 and r is 1/3, so the crossing lies at x 3.33 and 3.33 above the
            // beam's start.
            const double r = (e->xb - s->xb) / den;
            m_Crossings.push_back(
                Crossing{m_Sorted[k - 1], e, s->xb + r * (s->xt - s->xb), r * dy});
        }
        m_Sorted.insert(m_Sorted.begin() + static_cast<std::ptrdiff_t>(k), e);
    }
    // Swaps must follow height so that the edges are neighbours when their turn comes. The heights
    // are still relative to yb.
    std::stable_sort(m_Crossings.begin(), m_Crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return LessNanLast(a.y, b.y); });
}

void CScanBeamClipper::ProcessCrossing(const Crossing& c, double yb) {
    ClipEdge* e0 = c.e0;
    ClipEdge* e1 = c.e1;
    // Rounding can order nearly concurrent crossings so that an earlier swap has already put
    // the pair the other way round; swapping it again would tear the table apart.
    if (!Precedes(e0, e1))
        return;
    // A cancelled bundle borders nothing, so it moves through without vertices.
    const bool e0Has = e0->bundle[ABOVE][CLIP] || e0->bundle[ABOVE][SUBJ];
    const bool e1Has = e1->bundle[ABOVE][CLIP] || e1->bundle[ABOVE][SUBJ];
    if (e0Has && e1Has) {
        int in[2];
        for (int t = CLIP; t <= SUBJ; ++t) {
            // Side of the area between the two edges before they meet, taken from whichever edge
            // carries this type; if neither does, both see the same side.
            in[t] =
                (e0->bundle[ABOVE][t] && !e0->bside[t]) || (e1->bundle[ABOVE][t] && e1->bside[t]) ||
                (!e0->bundle[ABOVE][t] && !e1->bundle[ABOVE][t] && e0->bside[t] && e1->bside[t]);
        }
        const int(&a0)[2] = e0->bundle[ABOVE];
        const int(&a1)[2] = e1->bundle[ABOVE];
        // The four areas around the crossing: tr lies between the edges below it, tl to the right,
        // br to the left and bl between them above it. Passing an edge of a type flips that type.
        const int tr = Combine(in[CLIP], in[SUBJ]);
        const int tl = Combine(in[CLIP] ^ a1[CLIP], in[SUBJ] ^ a1[SUBJ]);
        const int br = Combine(in[CLIP] ^ a0[CLIP], in[SUBJ] ^ a0[SUBJ]);
        const int bl = Combine(in[CLIP] ^ a1[CLIP] ^ a0[CLIP], in[SUBJ] ^ a1[SUBJ] ^ a0[SUBJ]);
        EmitAtCrossing(e0, e1, tr + 2 * tl + 4 * br + 8 * bl, c.x, c.y + yb);
    }
    // Each edge crossed the other's polygon boundary: the side it sees of that polygon flips.
    for (int t = CLIP; t <= SUBJ; ++t) {
        const int a0 = e0->bundle[ABOVE][t];
        if (e1->bundle[ABOVE][t])
            e0->bside[t] ^= 1;
        if (a0)
            e1->bside[t] ^= 1;
    }
    // Comes after the vertices, because the neighbour searches rely on the order before the swap.
    SwapInTable(e0, e1);
}

void CScanBeamClipper::EmitAtCrossing(ClipEdge* e0, ClipEdge* e1, int cls, double ix, double iy) {
    // Both strips are read up front, since the cases overwrite the slots.
    const int p = e0->outp[ABOVE];
    const int q = e1->outp[ABOVE];
    // Neighbours that hold a strip; missing ones (degenerate input) simply take no vertex.
    auto addLeftOf = [&](ClipEdge* e, double x) {
        if (e != nullptr)
            AddLeft(e->outp[ABOVE], x, iy);
    };
    auto addRightOf = [&](ClipEdge* e, double x) {
        if (e != nullptr)
            AddRight(e->outp[ABOVE], x, iy);
    };
    auto startOn = [&](ClipEdge* e, double x) {
        if (e != nullptr)
            StartStrip(e, x, iy);
    };
    auto give = [&](ClipEdge* to, int strip) {
        if (to != nullptr)
            to->outp[ABOVE] = strip;
    };
    // A neighbour gets its vertex at the crossing's height, so both sides of the strip advance
    // together.
    auto xOf = [&](const ClipEdge* e) { return e != nullptr ? XAtHeight(e, iy) : 0.0; };
    const bool haveP = p != NO_STRIP;
    const bool haveQ = q != NO_STRIP;
    switch (cls) {
    // Only the area between the edges is inside, and it ends in this point.
    case 1:
        if (haveP && haveQ) {
            AddLeft(p, ix, iy);
            e0->outp[ABOVE] = NO_STRIP;
            e1->outp[ABOVE] = NO_STRIP;
        }
        break;
    // Only the right is inside. The edges change places, so its left border, and with it the
    // strip, passes from e1 to e0.
    case 2:
        if (haveQ) {
            ClipEdge* n = NextContributing(e1);
            AddLeft(q, ix, iy);
            addRightOf(n, xOf(n));
            e0->outp[ABOVE] = q;
            e1->outp[ABOVE] = NO_STRIP;
        }
        break;
    // Mirror of case 2: the left area keeps its strip, whose right border passes to e1.
    case 4:
        if (haveP) {
            ClipEdge* pe = PrevContributing(e0);
            addLeftOf(pe, xOf(pe));
            AddRight(p, ix, iy);
            e1->outp[ABOVE] = p;
            e0->outp[ABOVE] = NO_STRIP;
        }
        break;
    // Areas on the left and right touch only in this point. Both strips end here and each side
    // starts a new one, so the right neighbour gets one vertex for the old strip and one for the
    // new.
    case 6:
        if (haveP && haveQ) {
            AddRight(p, ix, iy);
            AddLeft(q, ix, iy);
            ClipEdge* pe = PrevContributing(e0);
            const double px = xOf(pe);
            addLeftOf(pe, px);
            startOn(pe, px);
            ClipEdge* n = NextContributing(e1);
            const double nx = xOf(n);
            addRightOf(n, nx);
            e1->outp[ABOVE] = AboveStrip(pe);
            AddRight(e1->outp[ABOVE], ix, iy);
            StartStrip(e0, ix, iy);
            give(n, e0->outp[ABOVE]);
            addRightOf(n, nx);
        }
        break;
    // The area splits: its strip closes at both outer neighbours, then one strip starts on each
    // side of the gap. The left must be closed before startOn replaces its slot.
    case 7: {
        ClipEdge* pe = PrevContributing(e0);
        const double px = xOf(pe);
        addLeftOf(pe, px);
        ClipEdge* n = NextContributing(e1);
        const double nx = xOf(n);
        addRightOf(n, nx);
        startOn(pe, px);
        e1->outp[ABOVE] = AboveStrip(pe);
        AddRight(e1->outp[ABOVE], ix, iy);
        StartStrip(e0, ix, iy);
        give(n, e0->outp[ABOVE]);
        addRightOf(n, nx);
        break;
    }
    // A new area opens between the edges, so both share its strip.
    case 8:
        StartStrip(e1, ix, iy);
        e0->outp[ABOVE] = e1->outp[ABOVE];
        break;
    case 9:
        if (haveP && haveQ) {
            AddLeft(p, ix, iy);
            StartStrip(e1, ix, iy);
            e0->outp[ABOVE] = e1->outp[ABOVE];
        }
        break;
    // All but the left is inside: the left border bends here and passes from e0 to e1.
    case 11:
        if (haveP) {
            AddLeft(p, ix, iy);
            ClipEdge* n = NextContributing(e1);
            addRightOf(n, xOf(n));
            e1->outp[ABOVE] = p;
            e0->outp[ABOVE] = NO_STRIP;
        }
        break;
    // All but the right is inside: the right border passes from e1 to e0.
    case 13:
        if (haveQ) {
            AddRight(q, ix, iy);
            ClipEdge* pe = PrevContributing(e0);
            addLeftOf(pe, xOf(pe));
            e0->outp[ABOVE] = q;
            e1->outp[ABOVE] = NO_STRIP;
        }
        break;
    // Two areas merge: both inner borders end, and one new strip spans from the left neighbour to
    // the right one.
    case 14:
        if (haveP && haveQ) {
            AddRight(p, ix, iy);
            AddLeft(q, ix, iy);
            e0->outp[ABOVE] = NO_STRIP;
            e1->outp[ABOVE] = NO_STRIP;
            ClipEdge* pe = PrevContributing(e0);
            const double px = xOf(pe);
            addLeftOf(pe, px);
            startOn(pe, px);
            ClipEdge* n = NextContributing(e1);
            const double nx = xOf(n);
            addRightOf(n, nx);
            give(n, AboveStrip(pe));
            addRightOf(n, nx);
        }
        break;
    // The point lies wholly inside, wholly outside or on a border that runs straight along one
    // edge, so no vertex is needed.
    default:
        break;
    }
}

// Moves e1, with any tails before it, in front of e0 and its tails: A, e0, e1, B becomes A, e1,
// e0, B. e0 must stand before e1, which ProcessCrossing checks.
void CScanBeamClipper::SwapInTable(ClipEdge* e0, ClipEdge* e1) {
    ClipEdge* prev = e0->prev;
    ClipEdge* next = e1->next;
    if (next != nullptr)
        next->prev = e0;
    // A bundle moves as a whole: find the edge before its tails.
    if (e0->bstate[ABOVE] == BUNDLE_HEAD) {
        do {
            // Stops at an edge with contents or at another head, even an empty one, since that
            // belongs to a different bundle.
            prev = prev != nullptr ? prev->prev : nullptr;
        } while (prev != nullptr && !prev->bundle[ABOVE][CLIP] && !prev->bundle[ABOVE][SUBJ] &&
                 prev->bstate[ABOVE] != BUNDLE_HEAD);
    }
    if (prev == nullptr) {
        e1->next = m_Aet;
        m_Aet = e0->next;
    } else {
        e1->next = prev->next;
        prev->next = e0->next;
    }
    e0->next->prev = prev;
    e1->next->prev = e1;
    // Written last, because the lines above still need the old e0->next.
    e0->next = next;
}

// Makes the state above the line the state below the next one. An edge that ends at yt gives its
// place and strip to its successor; one without a successor stays until RemoveEndingEdges, so that
// its upper end is still classified.
void CScanBeamClipper::PrepareNextBeam(double yt) {
    ClipEdge* next = nullptr;
    for (ClipEdge* e = m_Aet; e != nullptr; e = next) {
        next = e->next;
        ClipEdge* succ = e->succ;
        if (e->top.y == yt && succ != nullptr) {
            succ->outp[BELOW] = e->outp[ABOVE];
            succ->bstate[BELOW] = e->bstate[ABOVE];
            succ->bundle[BELOW][CLIP] = e->bundle[ABOVE][CLIP];
            succ->bundle[BELOW][SUBJ] = e->bundle[ABOVE][SUBJ];
            ClipEdge* prev = e->prev;
            if (prev != nullptr)
                prev->next = succ;
            else
                m_Aet = succ;
            if (next != nullptr)
                next->prev = succ;
            succ->prev = prev;
            succ->next = next;
        } else {
            e->outp[BELOW] = e->outp[ABOVE];
            e->bstate[BELOW] = e->bstate[ABOVE];
            e->bundle[BELOW][CLIP] = e->bundle[ABOVE][CLIP];
            e->bundle[BELOW][SUBJ] = e->bundle[ABOVE][SUBJ];
            // A successor needs no such step, as its xb already holds its own lower end.
            e->xb = e->xt;
        }
        e->outp[ABOVE] = NO_STRIP;
    }
}

// ---------------------------------------------------------------------------------------------
// Strips

void CScanBeamClipper::AddLeft(int strip, double x, double y) {
    // An edge without a strip takes no vertex, so callers need not test for it.
    if (strip != NO_STRIP)
        m_Strips[static_cast<std::size_t>(strip)].left.push_back(ClipVertex{x, y});
}

void CScanBeamClipper::AddRight(int strip, double x, double y) {
    if (strip != NO_STRIP)
        m_Strips[static_cast<std::size_t>(strip)].right.push_back(ClipVertex{x, y});
}

void CScanBeamClipper::StartStrip(ClipEdge* e, double x, double y) {
    // Strips are named by int index, which also stays valid when m_Strips grows; more than an int
    // can hold is reported as lack of memory.
    if (m_Strips.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::bad_alloc();
    m_Strips.emplace_back();
    m_Strips.back().left.push_back(ClipVertex{x, y});
    e->outp[ABOVE] = static_cast<int>(m_Strips.size() - 1);
}

// Nearest edge to the left that holds a strip above the line, or null.
CScanBeamClipper::ClipEdge* CScanBeamClipper::PrevContributing(ClipEdge* e) {
    ClipEdge* d = e->prev;
    while (d != nullptr && d->outp[ABOVE] == NO_STRIP)
        d = d->prev;
    return d;
}

CScanBeamClipper::ClipEdge* CScanBeamClipper::NextContributing(ClipEdge* e) {
    ClipEdge* d = e->next;
    while (d != nullptr && d->outp[ABOVE] == NO_STRIP)
        d = d->next;
    return d;
}

double CScanBeamClipper::XAtHeight(const ClipEdge* e, double y) {
    // An edge from (2, 1) with slope 0.5 is at 2 + 0.5 * 4 = 4 for y 5.
    return e->bot.x + e->dx * (y - e->bot.y);
}

bool CScanBeamClipper::Precedes(const ClipEdge* e0, const ClipEdge* e1) {
    // Walks the table from e0, so the cost grows with the distance between the two edges.
    for (const ClipEdge* d = e0->next; d != nullptr; d = d->next) {
        if (d == e1)
            return true;
    }
    return false;
}

void CScanBeamClipper::BuildResult(ClipTriStrips& result) const {
    std::size_t count = 0;
    for (const StripRecord& s : m_Strips) {
        // A strip needs three vertices for one triangle; smaller ones are dropped here and in the
        // second pass by the same rule, so the array fits exactly.
        if (s.left.size() + s.right.size() > 2)
            ++count;
    }
    if (count == 0)
        return;
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::bad_alloc();
    // Held locally until complete, so an exception leaves result unchanged.
    std::unique_ptr<ClipContour[]> strips(new ClipContour[count]);
    std::size_t out = 0;
    for (const StripRecord& s : m_Strips) {
        const std::size_t n = s.left.size() + s.right.size();
        if (n <= 2)
            continue;
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        ClipContour& strip = strips[out++];
        strip.Vertices.reset(new ClipVertex[n]);
        strip.VertexCount = static_cast<int>(n);
        std::size_t k = 0;
        // Left and right vertices alternate, and once one side runs out the rest of the other
        // follows: left L0, L1, L2 with right R0 gives L0, R0, L1, L2.
        for (std::size_t i = 0; i < s.left.size() || i < s.right.size(); ++i) {
            if (i < s.left.size())
                strip.Vertices[k++] = s.left[i];
            if (i < s.right.size())
                strip.Vertices[k++] = s.right[i];
        }
    }
    result.Strips = std::move(strips);
    result.StripCount = static_cast<int>(count);
}
