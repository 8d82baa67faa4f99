// A DirectWrite text format: the family, weight, style, stretch, size and locale of the texts
// drawn with it, and the installed face they resolve to.
#pragma once

#include <string>

#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dObject.h"

class FontFace;

class DWriteTextFormat final : public D2dObject<IDWriteTextFormat> {
public:
    // Null when no installed face can serve the family.
    static DWriteTextFormat* Create(const WCHAR* family, DWRITE_FONT_WEIGHT weight,
                                    DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                                    FLOAT size, const WCHAR* locale);

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;

    FontFace* Face() const { return m_Face; }
    FLOAT Size() const { return m_Size; }
    // The slant given to an upright face asked for in italic or oblique.
    double Shear() const { return m_Shear; }
    DWRITE_FONT_WEIGHT Weight() const { return m_Weight; }
    const std::u16string& Family() const { return m_Family; }

private:
    DWriteTextFormat() = default;

    std::u16string m_Family;
    std::u16string m_Locale;
    DWRITE_FONT_WEIGHT m_Weight = DWRITE_FONT_WEIGHT_NORMAL;
    DWRITE_FONT_STYLE m_Style = DWRITE_FONT_STYLE_NORMAL;
    DWRITE_FONT_STRETCH m_Stretch = DWRITE_FONT_STRETCH_NORMAL;
    FLOAT m_Size = 0.0f;
    FontFace* m_Face = nullptr; // shared, kept by the face table
    double m_Shear = 0.0;
};
