// Text blocks (laid out by the platform's text output, on GDI or Direct2D) and texts drawn as
// glyph outlines or handed to the host as text entities.
#include "render/TextBlock.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/atl/CComBSTR.h"
#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "platform/gdi/Text.h"
#include "render/CVectorFont.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "vellmark/CComPtr.h"
#include "vellmark/VBlock.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr LONG kMaxGdiHeight = 5000;
constexpr int kMeasureBox = 100;
constexpr float kDirectWriteSize = 0.85f;
constexpr float kLayoutWidth = 10000.0f;
constexpr float kLayoutHeight = 100000.0f;

// Device positions a text block is laid out from: far enough inside the whole numbers that a
// text's extent added to them still fits.
constexpr double kFarthestTextPosition = double(1 << 29);

bool IsReachable(double v) {
    return std::fabs(v) <= kFarthestTextPosition;
}

size_t UnitsBeforeNul(const char16_t* text) {
    return std::u16string_view(text).size();
}

// The device context state a GDI text block changes, put back on every path.
class TextBlockState {
public:
    explicit TextBlockState(HDC dc)
        : m_Dc(dc), m_BkMode(GetBkMode(dc)), m_BkColor(GetBkColor(dc)) {}
    ~TextBlockState() {
        SetBkColor(m_Dc, m_BkColor);
        SetBkMode(m_Dc, m_BkMode);
        SetROP2(m_Dc, R2_COPYPEN);
    }
    TextBlockState(const TextBlockState&) = delete;
    TextBlockState& operator=(const TextBlockState&) = delete;

private:
    HDC m_Dc;
    int m_BkMode;
    COLORREF m_BkColor;
};

D2D1_COLOR_F ColorOf(COLORREF c) {
    return D2D1_COLOR_F{RedOf(c) / 255.0f, GreenOf(c) / 255.0f, BlueOf(c) / 255.0f, 1.0f};
}

} // namespace

std::vector<std::u16string_view> SplitOutlineLines(const char16_t* text) {
    std::vector<std::u16string_view> lines;
    if (text == nullptr) {
        return lines;
    }
    const std::u16string_view all(text);
    size_t p = 0;
    while (p < all.size()) {
        const size_t end = std::min(all.find(kCarriageReturn, p), all.size());
        lines.push_back(all.substr(p, end - p));
        p = end;
        if (p < all.size()) {
            ++p;
            if (p < all.size() && all[p] == kLineFeed) {
                ++p;
            }
        }
    }
    return lines;
}

void CRedElement::DrawTextBlock(int draw, HDC hdc, int highlight, COLORREF textColor,
                                const Point3D* topLeft, const char16_t* text, LOGFONTW* font,
                                Point3D box[2]) {
    if (topLeft == nullptr || text == nullptr || font == nullptr || Owner == nullptr) {
        return;
    }
    ID2D1RenderTarget* target = Owner->m_pRenderTarget;
    if (draw != 0 && target != nullptr && Selected == 0) {
        IDWriteFactory* factory = Owner->m_pDWriteFactory;
        const LONG size = std::max<LONG>(1, std::abs(font->lfHeight));
        CComPtr<ID2D1SolidColorBrush> brush;
        CComPtr<IDWriteTextFormat> format;
        if (factory == nullptr ||
            FAILED(target->CreateSolidColorBrush(ColorOf(textColor), &brush)) ||
            FAILED(factory->CreateTextFormat(font->lfFaceName, nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                             DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                             float(size) * kDirectWriteSize, u"", &format))) {
            return;
        }
        const float x = float(topLeft->x), y = float(topLeft->y);
        target->DrawText(text, static_cast<UINT32>(UnitsBeforeNul(text)), format,
                         D2D1_RECT_F{x, y, x + kLayoutWidth, y + kLayoutHeight}, brush,
                         D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
        return;
    }
    // Measuring needs no drawing surface: the screen's context serves when none is given.
    const bool borrowed = hdc == nullptr;
    HDC dc = borrowed ? GetDC(nullptr) : hdc;
    if (dc == nullptr) {
        return;
    }
    {
        TextBlockState kept(dc);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColor);
        SetROP2(dc, highlight != 0 ? GetHighlightRop() : R2_COPYPEN);
        LOGFONTW record = *font;
        if (record.lfHeight == 0) {
            record.lfHeight = 1;
        }
        double factor = 1.0;
        if (record.lfHeight > kMaxGdiHeight) {
            factor = double(record.lfHeight / kMaxGdiHeight);
            record.lfHeight = kMaxGdiHeight;
        }
        const GdiObjectOwner<HFONT> made(CreateFontIndirectW(&record));
        const GdiSelectGuard selected(dc, made.Get());
        // The text is measured at the origin and the box moved to the position in doubles, so
        // no whole-number sum of a position and a text's extent can overflow. A position beyond
        // every device shows nothing; its box is moved there unscaled.
        const bool reachable = IsReachable(topLeft->x) && IsReachable(topLeft->y);
        const int left = reachable ? CutToWhole(topLeft->x) : 0;
        const int top = reachable ? CutToWhole(topLeft->y) : 0;
        const double shiftX = reachable ? 0.0 : topLeft->x;
        const double shiftY = reachable ? 0.0 : topLeft->y;
        RECT r{0, 0, kMeasureBox, kMeasureBox};
        // The user's text is shown as written: an ampersand is no mnemonic prefix here.
        if (draw == 0) {
            DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
        } else if (reachable) {
            RECT at{left, top, left + kMeasureBox, top + kMeasureBox};
            DrawTextW(dc, text, -1, &at, DT_NOCLIP | DT_NOPREFIX);
        }
        if (box != nullptr) {
            box[0].x = (double(left) + r.left) * factor + shiftX;
            box[0].y = (double(top) + r.top) * factor + shiftY;
            box[1].x = (double(left) + r.right) * factor + shiftX;
            box[1].y = (double(top) + r.bottom) * factor + shiftY;
        }
    }
    if (borrowed) {
        ReleaseDC(nullptr, dc);
    }
}

