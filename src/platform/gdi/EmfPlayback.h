// The state of one metafile playback, shared by the player's parts: the metafile's own page, the
// path being collected, the target's clip the picture stays inside, and the work it may still
// do. Figures are kept in device coordinates, so curves are flattened at the device's size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/DevicePath.h"
#include "platform/gdi/EmfFile.h"
#include "platform/gdi/GdiDc.h"

// Bounds on what one picture may ask: points in one figure, points over the whole picture (what
// it holds in memory), device work over the whole picture (the rows the edges of its fills cross
// and the length of its strokes, in pixels: what it costs in time), saved states, and the
// rectangles of one region.
constexpr uint32_t kEmfMaxFigurePoints = 16384;
constexpr uint64_t kEmfMaxPicturePoints = uint64_t{1} << 22;
constexpr uint64_t kEmfMaxDeviceWork = uint64_t{1} << 23;
constexpr size_t kEmfMaxSaveDepth = 256;
constexpr uint32_t kEmfMaxRegionRects = 4096;

// Transforms in doubles while they are composed: a then b.
struct EmfAffine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    DevicePoint Apply(double x, double y) const {
        return DevicePoint{x * m11 + y * m21 + dx, x * m12 + y * m22 + dy};
    }
};

// The metafile's own page: what its state records set.
struct EmfPageState {
    XFORM world{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    bool clockwise = false; // the arc direction
};

struct EmfPlayback {
    HDC hdc = nullptr;
    EmfAffine base;          // frame to rectangle, then the target's own transform
    double pixelsPerMmX = 1; // of the metafile's reference device, for the fixed map modes
    double pixelsPerMmY = 1;
    EmfPageState page;
    std::vector<EmfPageState> saved;
    int targetDepth = 0;        // the target's saved-state depth below the player's own SaveDC
    bool targetClipped = false; // the target's own clip, which the metafile's stays inside
    RECT targetClip{0, 0, 0, 0};
    std::shared_ptr<const ClipRegion> targetRegion;
    uint64_t points = 0; // spent on figures so far
    uint64_t work = 0;   // device work spent so far
    bool failed = false;
    bool ended = false;
    // Figures collected between EMR_BEGINPATH and the record that fills, strokes or clips them.
    struct Path {
        bool open = false;
        bool figureOpen = false;
        DevicePoint position; // device
        DevicePath shape;
    } path;
};

struct EmfRecordContext {
    EmfPlayback& pb;
    HDC hdc;
    GdiDc& dc;
    HANDLETABLE* table;
    UINT count;
    EmfRecordReader& r;
};

// Counts points against the picture's bounds; false (the record is refused) beyond them.
bool EmfSpend(EmfRecordContext& c, uint64_t points);
// Counts the device work of a figure, filled or stroked; false (the record is refused) beyond
// the picture's bound. The logical form goes through the target's transform.
bool EmfSpendWork(EmfRecordContext& c, const DevicePath& path, bool fill);
bool EmfSpendWork(EmfRecordContext& c, const POINT* pts, size_t n, bool fill);
// `n` points at pointsAt (16-bit pairs when shortPoints); false past the record or the per-figure
// bound.
bool EmfReadPointRun(EmfRecordReader& r, size_t pointsAt, uint32_t n, bool shortPoints,
                     std::vector<POINT>& out);
// A count at countAt and that many points at pointsAt (16-bit or 32-bit), within the bounds.
bool EmfReadPoints(EmfRecordReader& r, size_t countAt, size_t pointsAt, bool shortPoints,
                   std::vector<POINT>& out);
// The object a record names: a stock object or a slot of the handle table.
HGDIOBJ EmfObjectFor(EmfRecordContext& c, uint32_t index);

// Paths, curves and arcs (EmfPlayerPath.cpp).
bool EmfAddToPath(EmfRecordContext& c, uint32_t type, bool& ok);
bool EmfPlayPathRecord(EmfRecordContext& c, uint32_t type);
bool EmfPlayCurve(EmfRecordContext& c, uint32_t type);
bool EmfPlaySetArcDirection(EmfRecordContext& c, uint32_t type);

// Clipping and regions (EmfPlayerClip.cpp).
bool EmfPlayClipRect(EmfRecordContext& c, uint32_t type);
bool EmfPlaySelectClipRegion(EmfRecordContext& c, uint32_t type);
bool EmfPlaySelectClipPath(EmfRecordContext& c, uint32_t type);
bool EmfPlayRegionFill(EmfRecordContext& c, uint32_t type);

// Gradients (EmfPlayerGradient.cpp).
bool EmfPlayGradientFill(EmfRecordContext& c, uint32_t type);
