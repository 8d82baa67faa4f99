// Where DirectWrite's text comes from. The DirectWrite factory and the render target's DrawText
// hand text work to the text services that the text layer installs here: they make the text
// formats and lay a text out as glyph outlines in target coordinates, which the render target
// fills with the brush like any other figure. Until they are installed CreateTextFormat answers
// E_NOTIMPL and DrawText draws nothing.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dPath.h"

struct DWriteTextServices {
    HRESULT(*createTextFormat)
    (const WCHAR* fontFamilyName, DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
     DWRITE_FONT_STRETCH fontStretch, FLOAT fontSize, const WCHAR* localeName,
     IDWriteTextFormat** textFormat) = nullptr;
    // The glyph outlines of `length` units of text set in the layout rectangle; a format the
    // services did not make is refused.
    HRESULT(*layoutText)
    (const WCHAR* text, UINT32 length, IDWriteTextFormat* textFormat, const D2D1_RECT_F& layoutRect,
     D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE measuringMode,
     D2dPath& outlines) = nullptr;
};

// Installs the services (kept by pointer, so they must outlive their use); null withdraws them.
void SetDWriteTextServices(const DWriteTextServices* services);
const DWriteTextServices* GetDWriteTextServices();