void CRedElement::DrawTextOutlines(int draw, HDC hdc, const char16_t* text, LOGFONTW* font,
                                   double* width, double* height) {
    double w = 0.0, h = 0.0;
    if (width == nullptr) {
        width = &w;
    }
    if (height == nullptr) {
        height = &h;
    }
    *width = 0.0;
    *height = 0.0;
    if (text == nullptr || font == nullptr) {
        return;
    }
    if (font->lfHeight > 0) {
        font->lfHeight = -font->lfHeight;
    }
    std::vector<std::u16string_view> lines;
    std::unique_ptr<char16_t[]> buffer;
    std::unique_ptr<CVectorFont> vectorFont;
    try {
        lines = SplitOutlineLines(text);
        buffer = std::make_unique<char16_t[]>(UnitsBeforeNul(text) + 1);
        vectorFont = std::make_unique<CVectorFont>(this);
    } catch (const std::bad_alloc&) {
        return;
    }
    const bool entities = draw != 0 && Work().ExportMode != 0 && Owner != nullptr &&
                          Owner->m_ExportTextEntities != 0 &&
                          (Work().VBlock != nullptr || Work().VBlockD != nullptr);
    if (entities && Work().VBlock != nullptr) {
        LOGFONTW copy = *font;
        if (Rotation != 0) {
            copy.lfEscapement = Rotation * -10;
        }
        Work().VBlock->SetFont(sizeof(LOGFONTW), &copy);
    }
    ElementPage* page = DrawingPage(*this);
    int widest = 0;
    int64_t total = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::u16string_view line = lines[k];
        std::copy(line.begin(), line.end(), buffer.get());
        buffer[line.size()] = 0;
        int lineWidth = 0, lineHeight = 0;
        vectorFont->MeasureText(font, buffer.get(), &lineWidth, &lineHeight);
        widest = std::max(widest, lineWidth);
        total += lineHeight;
        if (entities) {
            // Each line at its own place: k font heights below the first, turned with the text.
            Point3D q = Display().LabelTextPos;
            q.y += double(k) * std::fabs(double(font->lfHeight));
            if (Rotation != 0) {
                RotatePoint(Rotation, Display().LabelAnchor, q);
            }
            if (page != nullptr) {
                page->FlipY(q);
            }
            CComBSTR entry(static_cast<int>(line.size()), buffer.get());
            if (Work().VBlock != nullptr) {
                Work().VBlock->Text(CutToWhole(q.x), CutToWhole(q.y), entry);
            } else {
                Work().VBlockD->Text(q.x, q.y, entry);
            }
        } else if (draw != 0) {
            vectorFont->m_SplineDepth = 4;
            vectorFont->BuildOutlines(hdc, font, static_cast<int>(k), buffer.get());
        }
    }
    *width = widest;
    *height = static_cast<double>(total);
}
