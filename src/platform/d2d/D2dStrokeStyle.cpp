/*
 * Checks and stores the settings of a stroke style. Create turns the dash style into one list of
 * lengths, either copied from the caller or taken from a table, so that drawing reads Pattern()
 * without asking which kind it is. The public dash getters, by contrast, report custom dashes
 * only.
 */
#include "platform/d2d/D2dStrokeStyle.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Create picks an entry by using the dash style as the index, so the table must stay in the order
// of the enumeration's values.
struct BuiltinDashes {
    D2D1_DASH_STYLE style;
    std::vector<double> pattern;
};

// Direct2D's patterns, in units of the stroke width; a dot is a dash of length 0 that only its
// caps make visible.
const BuiltinDashes kBuiltinDashes[] = {
    {D2D1_DASH_STYLE_SOLID, {}},
    {D2D1_DASH_STYLE_DASH, {2, 2}},
    {D2D1_DASH_STYLE_DOT, {0, 2}},
    {D2D1_DASH_STYLE_DASH_DOT, {2, 2, 0, 2}},
    {D2D1_DASH_STYLE_DASH_DOT_DOT, {2, 2, 0, 2, 0, 2}},
};

bool ValidCap(D2D1_CAP_STYLE cap) {
    return cap <= D2D1_CAP_STYLE_TRIANGLE;
}

// The miter limit and dash offset only have to be finite: Create raises a low limit to 1, and a
// negative offset is accepted.
bool ValidProperties(const D2D1_STROKE_STYLE_PROPERTIES& p) {
    return ValidCap(p.startCap) && ValidCap(p.endCap) && ValidCap(p.dashCap) &&
           p.lineJoin <= D2D1_LINE_JOIN_MITER_OR_BEVEL && p.dashStyle <= D2D1_DASH_STYLE_CUSTOM &&
           std::isfinite(p.miterLimit) && std::isfinite(p.dashOffset);
}

} // namespace

D2dStrokeStyle* D2dStrokeStyle::Create(const D2D1_STROKE_STYLE_PROPERTIES& properties,
                                       const FLOAT* dashes, UINT32 dashesCount) {
    if (!ValidProperties(properties)) {
        return nullptr;
    }
    const bool custom = properties.dashStyle == D2D1_DASH_STYLE_CUSTOM;
    // Dashes must be given exactly when the style is custom; an array or a count passed with a
    // built-in style is refused.
    if (custom ? (dashes == nullptr || dashesCount == 0)
               : (dashes != nullptr || dashesCount != 0)) {
        return nullptr;
    }
    std::vector<double> pattern;
    if (custom) {
        for (UINT32 i = 0; i < dashesCount; ++i) {
            // Zero is allowed, as a dot is a dash of length 0.
            if (!std::isfinite(dashes[i]) || dashes[i] < 0.0f) {
                return nullptr;
            }
            pattern.push_back(dashes[i]);
        }
    } else {
        pattern = kBuiltinDashes[properties.dashStyle].pattern;
    }
    auto* style = new (std::nothrow) D2dStrokeStyle();
    if (style == nullptr) {
        return nullptr;
    }
    style->m_Properties = properties;
    // Direct2D treats a miter limit below 1 as 1.
    style->m_Properties.miterLimit = std::max(properties.miterLimit, 1.0f);
    style->m_Pattern = std::move(pattern);
    return style;
}

HRESULT D2dStrokeStyle::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject, {&IID_ID2D1Resource, &IID_ID2D1StrokeStyle});
}

UINT32 D2dStrokeStyle::GetDashesCount() const {
    // A built-in style answers 0 even though m_Pattern holds its lengths.
    return m_Properties.dashStyle == D2D1_DASH_STYLE_CUSTOM ? UINT32(m_Pattern.size()) : 0;
}

void D2dStrokeStyle::GetDashes(FLOAT* dashes, UINT32 dashesCount) const {
    if (dashes == nullptr) {
        return;
    }
    const UINT32 own = GetDashesCount();
    for (UINT32 i = 0; i < dashesCount; ++i) {
        // Entries past the style's own count are set to 0, so the caller's whole array is written:
        // asking for 4 of the custom dashes {3, 1} gives 3, 1, 0, 0.
        dashes[i] = i < own ? FLOAT(m_Pattern[i]) : 0.0f;
    }
}
