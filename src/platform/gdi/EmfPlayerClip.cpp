// Clipping records of a playback, and the regions they and the region fills carry. Regions are
// in the device units of the metafile's reference device, so they go through the mapping of the
// frame onto the target (not through the metafile's page); whatever the metafile selects stays
// inside the target's own clip.
#include <algorithm>

#include "platform/gdi/EmfPlayback.h"
#include "platform/gdi/Gdi.h"

namespace {

constexpr uint32_t kRgnDataHeader = 32;
constexpr uint32_t kRdhRectangles = 1;

// The rectangles of a RGNDATA block as device figures of the target.
bool ReadRegion(EmfRecordContext& c, size_t at, uint32_t bytes, DevicePath& out) {
    EmfRecordReader& r = c.r;
    const uint32_t headerSize = r.Dword(at);
    const uint32_t kind = r.Dword(at + 4);
    const uint32_t count = r.Dword(at + 8);
    if (headerSize < kRgnDataHeader || kind != kRdhRectangles || count > kEmfMaxRegionRects ||
        uint64_t{headerSize} + uint64_t{count} * 16 > bytes ||
        !r.Has(at + headerSize, uint64_t{count} * 16) || !EmfSpend(c, uint64_t{count} * 4)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const RECT b = r.Rect(at + headerSize + 16 * size_t{i});
        if (b.right <= b.left || b.bottom <= b.top) {
            continue;
        }
        const EmfAffine& m = c.pb.base;
        out.Add({m.Apply(b.left, b.top), m.Apply(b.right, b.top), m.Apply(b.right, b.bottom),
                 m.Apply(b.left, b.bottom)},
                true);
    }
    return !r.Failed() && EmfSpendWork(c, out, true);
}

// The target's own clip, which every clip the metafile selects stays inside.
void KeepInsideTarget(EmfRecordContext& c) {
    if (c.pb.targetRegion) {
        CombineDeviceClip(c.dc, c.pb.targetRegion.get(), RGN_AND);
    } else if (c.pb.targetClipped) {
        const ClipRegion box = ClipRegion::FromRect(c.pb.targetClip);
        CombineDeviceClip(c.dc, &box, RGN_AND);
    }
}

void ResetToTarget(EmfRecordContext& c) {
    DcState& s = c.dc.State();
    s.clipped = c.pb.targetClipped;
    s.clip = c.pb.targetClip;
    s.region = c.pb.targetRegion;
    c.dc.Target().StateChanged(c.dc, DcChange::Clip);
}

bool Select(EmfRecordContext& c, const ClipRegion& region, uint32_t mode) {
    if (mode < RGN_AND || mode > RGN_COPY) {
        return false;
    }
    CombineDeviceClip(c.dc, &region, static_cast<int>(mode));
    KeepInsideTarget(c);
    return true;
}

} // namespace

bool EmfPlayClipRect(EmfRecordContext& c, uint32_t type) {
    const RECT r = c.r.Rect(8);
    if (type == EMR_EXCLUDECLIPRECT) {
        ExcludeClipRect(c.hdc, r.left, r.top, r.right, r.bottom);
    } else {
        IntersectClipRect(c.hdc, r.left, r.top, r.right, r.bottom);
    }
    return true;
}

bool EmfPlaySelectClipRegion(EmfRecordContext& c, uint32_t) {
    const uint32_t bytes = c.r.Dword(8);
    const uint32_t mode = c.r.Dword(12);
    if (mode == RGN_COPY && bytes < kRgnDataHeader) {
        ResetToTarget(c); // no region: back to the clip the picture started with
        return true;
    }
    DevicePath rects;
    if (!c.r.Has(16, bytes) || !ReadRegion(c, 16, bytes, rects)) {
        return false;
    }
    const RECT surface = ClipSurface(c.dc);
    return Select(c, ClipRegion::FromOutline(rects, true, surface), mode);
}

bool EmfPlaySelectClipPath(EmfRecordContext& c, uint32_t) {
    const uint32_t mode = c.r.Dword(8);
    const DcState& s = c.dc.State();
    if (!EmfSpendWork(c, c.pb.path.shape, true)) {
        c.pb.path = EmfPlayback::Path{};
        return false;
    }
    const ClipRegion region =
        ClipRegion::FromOutline(c.pb.path.shape, s.polyFillMode == WINDING, ClipSurface(c.dc));
    c.pb.path = EmfPlayback::Path{};
    return Select(c, region, mode);
}

// FILLRGN with a brush of the table, PAINTRGN with the selected brush.
bool EmfPlayRegionFill(EmfRecordContext& c, uint32_t type) {
    const bool withBrush = type == EMR_FILLRGN;
    const uint32_t bytes = c.r.Dword(24);
    const size_t at = withBrush ? 32 : 28;
    DevicePath rects;
    if (!c.r.Has(at, bytes) || !ReadRegion(c, at, bytes, rects)) {
        return false;
    }
    HGDIOBJ brush = withBrush ? EmfObjectFor(c, c.r.Dword(28)) : nullptr;
    if (withBrush && (brush == nullptr || GetObjectType(brush) != OBJ_BRUSH)) {
        return true; // no such brush: nothing to paint with
    }
    HGDIOBJ oldBrush = brush != nullptr ? SelectObject(c.hdc, brush) : nullptr;
    HGDIOBJ oldPen = SelectObject(c.hdc, GetStockObject(NULL_PEN));
    const int oldMode = SetPolyFillMode(c.hdc, WINDING);
    c.dc.Target().DrawDevicePath(c.dc, rects, true);
    SetPolyFillMode(c.hdc, oldMode);
    SelectObject(c.hdc, oldPen);
    if (oldBrush != nullptr) {
        SelectObject(c.hdc, oldBrush);
    }
    return true;
}
