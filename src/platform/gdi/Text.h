// The text calls of the stand-in layer, with Windows' names, records and results: fonts matched to
// the installed faces, metrics, extents, text output through the compositor (GDI's aliased text)
// and glyph outlines in the rasteriser's native buffer layout.
#pragma once

#include "platform/gdi/GdiTypes.h"

typedef SIZE* LPSIZE;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);
typedef TEXTMETRICW* LPTEXTMETRICW;

// A 16.16 fixed-point number: fraction in the low word, signed value in the high word.
struct FIXED {
    WORD fract;
    SHORT value;
};
static_assert(sizeof(FIXED) == 4);

struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

struct POINTFX {
    FIXED x;
    FIXED y;
};
static_assert(sizeof(POINTFX) == 8);

struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    SHORT gmCellIncX;
    SHORT gmCellIncY;
};
static_assert(sizeof(GLYPHMETRICS) == 20);
typedef GLYPHMETRICS* LPGLYPHMETRICS;

// GGO_NATIVE buffer: a polygon header, then curve records up to cb bytes from the header.
struct TTPOLYGONHEADER {
    DWORD cb;
    DWORD dwType;
    POINTFX pfxStart;
};
static_assert(sizeof(TTPOLYGONHEADER) == 16);

struct TTPOLYCURVE {
    WORD wType;
    WORD cpfx;
    POINTFX apfx[1];
};
static_assert(sizeof(TTPOLYCURVE) == 12);

#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3

// GetGlyphOutlineW formats.
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100

// Weights, character sets, precisions, qualities, pitches and families of LOGFONTW.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_TT_ALWAYS 0x20
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// Text alignment of TextOutW.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// Options of ExtTextOutW.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_PDY 0x2000

// DrawTextW formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// Fonts. A face name that no installed face carries gets the nearest face fontconfig offers
// ("Arial", "Times New Roman" and "Courier New" are the metric-compatible Liberation faces).
// Null when no scalable face is installed at all.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                  DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                  DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                  LPCWSTR pszFaceName);

// Metrics and extents of the context's font, in logical units.
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// Bytes of a table of the selected font's file; dwTable holds the four tag letters in file order
// ("cmap" is 0x70616D63), 0 the whole file. With no buffer (or cjBuffer 0) the table's length;
// otherwise the bytes copied from dwOffset on; GDI_ERROR for no font, no such table, or an
// offset past its end.
DWORD GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);

// Output. Text ignores the raster operation, as GDI's does; an OPAQUE background fills each
// line's cell with the background colour first.
UINT SetTextAlign(HDC hdc, UINT align);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// TextOutW with options: ETO_OPAQUE fills lprect with the background colour first, ETO_CLIPPED
// keeps the text inside it; lpDx, when given, holds the advance of each character.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx);
// Lines end at CR LF, CR or LF unless DT_SINGLELINE. "&x" underlines x and "&&" shows one "&"
// unless DT_NOPREFIX. Returns the height of the text, 0 on failure. DT_WORDBREAK is accepted and
// breaks nothing.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);

// The glyph of a character in the context's font: GGO_METRICS fills only the metrics;
// GGO_NATIVE writes polygon headers with line and quadratic-spline records in 16.16 device
// units, y up from the baseline origin, transformed by the matrix (which must be given).
// With no buffer (or a size of 0) the size the outline needs is returned; GDI_ERROR when the
// buffer is too small or the context has no usable font.
DWORD GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer,
                       LPVOID pvBuffer, const MAT2* lpmat2);
