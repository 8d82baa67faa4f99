// Clipping: the clip box (and, when the clip is not one rectangle, its region) lives in device
// pixels in the context's state, so that SaveDC and RestoreDC keep it, and every figure,
// transfer and pixel stays inside it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/DevicePath.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"

namespace {

LONG Clamp(double v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<LONG>(std::clamp(v, -1073741824.0, 1073741824.0));
}

// The device box a logical rectangle covers (its bounding box when the transform turns it).
RECT DeviceRect(const DcState& s, const RECT& r) {
    const DevicePoint corners[4] = {ToDevice(s, r.left, r.top), ToDevice(s, r.right, r.top),
                                    ToDevice(s, r.right, r.bottom), ToDevice(s, r.left, r.bottom)};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const DevicePoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return RECT{Clamp(std::floor(x0 + 0.5)), Clamp(std::floor(y0 + 0.5)),
                Clamp(std::floor(x1 + 0.5)), Clamp(std::floor(y1 + 0.5))};
}

// The device box drawing can reach without a clip: the bitmap, or the screen.
RECT Surface(const GdiDc& dc) {
    if (const GdiBitmap* bitmap = dc.SelectedBitmap()) {
        return RECT{0, 0, bitmap->Width(), bitmap->Height()};
    }
    return RECT{0, 0, GdiDc::ScreenWidth(), GdiDc::ScreenHeight()};
}

int Kind(const RECT& r) {
    return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

// Puts a region into the state as the clip: its box, and the region itself unless it is one.
int SetClip(GdiDc& dc, const ClipRegion& region) {
    DcState& s = dc.State();
    s.clipped = true;
    s.clip = region.Bounds();
    s.region = region.IsRect() || region.Empty() ? nullptr : std::make_shared<ClipRegion>(region);
    dc.Target().StateChanged(dc, DcChange::Clip);
    return region.Empty() ? NULLREGION : (s.region ? COMPLEXREGION : SIMPLEREGION);
}

// The device pixels a logical rectangle covers, turned with the transform.
ClipRegion LogicalRectRegion(const GdiDc& dc, const RECT& r) {
    const DcState& s = dc.State();
    DevicePath path;
    AddRectanglePath(path, s, r.left, r.top, r.right, r.bottom);
    return ClipRegion::FromOutline(path, true, Surface(dc));
}

} // namespace

RECT ClipSurface(const GdiDc& dc) {
    return Surface(dc);
}

ClipRegion CurrentClip(const GdiDc& dc) {
    const DcState& s = dc.State();
    if (s.region) {
        return *s.region;
    }
    return ClipRegion::FromRect(s.clipped ? s.clip : Surface(dc));
}

int CombineDeviceClip(GdiDc& dc, const ClipRegion* region, int mode) {
    if (mode < RGN_AND || mode > RGN_COPY) {
        return ERROR;
    }
    if (region == nullptr) {
        if (mode != RGN_COPY) {
            return ERROR;
        }
        dc.State().clipped = false;
        dc.State().region = nullptr;
        dc.Target().StateChanged(dc, DcChange::Clip);
        return SIMPLEREGION;
    }
    return SetClip(dc, CurrentClip(dc).Combine(*region, mode));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return ERROR;
    }
    const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
                 std::max(top, bottom)};
    const ClipRegion cut = LogicalRectRegion(*dc, r);
    return SetClip(*dc, CurrentClip(*dc).Combine(cut, RGN_DIFF));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return ERROR;
    }
    DcState& s = dc->State();
    const RECT box = DeviceRect(s, RECT{std::min(left, right), std::min(top, bottom),
                                        std::max(left, right), std::max(top, bottom)});
    if (s.region) {
        return SetClip(*dc, s.region->Combine(ClipRegion::FromRect(box), RGN_AND));
    }
    const RECT current = s.clipped ? s.clip : Surface(*dc);
    s.clip = RECT{std::max(current.left, box.left), std::max(current.top, box.top),
                  std::min(current.right, box.right), std::min(current.bottom, box.bottom)};
    if (s.clip.right < s.clip.left) {
        s.clip.right = s.clip.left;
    }
    if (s.clip.bottom < s.clip.top) {
        s.clip.bottom = s.clip.top;
    }
    s.clipped = true;
    dc->Target().StateChanged(*dc, DcChange::Clip);
    return Kind(s.clip);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || hrgn != nullptr) {
        return ERROR;
    }
    return CombineDeviceClip(*dc, nullptr, RGN_COPY);
}

int GetClipBox(HDC hdc, LPRECT lprect) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || lprect == nullptr) {
        return ERROR;
    }
    const DcState& s = dc->State();
    const RECT device = s.clipped ? s.clip : Surface(*dc);
    if (s.region && s.region->Empty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Back to logical units through the inverse of the transform.
    const XFORM& w = s.world;
    const double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
    auto logical = [&](double dx, double dy) {
        const double x = dx - s.viewportOrg.x + s.windowOrg.x - w.eDx;
        const double y = dy - s.viewportOrg.y + s.windowOrg.y - w.eDy;
        return DevicePoint{(x * w.eM22 - y * w.eM21) / det, (y * w.eM11 - x * w.eM12) / det};
    };
    const DevicePoint a = logical(device.left, device.top);
    const DevicePoint b = logical(device.right, device.bottom);
    *lprect = RECT{Clamp(std::min(a.x, b.x)), Clamp(std::min(a.y, b.y)), Clamp(std::max(a.x, b.x)),
                   Clamp(std::max(a.y, b.y))};
    return s.region ? COMPLEXREGION : Kind(device);
}
