// A device context: its drawing state, its saved states and its target. The context owns its
// target; the objects it has selected are referenced by handle value and kept alive by their
// reference count until deselected.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/DcTarget.h"
#include "platform/gdi/GdiObject.h"

class ClipRegion;

struct DcState {
    uint32_t pen = 0;
    uint32_t brush = 0;
    uint32_t font = 0;
    uint32_t palette = 0;
    uint32_t bitmap = 0;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    int polyFillMode = ALTERNATE;
    int graphicsMode = GM_COMPATIBLE;
    XFORM world{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT position{0, 0};
    UINT textAlign = 0;   // kept for the text services
    bool clipped = false; // drawing stays inside `clip`, in device pixels (right, bottom out)
    RECT clip{0, 0, 0, 0};
    // A clip that is not one rectangle: drawing stays inside these pixels too (`clip` is
    // their bounds). Shared by the saved states, never changed in place.
    std::shared_ptr<const ClipRegion> region;
    POINT brushOrg{0, 0}; // device pixels
};

enum class DcType {
    Screen,   // GetDC(NULL): a 32-bit context of the screen's size whose drawing goes nowhere
    Memory,   // CreateCompatibleDC: draws into the selected bitmap
    Metafile, // a recorder target
};

class GdiDc : public GdiObject {
public:
    static constexpr GdiKind kKind = GdiKind::Dc;

    GdiDc(DcType type, std::unique_ptr<DcTarget> target);
    ~GdiDc() override;

    DcType Type() const { return m_Type; }
    DcTarget& Target() { return *m_Target; }
    DcState& State() { return m_State; }
    const DcState& State() const { return m_State; }
    std::vector<DcState>& Saved() { return m_Saved; }

    // The selected bitmap's pixels (none for the screen and recorder contexts).
    class GdiBitmap* SelectedBitmap() const;

    // The screen's size and depth, which every context reports as its device's.
    static int ScreenWidth();
    static int ScreenHeight();
    static constexpr int kScreenBitCount = 32;

private:
    DcType m_Type;
    DcState m_State;
    std::vector<DcState> m_Saved;
    std::unique_ptr<DcTarget> m_Target;
};

// Creates a context with its default objects selected (for recorders made by other services);
// returns its handle value, 0 on failure.
uint32_t CreateGdiDc(DcType type, std::unique_ptr<DcTarget> target);
// The context behind a handle, or null.
GdiDc* FindGdiDc(HDC hdc);

// A selection, or a saved state, holds a reference; the last release frees an object whose
// deletion was asked for meanwhile.
void RetainGdiObject(uint32_t value);
void ReleaseGdiObject(uint32_t value);

// Logical to device coordinates: the world transform, then window and viewport origins.
struct DevicePoint {
    double x = 0.0;
    double y = 0.0;
};
// Inline: the rasterisers call these once per point.
inline DevicePoint ToDevice(const DcState& s, double x, double y) {
    const XFORM& w = s.world;
    const double wx = x * w.eM11 + y * w.eM21 + w.eDx;
    const double wy = x * w.eM12 + y * w.eM22 + w.eDy;
    return {wx - s.windowOrg.x + s.viewportOrg.x, wy - s.windowOrg.y + s.viewportOrg.y};
}
// How much the transform scales lengths (geometric pen widths).
double DeviceScale(const DcState& state);
inline bool IsIdentityTransform(const DcState& s) {
    const XFORM& w = s.world;
    return w.eM11 == 1.0f && w.eM12 == 0.0f && w.eM21 == 0.0f && w.eM22 == 1.0f && w.eDx == 0.0f &&
           w.eDy == 0.0f;
}
// Narrows a device box (right and bottom out) to the context's clip box.
inline void ClipToState(const DcState& s, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    if (s.clipped) {
        x0 = x0 > s.clip.left ? x0 : s.clip.left;
        y0 = y0 > s.clip.top ? y0 : s.clip.top;
        x1 = x1 < s.clip.right ? x1 : s.clip.right;
        y1 = y1 < s.clip.bottom ? y1 : s.clip.bottom;
    }
}
