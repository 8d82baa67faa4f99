#include "platform/gdi/TextFont.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/gdi/FontMatch.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"

namespace {

// GDI's cell height for a record whose height is 0.
constexpr int kDefaultCellHeight = 16;
// Logical heights beyond this make no sense on any page and would overflow the metrics.
constexpr double kMaxHeight = 1.0e6;
constexpr double kSyntheticSlant = 0.2;
constexpr double kRadiansPerTenthDegree = 3.14159265358979323846 / 1800.0;

LONG Round(double v) {
    return static_cast<LONG>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

std::u16string FaceName(const LOGFONTW& f) {
    size_t n = 0;
    while (n < LF_FACESIZE && f.lfFaceName[n] != 0) {
        ++n;
    }
    return std::u16string(f.lfFaceName, n);
}

TEXTMETRICW MakeMetrics(const LOGFONTW& f, const FaceMetrics& m, const FontInstance& in) {
    TEXTMETRICW tm{};
    const double s = in.scale;
    const double cell = static_cast<double>(m.winAscent + m.winDescent);
    tm.tmAscent = Round(m.winAscent * s);
    tm.tmDescent = f.lfHeight > 0 ? Round(cell * s) - tm.tmAscent : Round(m.winDescent * s);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Round(m.unitsPerEm * s));
    tm.tmExternalLeading = Round(m.lineGap * s);
    tm.tmAveCharWidth = Round(m.avgCharWidth * s * in.widthScale);
    tm.tmMaxCharWidth = Round(m.maxAdvance * s * in.widthScale);
    tm.tmWeight = f.lfWeight > 0 ? f.lfWeight : m.weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = f.lfItalic != 0 ? 0xFF : 0;
    tm.tmUnderlined = f.lfUnderline != 0 ? 0xFF : 0;
    tm.tmStruckOut = f.lfStrikeOut != 0 ? 0xFF : 0;
    // GDI's pitch bit is set for variable-pitch faces.
    const BYTE family = (f.lfPitchAndFamily & 0xF0) != 0 ? (f.lfPitchAndFamily & 0xF0)
                                                         : (m.fixedPitch ? FF_MODERN : FF_SWISS);
    tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_VECTOR | TMPF_TRUETYPE |
                                            (m.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = f.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f.lfCharSet;
    return tm;
}

} // namespace

const GlyphShape* FontInstance::Shape(char16_t c) const {
    if (face == nullptr) {
        return nullptr;
    }
    const GlyphShape* shape = face->Shape(face->GlyphIndex(c));
    return shape != nullptr ? shape : face->Shape(0);
}

int FontInstance::Advance(const GlyphShape* shape) const {
    return shape == nullptr ? 0 : static_cast<int>(Round(shape->advance * scale * widthScale));
}

OutlineTransform FontInstance::GlyphTransform(double penX) const {
    OutlineTransform t;
    t.xx = scale * widthScale;
    t.xy = scale * shear;
    t.yx = 0.0;
    t.yy = -scale;
    t.dx = penX;
    return t;
}

bool ResolveFont(const LOGFONTW& font, FontInstance& out) {
    FontRequest request;
    request.family = FaceName(font);
    request.weight = font.lfWeight;
    request.italic = font.lfItalic != 0;
    request.pitchAndFamily = font.lfPitchAndFamily;
    FontFile file;
    if (!MatchFontFile(request, file)) {
        return false;
    }
    FontFace* face = FontFace::Get(file.path, file.index);
    if (face == nullptr) {
        return false;
    }
    const FaceMetrics& m = face->Metrics();
    LOGFONTW f = font;
    if (f.lfHeight == 0) {
        f.lfHeight = kDefaultCellHeight;
    }
    const double height = std::min(std::fabs(static_cast<double>(f.lfHeight)), kMaxHeight);
    const double cell = std::max(1, m.winAscent + m.winDescent);
    FontInstance in;
    in.face = face;
    in.scale = f.lfHeight > 0 ? height / cell : height / m.unitsPerEm;
    if (f.lfWidth != 0 && m.avgCharWidth > 0) {
        const double width = std::min(std::fabs(static_cast<double>(f.lfWidth)), kMaxHeight);
        in.widthScale = width / (m.avgCharWidth * in.scale);
    }
    in.shear = font.lfItalic != 0 && !m.italic ? kSyntheticSlant : 0.0;
    in.escapement = f.lfEscapement * kRadiansPerTenthDegree;
    in.underline = font.lfUnderline != 0;
    in.strikeOut = font.lfStrikeOut != 0;
    in.metrics = MakeMetrics(f, m, in);
    out = in;
    return true;
}

const FontInstance* ContextFont(const GdiDc& dc) {
    const GdiFont* font = GdiHandleTable::Get().FindAs<GdiFont>(dc.State().font);
    if (font == nullptr) {
        return nullptr;
    }
    if (const auto* made = dynamic_cast<const TextFont*>(font)) {
        return &made->m_Instance;
    }
    if (!font->m_Stock) {
        return nullptr;
    }
    // Stock fonts are plain records made by the object table; a handful, resolved once each.
    static std::map<uint32_t, std::unique_ptr<FontInstance>> stock;
    auto& slot = stock[dc.State().font];
    if (!slot) {
        auto made = std::make_unique<FontInstance>();
        if (!ResolveFont(font->m_LogFont, *made)) {
            return nullptr;
        }
        slot = std::move(made);
    }
    return slot.get();
}
