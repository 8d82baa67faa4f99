// Selecting, deleting and describing objects; pens, brushes and palettes.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/GdiStock.h"

namespace {

template <class T> int CopyOut(const T& record, int c, LPVOID pv) {
    if (pv == nullptr) {
        return static_cast<int>(sizeof(T));
    }
    if (c < static_cast<int>(sizeof(T))) {
        return 0;
    }
    std::memcpy(pv, &record, sizeof(T));
    return static_cast<int>(sizeof(T));
}

int GetBitmapObject(const GdiBitmap& bitmap, int c, LPVOID pv) {
    if (bitmap.IsDibSection() && (pv == nullptr || c >= static_cast<int>(sizeof(DIBSECTION)))) {
        return CopyOut(bitmap.DibSectionRecord(), c, pv);
    }
    return CopyOut(bitmap.BitmapRecord(), c, pv);
}

int GetPenObject(const GdiPen& pen, int c, LPVOID pv) {
    if (pen.m_Extended) {
        EXTLOGPEN ext{};
        ext.elpPenStyle = pen.m_Style;
        ext.elpWidth = pen.m_Width;
        ext.elpBrushStyle = pen.m_BrushStyle;
        ext.elpColor = pen.m_Color;
        ext.elpHatch = pen.m_Hatch;
        ext.elpNumEntries = 0;
        return CopyOut(ext, c, pv);
    }
    LOGPEN log{};
    log.lopnStyle = pen.m_Style;
    log.lopnWidth = POINT{static_cast<LONG>(pen.m_Width), 0};
    log.lopnColor = pen.m_Color;
    return CopyOut(log, c, pv);
}

// Swaps a new object into one of a context's slots, keeping the reference counts.
HGDIOBJ Swap(uint32_t& slot, uint32_t value) {
    const uint32_t old = slot;
    RetainGdiObject(value);
    slot = value;
    ReleaseGdiObject(old);
    return GdiHandle<HGDIOBJ>(old);
}

HGDIOBJ SelectBitmap(GdiDc& dc, uint32_t dcValue, GdiBitmap& bitmap, uint32_t value) {
    if (dc.Type() != DcType::Memory) {
        return nullptr;
    }
    if (!bitmap.m_Stock && bitmap.m_SelectedInto != 0 && bitmap.m_SelectedInto != dcValue) {
        return nullptr; // a bitmap is selected into one context at a time
    }
    if (!bitmap.m_Stock) {
        bitmap.m_SelectedInto = dcValue;
    }
    return Swap(dc.State().bitmap, value);
}

template <class T> HGDIOBJ AddObject(std::unique_ptr<T> object) {
    return GdiHandle<HGDIOBJ>(GdiHandleTable::Get().Add(std::move(object)));
}

bool ValidPenType(DWORD style) {
    const DWORD type = style & PS_TYPE_MASK;
    const DWORD cap = style & PS_ENDCAP_MASK;
    const DWORD join = style & PS_JOIN_MASK;
    const DWORD dash = style & PS_STYLE_MASK;
    if (type != PS_COSMETIC && type != PS_GEOMETRIC) {
        return false;
    }
    if (cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER) {
        return false;
    }
    if (dash == PS_USERSTYLE || dash > PS_ALTERNATE) {
        return false;
    }
    return (style & ~(PS_TYPE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_STYLE_MASK)) == 0;
}

} // namespace

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    GdiDc* dc = FindGdiDc(hdc);
    const uint32_t value = GdiValue(h);
    GdiObject* object = GdiHandleTable::Get().Find(value);
    if (dc == nullptr || object == nullptr || object->m_DeletePending) {
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    DcState& s = dc->State();
    switch (object->Kind()) {
    case GdiKind::Pen:
        old = Swap(s.pen, value);
        break;
    case GdiKind::Brush:
        old = Swap(s.brush, value);
        break;
    case GdiKind::Font:
        old = Swap(s.font, value);
        break;
    case GdiKind::Bitmap:
        old = SelectBitmap(*dc, GdiValue(hdc), *static_cast<GdiBitmap*>(object), value);
        break;
    default:
        return nullptr; // palettes go through SelectPalette; contexts are not selectable
    }
    if (old != nullptr) {
        dc->Target().ObjectSelected(*dc, value);
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ h) {
    const uint32_t value = GdiValue(h);
    GdiObject* object = GdiHandleTable::Get().Find(value);
    if (object == nullptr || object->Kind() == GdiKind::Dc) {
        return FALSE;
    }
    if (object->m_Stock) {
        return TRUE;
    }
    if (object->m_References > 0) {
        // A selected bitmap is refused; other objects go when their context lets them go.
        if (object->Kind() == GdiKind::Bitmap) {
            return FALSE;
        }
        object->m_DeletePending = true;
        return TRUE;
    }
    return GdiHandleTable::Get().Remove(value) ? TRUE : FALSE;
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
    const GdiObject* object = GdiHandleTable::Get().Find(GdiValue(h));
    if (object == nullptr || c < 0) {
        return 0;
    }
    switch (object->Kind()) {
    case GdiKind::Bitmap:
        return GetBitmapObject(*static_cast<const GdiBitmap*>(object), c, pv);
    case GdiKind::Pen:
        return GetPenObject(*static_cast<const GdiPen*>(object), c, pv);
    case GdiKind::Brush: {
        const auto* brush = static_cast<const GdiBrush*>(object);
        return CopyOut(LOGBRUSH{brush->m_Style, brush->m_Color, brush->m_Hatch}, c, pv);
    }
    case GdiKind::Palette: {
        const auto* palette = static_cast<const GdiPalette*>(object);
        return CopyOut(static_cast<WORD>(palette->m_Entries.size()), c, pv);
    }
    case GdiKind::Font:
        return CopyOut(static_cast<const GdiFont*>(object)->m_LogFont, c, pv);
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ h) {
    const GdiObject* object = GdiHandleTable::Get().Find(GdiValue(h));
    if (object == nullptr) {
        return 0;
    }
    switch (object->Kind()) {
    case GdiKind::Dc:
        switch (static_cast<const GdiDc*>(object)->Type()) {
        case DcType::Screen:
            return OBJ_DC;
        case DcType::Memory:
            return OBJ_MEMDC;
        case DcType::Metafile:
            return OBJ_ENHMETADC;
        }
        return 0;
    case GdiKind::Bitmap:
        return OBJ_BITMAP;
    case GdiKind::Pen:
        return static_cast<const GdiPen*>(object)->m_Extended ? OBJ_EXTPEN : OBJ_PEN;
    case GdiKind::Brush:
        return OBJ_BRUSH;
    case GdiKind::Font:
        return OBJ_FONT;
    case GdiKind::Palette:
        return OBJ_PAL;
    case GdiKind::Region:
        return OBJ_REGION;
    case GdiKind::EnhMetaFile:
        return OBJ_ENHMETAFILE;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return nullptr;
    }
    const DcState& s = dc->State();
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return GdiHandle<HGDIOBJ>(s.pen);
    case OBJ_BRUSH:
        return GdiHandle<HGDIOBJ>(s.brush);
    case OBJ_FONT:
        return GdiHandle<HGDIOBJ>(s.font);
    case OBJ_PAL:
        return GdiHandle<HGDIOBJ>(s.palette);
    case OBJ_BITMAP:
        return GdiHandle<HGDIOBJ>(s.bitmap);
    default:
        return nullptr;
    }
}

HGDIOBJ GetStockObject(int i) {
    return GdiHandle<HGDIOBJ>(StockObjectValue(i));
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
        return nullptr;
    }
    auto pen = std::make_unique<GdiPen>();
    pen->m_Style = static_cast<DWORD>(iStyle);
    pen->m_Width = static_cast<DWORD>(std::max(cWidth, 0));
    pen->m_Color = color;
    return static_cast<HPEN>(AddObject(std::move(pen)));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
    if (plpen == nullptr) {
        return nullptr;
    }
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                  const DWORD* pstyle) {
    if (plbrush == nullptr || cStyle != 0 || pstyle != nullptr || !ValidPenType(iPenStyle)) {
        return nullptr;
    }
    const bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (!geometric && (cWidth != 1 || plbrush->lbStyle != BS_SOLID)) {
        return nullptr;
    }
    if (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL &&
        plbrush->lbStyle != BS_HATCHED) {
        return nullptr;
    }
    auto pen = std::make_unique<GdiPen>();
    pen->m_Extended = true;
    // A pen with a null brush draws nothing.
    pen->m_Style = plbrush->lbStyle == BS_NULL ? (iPenStyle & ~PS_STYLE_MASK) | PS_NULL : iPenStyle;
    pen->m_Width = cWidth;
    pen->m_Color = plbrush->lbColor;
    pen->m_BrushStyle = plbrush->lbStyle;
    pen->m_Hatch = plbrush->lbHatch;
    return static_cast<HPEN>(AddObject(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    const LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
    const LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(iHatch)};
    return iHatch < 0 ? nullptr : CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (plbrush == nullptr) {
        return nullptr;
    }
    const bool known = plbrush->lbStyle == BS_SOLID || plbrush->lbStyle == BS_NULL ||
                       (plbrush->lbStyle == BS_HATCHED && plbrush->lbHatch <= HS_DIAGCROSS);
    if (!known) {
        return nullptr; // pattern brushes are not offered
    }
    auto brush = std::make_unique<GdiBrush>();
    brush->m_Style = plbrush->lbStyle;
    brush->m_Color = plbrush->lbColor;
    brush->m_Hatch = plbrush->lbStyle == BS_HATCHED ? plbrush->lbHatch : 0;
    return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
    constexpr WORD kMaxEntries = 1024;
    if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 ||
        plpal->palNumEntries > kMaxEntries) {
        return nullptr;
    }
    auto palette = std::make_unique<GdiPalette>();
    palette->m_Entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return static_cast<HPALETTE>(AddObject(std::move(palette)));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL /*bForceBkgd*/) {
    GdiDc* dc = FindGdiDc(hdc);
    const uint32_t value = GdiValue(hPal);
    const GdiPalette* palette = GdiHandleTable::Get().FindAs<GdiPalette>(value);
    if (dc == nullptr || palette == nullptr || palette->m_DeletePending) {
        return nullptr;
    }
    return static_cast<HPALETTE>(Swap(dc->State().palette, value));
}

UINT RealizePalette(HDC hdc) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return GDI_ERROR;
    }
    // The display is true colour: realising maps nothing into a system palette.
    return 0;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
    const GdiPalette* palette = GdiHandleTable::Get().FindAs<GdiPalette>(GdiValue(hpal));
    if (palette == nullptr) {
        return 0;
    }
    const size_t total = palette->m_Entries.size();
    if (pPalEntries == nullptr) {
        return static_cast<UINT>(total);
    }
    if (iStart >= total) {
        return 0;
    }
    const size_t n = std::min<size_t>(cEntries, total - iStart);
    std::copy_n(palette->m_Entries.begin() + iStart, n, pPalEntries);
    return static_cast<UINT>(n);
}
