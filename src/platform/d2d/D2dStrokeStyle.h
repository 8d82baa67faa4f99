// A stroke style: caps, join, miter limit and dashes of the outlines drawn with it.
#pragma once

#include <vector>

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"

class D2dStrokeStyle final : public D2dObject<ID2D1StrokeStyle> {
public:
    // Null for properties out of range (unknown enumerations, negative or non-finite values,
    // custom dashes missing or given to a built-in style).
    static D2dStrokeStyle* Create(const D2D1_STROKE_STYLE_PROPERTIES& properties,
                                  const FLOAT* dashes, UINT32 dashesCount);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;

    D2D1_CAP_STYLE GetStartCap() const override { return m_Properties.startCap; }
    D2D1_CAP_STYLE GetEndCap() const override { return m_Properties.endCap; }
    D2D1_CAP_STYLE GetDashCap() const override { return m_Properties.dashCap; }
    FLOAT GetMiterLimit() const override { return m_Properties.miterLimit; }
    D2D1_LINE_JOIN GetLineJoin() const override { return m_Properties.lineJoin; }
    FLOAT GetDashOffset() const override { return m_Properties.dashOffset; }
    D2D1_DASH_STYLE GetDashStyle() const override { return m_Properties.dashStyle; }
    UINT32 GetDashesCount() const override;
    void GetDashes(FLOAT* dashes, UINT32 dashesCount) const override;

    const D2D1_STROKE_STYLE_PROPERTIES& Properties() const { return m_Properties; }
    // Dash and gap lengths in units of the stroke width; empty for a solid line.
    const std::vector<double>& Pattern() const { return m_Pattern; }

private:
    D2dStrokeStyle() = default;

    D2D1_STROKE_STYLE_PROPERTIES m_Properties{};
    std::vector<double> m_Pattern;
};
