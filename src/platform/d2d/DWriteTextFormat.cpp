/*
 * Makes DirectWrite text formats by matching the requested family, weight and slant to an
 * installed font file and holding the face loaded from it.
 */
#include "platform/d2d/DWriteTextFormat.h"

#include <new>

#include "platform/gdi/FontFace.h"
#include "platform/gdi/FontMatch.h"

namespace {
constexpr double kSyntheticSlant = 0.2;
}

DWriteTextFormat* DWriteTextFormat::Create(const WCHAR* family, DWRITE_FONT_WEIGHT weight,
                                           DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                                           FLOAT size, const WCHAR* locale) {
    // Stretch, size and locale take no part in the match and are only stored. Oblique counts as
    // italic here.
    FontRequest request;
    request.family = family != nullptr ? family : u"";
    request.weight = static_cast<int>(weight);
    request.italic = style != DWRITE_FONT_STYLE_NORMAL;
    FontFile file;
    if (!MatchFontFile(request, file)) {
        return nullptr;
    }
    FontFace* face = FontFace::Get(file.path, file.index);
    if (face == nullptr) {
        return nullptr;
    }
    DWriteTextFormat* format = new (std::nothrow) DWriteTextFormat();
    if (format == nullptr) {
        return nullptr;
    }
    format->m_Family = request.family;
    format->m_Locale = locale != nullptr ? locale : u"";
    format->m_Weight = weight;
    format->m_Style = style;
    format->m_Stretch = stretch;
    format->m_Size = size;
    format->m_Face = face;
    format->m_Shear = request.italic && !face->Metrics().italic ? kSyntheticSlant : 0.0;
    return format;
}

HRESULT DWriteTextFormat::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject, {&IID_IDWriteTextFormat});
}
