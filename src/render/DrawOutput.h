// What one draw of an element works with: the draw modes and fill modes, the values the drawer
// prepares once per call for every type's branch, the one rule that sends each figure to the
// host vector block, to Direct2D or to GDI, and the conversions every output shares.
#pragma once

#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <cstdint>

class CRedElement;
class ElementPage;
struct EngineState;

enum DrawMode : int {
    DRAW_MODE_EXTENTS = 0, // extents and label positions only; hdc may be null
    DRAW_MODE_NORMAL = 1,
    DRAW_MODE_RUBBER = 2,  // the selection frame as a dotted XOR rectangle
    DRAW_MODE_MARKERS = 3, // the selection frame with its corner badges
    DRAW_MODE_GRIPS = 4,   // normal drawing plus grips on the vertices
};

enum FillMode : int {
    FILL_OPEN = 0,
    FILL_CLOSED = 1,
    FILL_SOLID = 2, // filled with the line colour
    FILL_COLOR = 3, // filled with the fill colour, outlined with the line colour
    FILL_HATCH = 4,
    FILL_COLOR_ONLY = 5,
    FILL_NONE = 6,
};

// Prepared by the drawer for the branch of the element's type; lives for one call.
struct ElementDrawState {
    COLORREF Color = 0;       // drawing colour
    COLORREF BackColor = 0;   // the page's background colour of this repaint
    double DeviceWidth = 1.0; // line width in device units, never 0 or less
    int Rotated = 0;          // the view or the element is turned
    LOGFONTW Font = {};       // the element's font, for branches to resize
    Point3D Box[2] = {};      // the element's box, stored coordinates
};

// The drawing state of one draw of the element on the page: the drawing colour (a freehand
// path takes the page background, monochrome mode its colour), the device line width (1.0 for
// a width of 0 or one that maps to nothing), the rotated flag, and copies of font and box.
ElementDrawState PrepareDrawState(const CRedElement& element, ElementPage& page,
                                  const EngineState& engine);

enum class DrawTarget {
    Host,     // the element is being exported into the host vector block
    Direct2D, // the engine's current render target
    Gdi,      // the device context given
};

// The output rule: the host block while exporting, else Direct2D when a render target is
// current and the element is not selected, else GDI.
DrawTarget ChooseDrawTarget(const CRedElement& element);

// The kinds a render target cannot show: note icons (notes and text notes) and metafile
// pictures (plain, symbols and stamps) are drawn with GDI only. While a Direct2D pass runs,
// their branches draw nothing for an unselected element, so the pre-draw pass shows them with
// GDI right after the pass has ended. Bitmap pictures are not among them: they are drawn with
// GDI inside the pass.
bool IsDrawnOnlyWithGdi(const CRedElement& element);

// The page an element is drawn on (its author's page), or null.
ElementPage* DrawingPage(const CRedElement& element);

// A coordinate or width as a whole number, cut toward zero; what no whole number can hold
// becomes the nearest limit (and a value that is not a number 0). Inline: every glyph and
// figure point passes through it.
inline int32_t CutToWhole(double value) {
    // Held to the limits first (a value between a limit and the next whole number cuts to the
    // limit anyway), then cut: no branch a compiler cannot turn into min, max and a select.
    const double held = value < -2147483648.0  ? -2147483648.0
                        : value > 2147483647.0 ? 2147483647.0
                        : value == value       ? value
                                               : 0.0;
    return static_cast<int32_t>(held);
}

inline BYTE RedOf(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
inline BYTE GreenOf(COLORREF c) {
    return static_cast<BYTE>((c & 0xFFFF) >> 8);
}
inline BYTE BlueOf(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// The Direct2D alpha of an element's lines and outlines: its stored line opacity when it has
// opacities, 0.7 for a highlighter, else opaque.
float LineAlpha(const CRedElement& element);

// Whether the element's points, with the closing point of its path and of each cut-out ring,
// fit the engine's scratch arrays. The drawer does not draw an element whose lists do not: it
// would have to cut them short or write past the arrays.
bool FitsScratch(const CRedElement& element);
