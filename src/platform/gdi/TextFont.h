// What a font handle stands for: the LOGFONTW it was made from, resolved once to an installed face
// with the scale, slant, turn and metrics the text calls work with.
#pragma once

#include <cstdint>

#include "platform/gdi/FontFace.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Text.h"

class GdiDc;

struct FontInstance {
    FontFace* face = nullptr; // shared, kept by the face table
    double scale = 0.0;       // logical units per font unit, vertically
    double widthScale = 1.0;  // horizontal stretch of lfWidth
    double shear = 0.0;       // slant given to an upright face asked for in italic
    double escapement = 0.0;  // radians, counter-clockwise
    bool underline = false;
    bool strikeOut = false;
    TEXTMETRICW metrics{};

    // The outline of a character's glyph (or of the missing glyph); null when the face has none.
    const GlyphShape* Shape(char16_t c) const;
    // A glyph's advance in whole logical units, as GDI lays text out.
    int Advance(const GlyphShape* shape) const;
    // Font units (y up) to logical offsets from the pen (x along the baseline, y down), unturned.
    OutlineTransform GlyphTransform(double penX) const;
};

// False when no installed face can serve the record.
bool ResolveFont(const LOGFONTW& font, FontInstance& out);

struct TextFont : GdiFont {
    FontInstance m_Instance;
};

// The resolved font selected into a context (stock fonts are resolved on first use); null when
// it cannot be resolved.
const FontInstance* ContextFont(const GdiDc& dc);
