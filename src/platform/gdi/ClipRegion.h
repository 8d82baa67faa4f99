// A clip region in device pixels: horizontal bands, each a sorted list of disjoint spans. Made
// from rectangles or from an outline filled by a rule, and combined by the five region
// operations; a context keeps one when its clip is not a plain rectangle.
#pragma once

#include <vector>

#include "platform/gdi/GdiTypes.h"

struct DevicePath;
class GdiDc;

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

class ClipRegion {
public:
    struct Band {
        int y0 = 0;
        int y1 = 0;          // exclusive
        std::vector<int> xs; // x0, x1 pairs, x1 exclusive, ascending
    };

    ClipRegion() = default;
    static ClipRegion FromRect(const RECT& r);
    // The pixels whose centres the outline covers (closing every figure), inside `limit`.
    static ClipRegion FromOutline(const DevicePath& path, bool winding, const RECT& limit);

    // This region combined with another by RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY.
    ClipRegion Combine(const ClipRegion& other, int mode) const;

    bool Empty() const { return m_Bands.empty(); }
    bool IsRect() const { return m_Bands.size() == 1 && m_Bands[0].xs.size() == 2; }
    RECT Bounds() const;
    bool Contains(int x, int y) const;
    // The spans of row y, or null when the row has none.
    const std::vector<int>* Row(int y) const;
    const std::vector<Band>& Bands() const { return m_Bands; }

private:
    void Append(int y0, int y1, std::vector<int> xs);

    std::vector<Band> m_Bands;
};

// The device box drawing can reach without a clip: the selected bitmap, or the screen.
RECT ClipSurface(const GdiDc& dc);
// The context's clip as a region: the whole surface when it has none.
ClipRegion CurrentClip(const GdiDc& dc);
// Combines a region in device pixels with the context's clip; a null region with RGN_COPY
// removes the clip. Returns NULLREGION, SIMPLEREGION or COMPLEXREGION, ERROR for a bad mode.
int CombineDeviceClip(GdiDc& dc, const ClipRegion* region, int mode);
