// The text calls: fonts, metrics, extents and output.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/TextFont.h"
#include "platform/gdi/TextLayout.h"
#include "platform/gdi/TextRaster.h"

namespace {

constexpr UINT kHorizontalAlign = TA_LEFT | TA_RIGHT | TA_CENTER;
constexpr UINT kVerticalAlign = TA_TOP | TA_BOTTOM | TA_BASELINE;

size_t TextCount(LPCWSTR text, int c) {
    if (c >= 0) {
        return static_cast<size_t>(c);
    }
    return text != nullptr ? std::u16string_view(text).size() : 0;
}

// Where the baseline starts for an alignment, from the reference point.
TextPlacement Place(const FontInstance& font, UINT align, int x, int y, int width) {
    TextPlacement at;
    at.x = x;
    at.y = y;
    switch (align & kHorizontalAlign) {
    case TA_RIGHT:
        at.along = -width;
        break;
    case TA_CENTER:
        at.along = -std::floor(width / 2.0);
        break;
    default:
        break;
    }
    switch (align & kVerticalAlign) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        at.across = -font.metrics.tmDescent;
        break;
    default:
        at.across = font.metrics.tmAscent;
        break;
    }
    return at;
}

// The width of a line: the sum of its given advances, or of the font's.
int LineWidth(const FontInstance& font, const char16_t* text, size_t count, const INT* dx) {
    if (dx == nullptr) {
        return TextWidth(font, text, count);
    }
    int64_t width = 0;
    for (size_t i = 0; i < count; ++i) {
        width += dx[i];
    }
    return static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// One line at a point with an alignment: a recorder takes it as it is, a bitmap gets pixels.
bool OutputLine(GdiDc& dc, const FontInstance& font, UINT align, int x, int y, const char16_t* text,
                size_t count, const TextPaint& paint, const TextExtras& extras = {}) {
    DcState& s = dc.State();
    const UINT kept = s.textAlign;
    s.textAlign = align;
    const bool recorded = dc.Target().RecordText(dc, x, y, text, count, extras);
    s.textAlign = kept;
    if (recorded) {
        return true;
    }
    const TextPlacement at = Place(font, align, x, y, LineWidth(font, text, count, paint.advances));
    return PaintTextLine(dc, font, at, text, count, paint);
}

// Sums of rectangle sides and text extents are taken in 64 bits and held to the whole numbers
// a device coordinate can be.
int Saturated(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int LineLeft(const RECT& r, UINT format, int width) {
    if ((format & DT_CENTER) != 0) {
        return Saturated(int64_t(r.left) + (int64_t(r.right) - r.left - width) / 2);
    }
    if ((format & DT_RIGHT) != 0) {
        return Saturated(int64_t(r.right) - width);
    }
    return r.left;
}

int FirstLineTop(const RECT& r, UINT format, int height) {
    if ((format & DT_SINGLELINE) == 0) {
        return r.top;
    }
    if ((format & DT_BOTTOM) != 0) {
        return Saturated(int64_t(r.bottom) - height);
    }
    if ((format & DT_VCENTER) != 0) {
        return Saturated(int64_t(r.top) + (int64_t(r.bottom) - r.top - height) / 2);
    }
    return r.top;
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
    if (lplf == nullptr) {
        return nullptr;
    }
    auto font = std::unique_ptr<TextFont>(new (std::nothrow) TextFont());
    if (!font || !ResolveFont(*lplf, font->m_Instance)) {
        return nullptr;
    }
    font->m_LogFont = *lplf;
    return GdiHandle<HFONT>(GdiHandleTable::Get().Add(std::move(font)));
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                  DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                  DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                  LPCWSTR pszFaceName) {
    LOGFONTW f{};
    f.lfHeight = cHeight;
    f.lfWidth = cWidth;
    f.lfEscapement = cEscapement;
    f.lfOrientation = cOrientation;
    f.lfWeight = cWeight;
    f.lfItalic = static_cast<BYTE>(bItalic);
    f.lfUnderline = static_cast<BYTE>(bUnderline);
    f.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
    f.lfCharSet = static_cast<BYTE>(iCharSet);
    f.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    f.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    f.lfQuality = static_cast<BYTE>(iQuality);
    f.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    for (size_t i = 0; pszFaceName != nullptr && pszFaceName[i] != 0 && i + 1 < LF_FACESIZE; ++i) {
        f.lfFaceName[i] = pszFaceName[i];
    }
    return CreateFontIndirectW(&f);
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    const GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    if (font == nullptr || lptm == nullptr) {
        return FALSE;
    }
    *lptm = font->metrics;
    return TRUE;
}

DWORD GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
    const GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    if (font == nullptr || font->face == nullptr)
        return GDI_ERROR;
    // GDI's tag has the letters in file order in its bytes; FreeType's reads them as a number.
    const uint32_t tag = ((dwTable & 0xFFu) << 24) | ((dwTable & 0xFF00u) << 8) |
                         ((dwTable >> 8) & 0xFF00u) | (dwTable >> 24);
    return font->face->TableData(tag, dwOffset, pvBuffer, cjBuffer);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    const GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    if (font == nullptr || psizl == nullptr || c < 0 || (lpString == nullptr && c > 0)) {
        return FALSE;
    }
    psizl->cx = TextWidth(*font, lpString, static_cast<size_t>(c));
    psizl->cy = font->metrics.tmHeight;
    return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return GDI_ERROR;
    }
    const UINT old = dc->State().textAlign;
    dc->State().textAlign = align & (TA_UPDATECP | kHorizontalAlign | kVerticalAlign);
    dc->Target().StateChanged(*dc, DcChange::TextAlign);
    return old;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    if (font == nullptr || c < 0 || (lpString == nullptr && c > 0)) {
        return FALSE;
    }
    DcState& s = dc->State();
    const size_t count = static_cast<size_t>(c);
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    if (updateCp) {
        x = s.position.x;
        y = s.position.y;
    }
    TextPaint paint;
    paint.opaque = s.bkMode == OPAQUE;
    if (!OutputLine(*dc, *font, s.textAlign & ~UINT{TA_UPDATECP}, x, y, lpString, count, paint)) {
        return FALSE;
    }
    if (updateCp) {
        const int width = TextWidth(*font, lpString, count);
        const double step = (s.textAlign & kHorizontalAlign) == TA_RIGHT    ? -width
                            : (s.textAlign & kHorizontalAlign) == TA_CENTER ? 0.0
                                                                            : width;
        s.position.x = static_cast<LONG>(std::lround(x + step * std::cos(font->escapement)));
        s.position.y = static_cast<LONG>(std::lround(y - step * std::sin(font->escapement)));
    }
    return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx) {
    GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    if (font == nullptr || c > INT32_MAX || (lpString == nullptr && c > 0)) {
        return FALSE;
    }
    DcState& s = dc->State();
    // A recorder writes the options with the text.
    if (dc->Type() != DcType::Metafile && (options & ETO_OPAQUE) != 0 && lprect != nullptr) {
        HBRUSH back = CreateSolidBrush(s.bkColor);
        FillRect(hdc, lprect, back);
        DeleteObject(back);
    }
    const size_t count = c;
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    if (updateCp) {
        x = s.position.x;
        y = s.position.y;
    }
    TextPaint paint;
    paint.opaque = s.bkMode == OPAQUE;
    paint.clip = (options & ETO_CLIPPED) != 0 ? lprect : nullptr;
    paint.advances = lpDx;
    const TextExtras extras{options, lprect, lpDx};
    if (!OutputLine(*dc, *font, s.textAlign & ~UINT{TA_UPDATECP}, x, y, lpString, count, paint,
                    extras)) {
        return FALSE;
    }
    if (updateCp) {
        const int width = LineWidth(*font, lpString, count, lpDx);
        const double step = (s.textAlign & kHorizontalAlign) == TA_RIGHT    ? -width
                            : (s.textAlign & kHorizontalAlign) == TA_CENTER ? 0.0
                                                                            : width;
        s.position.x = static_cast<LONG>(std::lround(x + step * std::cos(font->escapement)));
        s.position.y = static_cast<LONG>(std::lround(y - step * std::sin(font->escapement)));
    }
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    if (font == nullptr || lprc == nullptr || (lpchText == nullptr && cchText != 0)) {
        return 0;
    }
    const size_t count = TextCount(lpchText, cchText);
    const std::vector<TextLine> lines =
        SplitTextLines(std::u16string_view(lpchText != nullptr ? lpchText : u"", count), format);
    const TEXTMETRICW& tm = font->metrics;
    const int lineHeight =
        tm.tmHeight + ((format & DT_EXTERNALLEADING) != 0 ? tm.tmExternalLeading : 0);
    std::vector<int> widths;
    widths.reserve(lines.size());
    int widest = 0;
    for (const TextLine& line : lines) {
        widths.push_back(TextWidth(*font, line.text.data(), line.text.size()));
        widest = std::max(widest, widths.back());
    }
    const int height = static_cast<int>(
        std::min<int64_t>(int64_t(lineHeight) * int64_t(lines.size()), INT32_MAX / 2));
    if ((format & DT_CALCRECT) != 0) {
        lprc->right = Saturated(int64_t(lprc->left) + widest);
        lprc->bottom = Saturated(int64_t(lprc->top) + height);
        return height;
    }
    const int top = FirstLineTop(*lprc, format, height);
    TextPaint paint;
    paint.glyphs = (format & DT_PREFIXONLY) == 0;
    paint.opaque = dc->State().bkMode == OPAQUE && paint.glyphs;
    paint.clip = (format & DT_NOCLIP) != 0 ? nullptr : lprc;
    for (size_t i = 0; i < lines.size(); ++i) {
        paint.marked = (format & DT_HIDEPREFIX) != 0 ? nullptr : &lines[i].marked;
        const int64_t y = int64_t(top) + int64_t(i) * lineHeight;
        if (y > INT32_MAX) {
            break; // below every device
        }
        if (!OutputLine(*dc, *font, TA_LEFT | TA_TOP, LineLeft(*lprc, format, widths[i]), int(y),
                        lines[i].text.data(), lines[i].text.size(), paint)) {
            return 0;
        }
    }
    return Saturated(int64_t(top) - lprc->top + height);
}
