// A brush of one colour with an opacity; what it paints is colour x opacity over what lies below.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"

// A colour's red, green and blue as pixels take them (components cut to 0 to 1).
COLORREF PixelColorOf(const D2D1_COLOR_F& color);

class D2dSolidColorBrush final : public D2dObject<ID2D1SolidColorBrush> {
public:
    static D2dSolidColorBrush* Create(const D2D1_COLOR_F& color, FLOAT opacity);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    void SetOpacity(FLOAT opacity) override { m_Opacity = opacity; }
    FLOAT GetOpacity() const override { return m_Opacity; }
    void SetColor(const D2D1_COLOR_F* color) override;
    D2D1_COLOR_F GetColor() const override { return m_Color; }

    // The colour as the pixels take it, and the share it covers them with (0 to 1).
    COLORREF PixelColor() const;
    double EffectiveOpacity() const;

private:
    D2dSolidColorBrush() = default;

    D2D1_COLOR_F m_Color{0, 0, 0, 1};
    FLOAT m_Opacity = 1.0f;
};
