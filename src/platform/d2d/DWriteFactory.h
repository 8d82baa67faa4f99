// The DirectWrite factory: the maker of text formats, through the installed text services.
#pragma once

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"

// Makes text formats by passing each request to the installed text services. A factory has no
// state beyond its reference count; Create gives the caller the first reference, or null when
// memory runs out.
class DWriteFactory final : public D2dObject<IDWriteFactory> {
public:
    static DWriteFactory* Create();

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    HRESULT CreateTextFormat(const WCHAR* fontFamilyName, IDWriteFontCollection* fontCollection,
                             DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
                             DWRITE_FONT_STRETCH fontStretch, FLOAT fontSize,
                             const WCHAR* localeName, IDWriteTextFormat** textFormat) override;

private:
    DWriteFactory() = default;
};
