// The author's two drawing passes and the copies of the page image between a device context and
// the engine's back buffer.
#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"

#include <cmath>
#include <limits>

namespace {

// A box corner as a whole pixel, cut toward zero; what no pixel can be becomes 0.
INT ToPixel(double v) {
    if (!std::isfinite(v))
        return 0;
    const double cut = std::trunc(v);
    if (cut <= double(std::numeric_limits<INT>::min()))
        return std::numeric_limits<INT>::min();
    if (cut >= double(std::numeric_limits<INT>::max()))
        return std::numeric_limits<INT>::max();
    return static_cast<INT>(cut);
}

} // namespace

void CopyDcToBackBuffer(EngineState* owner, HDC hdc, const Point3D box[2]) {
    if (owner == nullptr || owner->m_hMemDC == nullptr || box == nullptr)
        return;
    const INT x0 = ToPixel(box[0].x);
    const INT y0 = ToPixel(box[0].y);
    const int64_t w = int64_t(ToPixel(box[1].x)) - x0;
    const int64_t h = int64_t(ToPixel(box[1].y)) - y0;
    if (w <= 0 || h <= 0 || w > std::numeric_limits<INT>::max() ||
        h > std::numeric_limits<INT>::max())
        return;
    BitBlt(owner->m_hMemDC, 0, 0, INT(w), INT(h), hdc, x0, y0, SRCCOPY);
}

void CopyBackBufferToDc(EngineState* owner, HDC hdc, INT x, INT y) {
    if (owner == nullptr || owner->m_hMemDC == nullptr)
        return;
    BitBlt(hdc, 0, 0, owner->m_ScreenWidth, owner->m_ScreenHeight, owner->m_hMemDC, x, y, SRCCOPY);
}

// Everything goes through the element drawer: its extents pass answers 0 for an element it
// does not show (culled, or with nothing to draw), and hit tests and bands pass such elements
// over.
int CRedUser::DrawElement(CRedElement& element, HDC hdc, int mode) {
    return element.Draw(hdc, mode);
}

int CRedUser::Draw(HDC hdc, BOOL preDraw) {
    if (m_ElementCount <= 0)
        return 1;
    if (preDraw) {
        for (const auto& element : m_ppElements)
            if (element->Selected == 0 && !IsAttachedToSelected(*element))
                DrawElement(*element, hdc, DRAW_MODE_NORMAL);
        return 1;
    }
    EngineState* s = m_pOwner;
    const bool creating = s != nullptr && s->m_CreatingElement;
    const bool selected = s != nullptr && s->m_ElementSelected;
    if (s != nullptr && !s->m_DibIsUpdated && (creating || selected)) {
        const Point3D view[2] = {{0.0, 0.0, 0.0},
                                 {double(s->m_ScreenWidth), double(s->m_ScreenHeight), 0.0}};
        CopyDcToBackBuffer(s, hdc, view);
    }
    const int mode = (m_MouseState == 2 && m_EditPoints) ? DRAW_MODE_GRIPS : DRAW_MODE_NORMAL;
    for (const auto& element : m_ppElements) {
        if (element->Selected == 0 && !IsAttachedToSelected(*element))
            continue;
        if (creating && element->Selected != 0)
            CopyBackBufferToDc(s, hdc, s->m_BackBufferX, s->m_BackBufferY);
        DrawElement(*element, hdc, mode);
    }
    if (selected && m_MouseState == 2 && !m_EditPoints && m_pFrame) {
        UpdateSelectionFrame();
        DrawElement(*m_pFrame, hdc, DRAW_MODE_MARKERS);
    }
    return 1;
}

void CRedUser::DrawGdiOnlyElements(HDC hdc) {
    for (const auto& element : m_ppElements)
        if (element->Selected == 0 && !IsAttachedToSelected(*element) &&
            IsDrawnOnlyWithGdi(*element))
            DrawElement(*element, hdc, DRAW_MODE_NORMAL);
}

void CRedUser::EraseSelectionFrame(HDC hdc) {
    if (m_pOwner != nullptr)
        CopyBackBufferToDc(m_pOwner, hdc, m_pOwner->m_BackBufferX, m_pOwner->m_BackBufferY);
}
