// The objects behind drawing handles: a common base that the handle table owns, and the plain
// records of pens, brushes, palettes and fonts. Bitmaps and device contexts have their own files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiTypes.h"

enum class GdiKind : uint8_t {
    Dc = 1,
    Bitmap,
    Pen,
    Brush,
    Font,
    Palette,
    Region,
    EnhMetaFile,
};

class GdiObject {
public:
    explicit GdiObject(GdiKind kind) : m_Kind(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    GdiKind Kind() const { return m_Kind; }

    // Stock objects are never freed. An object still referenced by a device context (selected,
    // or kept by a saved state) is freed when the last reference goes.
    bool m_Stock = false;
    int m_References = 0;
    bool m_DeletePending = false;

private:
    GdiKind m_Kind;
};

struct GdiPen : GdiObject {
    static constexpr GdiKind kKind = GdiKind::Pen;
    GdiPen() : GdiObject(kKind) {}

    DWORD m_Style = PS_SOLID; // full style word: type, end cap, join and dash style
    DWORD m_Width = 1;        // in logical units; 0 and 1 draw one pixel wide
    COLORREF m_Color = 0;
    bool m_Extended = false;      // made by ExtCreatePen: GetObjectW answers EXTLOGPEN
    UINT m_BrushStyle = BS_SOLID; // of the LOGBRUSH an extended pen was made from
    ULONG_PTR m_Hatch = 0;
    bool m_DcPen = false; // the stock DC_PEN: its colour is the context's pen colour

    DWORD DashStyle() const { return m_Style & PS_STYLE_MASK; }
    bool IsNull() const { return DashStyle() == PS_NULL; }
};

struct GdiBrush : GdiObject {
    static constexpr GdiKind kKind = GdiKind::Brush;
    GdiBrush() : GdiObject(kKind) {}

    UINT m_Style = BS_SOLID;
    COLORREF m_Color = 0;
    ULONG_PTR m_Hatch = 0;
    bool m_DcBrush = false; // the stock DC_BRUSH: its colour is the context's brush colour
    // Pattern brushes: 8 rows of 8 bits, bit 7 for x % 8 == 0. Set bits take m_Color and clear
    // bits m_Back; a monochrome pattern takes the context's background and text colours instead.
    bool m_HasPattern = false;
    bool m_MonoPattern = false;
    COLORREF m_Back = 0;
    std::array<uint8_t, 8> m_Pattern{};

    bool IsNull() const { return m_Style == BS_NULL; }
};

struct GdiPalette : GdiObject {
    static constexpr GdiKind kKind = GdiKind::Palette;
    GdiPalette() : GdiObject(kKind) {}

    std::vector<PALETTEENTRY> m_Entries;
};

// A font handle's record. The text services keep what they derive from it (faces, metrics) in
// a class of their own that derives from this one.
struct GdiFont : GdiObject {
    static constexpr GdiKind kKind = GdiKind::Font;
    GdiFont() : GdiObject(kKind) {}

    LOGFONTW m_LogFont{};
};
