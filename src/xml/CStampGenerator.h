// Stamp pictures: a rounded rectangle filled with a light colour and bordered, with the stamp's
// text centred in bold type, recorded into an enhanced metafile referred to the screen.
#pragma once

#include <string>

#include "platform/gdi/Emf.h"
#include "vellmark/HResult.h"

class CStampGenerator {
public:
    CStampGenerator();
    virtual ~CStampGenerator();

    void SetFillColor(COLORREF color) { m_FillColor = color; }
    void SetTextColor(COLORREF color) { m_TextColor = color; }
    void SetPenColor(COLORREF color) { m_PenColor = color; }
    void SetPenWidth(int32_t width) { m_PenWidth = width; }
    void SetOpacity(double opacity) { m_Opacity = opacity; }

    // S_OK with a new metafile the caller owns; E_OUTOFMEMORY without the screen's context;
    // E_FAIL when no metafile could be made. Font heights above 1000 are drawn at 1000, with the
    // box and border scaled alike.
    HRESULT Generate(HENHMETAFILE* metafile, const WCHAR* text, int32_t fontHeight, double width,
                     double height);
    // One or two lines: flag 1 takes the second line from `second`, flag 8 sets the first in
    // capitals, flag 16 fills the box.
    HRESULT GenerateTwoLine(HENHMETAFILE* metafile, const WCHAR* second, int32_t flags,
                            const WCHAR* first, int32_t fontHeight, double width, double height);

    std::u16string m_FaceName;
    COLORREF m_FillColor;
    COLORREF m_TextColor;
    COLORREF m_PenColor;
    std::u16string m_LastText;
    int32_t m_PenWidth;
    double m_Opacity;
};
