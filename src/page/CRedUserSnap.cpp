// The snap marker the host asks for at a snapped point: a small figure drawn over the view, with
// the pixels it covers kept in the author's 16 by 16 bitmap so that removing it restores them.
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "render/CRedDib.h"

#include <cstdint>

namespace {

// The saved square starts this far left of and above the marker point.
constexpr INT kSaveOffset = 6;
constexpr INT kSaveSize = 16;
// Half the side of the figure's box.
constexpr INT kHalf = 5;

// Where a corner of a figure lies on each axis of the figure's box.
enum Edge : uint8_t { kLow, kHigh, kMiddle };

struct Corner {
    Edge x;
    Edge y;
};

struct Stroke {
    const Corner* corners;
    int count;
};

// One figure: a few strokes, each a line through its corners in order; or the circle.
struct Figure {
    SHORT kind;
    Stroke strokes[2];
    bool circle;
};

constexpr Corner kBowTie[] = {
    {kLow, kLow}, {kHigh, kHigh}, {kLow, kHigh}, {kHigh, kLow}, {kLow, kLow}};
constexpr Corner kSquare[] = {
    {kLow, kLow}, {kHigh, kLow}, {kHigh, kHigh}, {kLow, kHigh}, {kLow, kLow}};
constexpr Corner kTriangle[] = {{kMiddle, kLow}, {kHigh, kHigh}, {kLow, kHigh}, {kMiddle, kLow}};
constexpr Corner kCrossDown[] = {{kLow, kLow}, {kHigh, kHigh}};
constexpr Corner kCrossUp[] = {{kHigh, kLow}, {kLow, kHigh}};

constexpr Figure kFigures[] = {
    {1, {{kBowTie, 5}, {nullptr, 0}}, false}, {256, {{kBowTie, 5}, {nullptr, 0}}, false},
    {2, {{kSquare, 5}, {nullptr, 0}}, false}, {4, {{kTriangle, 4}, {nullptr, 0}}, false},
    {8, {{nullptr, 0}, {nullptr, 0}}, true},  {16, {{kCrossDown, 2}, {kCrossUp, 2}}, false},
};

const Figure* FindFigure(SHORT kind) {
    for (const Figure& figure : kFigures)
        if (figure.kind == kind)
            return &figure;
    return nullptr;
}

INT At(Edge edge, INT low, INT high) {
    switch (edge) {
    case kLow:
        return low;
    case kHigh:
        return high;
    case kMiddle:
        break;
    }
    return low + (high - low) / 2;
}

void DrawFigure(HDC hdc, const Figure& figure, INT x, INT y) {
    const INT x1 = x - kHalf, y1 = y - kHalf, x2 = x + kHalf, y2 = y + kHalf;
    if (figure.circle) {
        GdiSelectGuard brush(hdc, GetStockObject(HOLLOW_BRUSH));
        Ellipse(hdc, x1, y1, x1 + 2 * kHalf, y1 + 2 * kHalf);
        return;
    }
    for (const Stroke& stroke : figure.strokes) {
        for (int i = 0; i < stroke.count; ++i) {
            const INT px = At(stroke.corners[i].x, x1, x2);
            const INT py = At(stroke.corners[i].y, y1, y2);
            if (i == 0)
                MoveToEx(hdc, px, py, nullptr);
            else
                LineTo(hdc, px, py);
        }
    }
}

// Marker points far outside any view would overflow the saved square's corner.
bool IsDrawablePoint(INT x, INT y) {
    constexpr INT kLimit = 1 << 28;
    return x > -kLimit && x < kLimit && y > -kLimit && y < kLimit;
}

} // namespace

void CRedUser::DrawSnapMarker(HDC hdc, BOOL show, SHORT kind, COLORREF color, INT x, INT y) {
    const HDC saved = m_pSnapDib != nullptr ? m_pSnapDib->m_hMemDC : nullptr;
    if (!show) {
        if (m_SnapShown && saved != nullptr)
            BitBlt(hdc, m_SnapX - kSaveOffset, m_SnapY - kSaveOffset, kSaveSize, kSaveSize, saved,
                   0, 0, SRCCOPY);
        m_SnapShown = 0;
        return;
    }
    if (!IsDrawablePoint(x, y))
        return;
    GdiObjectOwner<HPEN> pen(CreatePen(PS_SOLID, 2, color));
    GdiSelectGuard penGuard(hdc, pen.Get());
    m_SnapX = x;
    m_SnapY = y;
    if (saved != nullptr)
        BitBlt(saved, 0, 0, kSaveSize, kSaveSize, hdc, x - kSaveOffset, y - kSaveOffset, SRCCOPY);
    if (const Figure* figure = FindFigure(kind))
        DrawFigure(hdc, *figure, x, y);
    m_SnapShown = 1;
}
