/*
 * Keeps a brush's colour and opacity exactly as they were given and cuts them to range only when
 * they are read for painting. The getters therefore return out-of-range values unchanged.
 */
#include "platform/d2d/D2dSolidColorBrush.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Out-of-range and non-finite components are taken as the nearest end of 0 to 1.
double Unit(FLOAT v) {
    // NaN fails the comparison with 0 and becomes 0; positive infinity becomes 1.
    return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : (v > 0 ? 1.0 : 0.0);
}

BYTE Channel(FLOAT v) {
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128.
    return BYTE(std::lround(Unit(v) * 255.0));
}

} // namespace

D2dSolidColorBrush* D2dSolidColorBrush::Create(const D2D1_COLOR_F& color, FLOAT opacity) {
    auto* brush = new (std::nothrow) D2dSolidColorBrush();
    if (brush != nullptr) {
        brush->m_Color = color;
        brush->m_Opacity = opacity;
    }
    return brush;
}

HRESULT D2dSolidColorBrush::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject,
                  {&IID_ID2D1Resource, &IID_ID2D1Brush, &IID_ID2D1SolidColorBrush});
}

void D2dSolidColorBrush::SetColor(const D2D1_COLOR_F* color) {
    if (color != nullptr) {
        m_Color = *color;
    }
}

COLORREF PixelColorOf(const D2D1_COLOR_F& color) {
    return RGB(Channel(color.r), Channel(color.g), Channel(color.b));
}

COLORREF D2dSolidColorBrush::PixelColor() const {
    return PixelColorOf(m_Color);
}

double D2dSolidColorBrush::EffectiveOpacity() const {
    // Each factor is cut before multiplying, so alpha 2 with opacity 0.5 gives 0.5, not 1.
    return Unit(m_Color.a) * Unit(m_Opacity);
}
