// The working state of one scan-beam clip: the local minima of both polygons, the active edge
// table, the strips being built and the pending edge of the current beam line. One object
// serves one call of ClipToTriStrips and is thrown away afterwards.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "element/Triangulation.h"

class CScanBeamClipper {
public:
    explicit CScanBeamClipper(ClipOp op) : m_Op(op) {}

    // Fills the result (left empty when there is nothing to emit). Throws std::bad_alloc when
    // memory runs out; the caller turns that into an empty result.
    void Run(const ClipPolygon& subject, const ClipPolygon& clip, ClipTriStrips& result);

private:
    static constexpr int CLIP = 0;
    static constexpr int SUBJ = 1;
    static constexpr int ABOVE = 0;
    static constexpr int BELOW = 1;
    static constexpr int NO_STRIP = -1;

    enum BundleState { BUNDLE_SINGLE = 0, BUNDLE_HEAD = 1, BUNDLE_TAIL = 2 };
    enum HorizState { HORIZ_NONE = 0, HORIZ_BOTTOM = 1, HORIZ_TOP = 2 };
    enum PendingKind { PENDING_UNSET, PENDING_LEFT_EDGE, PENDING_INNER_LEFT, PENDING_INNER_MAX };

    struct ClipEdge {
        ClipVertex bot;
        ClipVertex top;
        double xb = 0.0; // x at the bottom of the current beam
        double xt = 0.0; // x at the top of the current beam
        double dx = 0.0; // change of x per unit of y
        int type = SUBJ;
        int bundle[2][2] = {{0, 0}, {0, 0}};            // [ABOVE/BELOW][CLIP/SUBJ]
        int bside[2] = {0, 0};                          // [CLIP/SUBJ]: 0 left, 1 right
        int bstate[2] = {BUNDLE_SINGLE, BUNDLE_SINGLE}; // [ABOVE/BELOW]
        int outp[2] = {NO_STRIP, NO_STRIP};             // strip index [ABOVE/BELOW]
        ClipEdge* prev = nullptr;                       // active edge table
        ClipEdge* next = nullptr;
        ClipEdge* succ = nullptr; // next edge along the bound
    };

    struct LocalMinimum {
        double y = 0.0;
        std::vector<ClipEdge*> bounds; // first edges, by bottom x then dx
    };

    struct Crossing {
        ClipEdge* e0; // the edge placed earlier
        ClipEdge* e1;
        double x;
        double y; // measured from the bottom of the beam
    };

    struct StripRecord {
        std::vector<ClipVertex> left;
        std::vector<ClipVertex> right;
    };

    // Table building.
    bool SetAsideContours(const ClipPolygon& subject, const ClipPolygon& clip,
                          std::vector<char>& subjectAside, std::vector<char>& clipAside) const;
    void AddPolygon(const ClipPolygon& polygon, int type, const std::vector<char>& aside);
    void AddContour(const ClipVertex* vertices, int count, int type);
    void AddBound(const std::vector<ClipVertex>& kept, std::size_t start, int step, int type);
    void BuildMinimaTable();

    // One beam.
    void InsertBounds(const std::vector<ClipEdge*>& bounds);
    void BuildBundles(double yb);
    void ClassifyEdge(ClipEdge* e, double yb);
    void EmitAtBeamLine(ClipEdge* e, int cls, double x, double y);
    void RemoveEndingEdges(double yb, double yt);
    void BuildCrossings(double dy);
    void ProcessCrossing(const Crossing& c, double yb);
    void EmitAtCrossing(ClipEdge* e0, ClipEdge* e1, int cls, double ix, double iy);
    void SwapInTable(ClipEdge* e0, ClipEdge* e1);
    void PrepareNextBeam(double yt);

    // Strips.
    void AddLeft(int strip, double x, double y);
    void AddRight(int strip, double x, double y);
    void StartStrip(ClipEdge* e, double x, double y);
    static int AboveStrip(const ClipEdge* e) { return e != nullptr ? e->outp[ABOVE] : NO_STRIP; }
    static ClipEdge* PrevContributing(ClipEdge* e);
    static ClipEdge* NextContributing(ClipEdge* e);
    static double XAtHeight(const ClipEdge* e, double y);
    static bool Precedes(const ClipEdge* e0, const ClipEdge* e1);
    int Combine(int clipSide, int subjectSide) const;
    void BuildResult(ClipTriStrips& result) const;

    ClipOp m_Op;
    std::deque<ClipEdge> m_Edges; // stable addresses for the links
    std::vector<double> m_Heights;
    std::vector<std::pair<double, ClipEdge*>> m_Bounds; // (minimum y, first edge) in filing order
    std::vector<LocalMinimum> m_Minima;
    ClipEdge* m_Aet = nullptr;
    std::vector<ClipEdge*> m_Sorted; // sorted edge list, its first element at the back
    std::vector<Crossing> m_Crossings;
    std::vector<StripRecord> m_Strips;
    int m_Parity[2] = {0, 0};
    int m_Horiz[2] = {HORIZ_NONE, HORIZ_NONE};
    ClipEdge* m_Pending = nullptr;
    PendingKind m_PendingKind = PENDING_UNSET;
};
