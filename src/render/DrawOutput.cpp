/*
 * Settles how one element is drawn: which output receives it, and with what colour, device width,
 * font and box. PrepareDrawState gathers those values from the element, its page and the engine,
 * while the other functions answer single questions from the element's fields. Nothing here draws
 * or changes the element.
 */
#include "render/DrawOutput.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "shared/EngineState.h"

namespace {

constexpr int kAnySubType = -1;

// One row of the table that IsDrawnOnlyWithGdi searches; a row matches on the type together with
// its subtype or the wildcard.
struct GdiOnlyKind {
    int type;
    int subType; // kAnySubType: every subtype of the type
};

constexpr GdiOnlyKind kGdiOnlyKinds[] = {
    // clang-format off
    {ELEMENT_NOTE, kAnySubType},
    {ELEMENT_TEXT, TEXT_NOTE},
    {ELEMENT_PICTURE, PICTURE_METAFILE},
    {ELEMENT_PICTURE, PICTURE_SYMBOL},
    {ELEMENT_PICTURE, PICTURE_STAMP},
    // clang-format on
};

// The freehand test comes first, so monochrome mode does not affect such a path.
COLORREF DrawingColor(const CRedElement& e, const EngineState& engine, COLORREF back) {
    if (e.Type == ELEMENT_FREEHAND)
        return back;
    return engine.m_Monochrome ? engine.m_MonoColor : e.Color;
}

double DeviceLineWidth(const CRedElement& e, ElementPage& page) {
    if (e.Width == 0.0)
        return 1.0;
    const double w = page.LengthToDevice(e.Width);
    // The comparison is also false for NaN, so that width becomes 1.0 too.
    return w > 0.0 ? w : 1.0;
}

} // namespace

ElementDrawState PrepareDrawState(const CRedElement& element, ElementPage& page,
                                  const EngineState& engine) {
    ElementDrawState state;
    state.BackColor = page.GetBackColor();
    state.Color = DrawingColor(element, engine, state.BackColor);
    state.Rotated = (page.IsRotated() != 0 || element.Rotation != 0) ? 1 : 0;
    state.Box[0] = element.Box[0];
    state.Box[1] = element.Box[1];
    state.DeviceWidth = DeviceLineWidth(element, page);
    state.Font = element.Font;
    return state;
}

DrawTarget ChooseDrawTarget(const CRedElement& element) {
    if (element.Work().ExportMode != 0)
        return DrawTarget::Host;
    // Owner is tested before it is followed, so an element without one falls through to GDI.
    if (element.Owner != nullptr && element.Owner->m_pRenderTarget != nullptr &&
        element.Selected == 0)
        return DrawTarget::Direct2D;
    return DrawTarget::Gdi;
}

bool IsDrawnOnlyWithGdi(const CRedElement& element) {
    for (const GdiOnlyKind& kind : kGdiOnlyKinds)
        if (kind.type == element.Type &&
            (kind.subType == kAnySubType || kind.subType == element.SubType))
            return true;
    return false;
}

ElementPage* DrawingPage(const CRedElement& element) {
    return element.Page;
}

float LineAlpha(const CRedElement& element) {
    // The opacity flag takes precedence: a highlighter with a stored opacity uses that, not 0.7.
    if ((element.Flags & ELEMENT_FLAG_OPACITY) != 0)
        return static_cast<float>(element.LineOpacity);
    if (element.Marker != 0)
        return 0.7f;
    return 1.0f;
}
