#include "xml/CStampGenerator.h"

#include <algorithm>
#include <cmath>

#include "platform/atl/WideCase.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiGuards.h"
#include "platform/gdi/Text.h"

namespace {

// Application and picture name, each ended by NUL, and a closing NUL.
constexpr WCHAR kDescription[] = u"Vantrell\0Stamp\0";

constexpr int kTwoLineBorder = 3;
constexpr int kFirstLineWeight = 800;
constexpr int kSecondLineWeight = 700;

HFONT StampFont(int height, int weight, const std::u16string& face) {
    return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_TT_ALWAYS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

SIZE MeasureText(HDC screen, HFONT font, const std::u16string& text) {
    SIZE size{0, 0};
    const GdiSelectGuard selected(screen, font);
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

int Cut(double v) {
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::u16string TextOf(const WCHAR* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

} // namespace

CStampGenerator::CStampGenerator()
    : m_FaceName(u"Times New Roman"), m_FillColor(0xD0D0FF), m_TextColor(0xFF),
      m_PenColor(0xFF), // the border takes the text's red until the caller sets it
      m_PenWidth(3), m_Opacity(1.0) {}

CStampGenerator::~CStampGenerator() = default;

HRESULT CStampGenerator::Generate(HENHMETAFILE* metafile, const WCHAR* text, int32_t fontHeight,
                                  double width, double height) {
    if (metafile == nullptr) {
        return E_INVALIDARG;
    }
    int32_t f = fontHeight;
    double w = width;
    double h = height;
    int32_t p = m_PenWidth;
    if (std::abs(static_cast<int64_t>(f)) > 1000) {
        const double factor = 1000.0 / std::abs(static_cast<double>(f));
        f = Cut(f * factor);
        w *= factor;
        h *= factor;
        p = Cut(p * factor);
    }
    const GdiScreenDc screen;
    if (screen.Get() == nullptr) {
        return E_OUTOFMEMORY;
    }
    HDC meta = CreateEnhMetaFileW(screen.Get(), nullptr, nullptr, kDescription);
    if (meta == nullptr) {
        return E_FAIL;
    }
    double r = GetRValue(m_FillColor);
    double g = GetGValue(m_FillColor);
    double b = GetBValue(m_FillColor);
    if (m_Opacity < 1.0) {
        const double lighter = 225.0 * (1.0 - m_Opacity);
        r = std::min(r + lighter, 255.0);
        g = std::min(g + lighter, 255.0);
        b = std::min(b + lighter, 255.0);
    }
    const std::u16string line = TextOf(text);
    GdiObjectOwner<HFONT> font(StampFont(-f, kFirstLineWeight, m_FaceName));
    const SIZE extent = MeasureText(screen.Get(), font.Get(), line);
    const int x = Cut((w - extent.cx) / 2);
    const int y = Cut((h - extent.cy) / 2);
    {
        const GdiSelectGuard fontSelected(meta, font.Get());
        {
            GdiObjectOwner<HBRUSH> brush(
                CreateSolidBrush(RGB(Cut(r) & 0xFF, Cut(g) & 0xFF, Cut(b) & 0xFF)));
            GdiObjectOwner<HPEN> pen(CreatePen(PS_SOLID, p, m_PenColor));
            const GdiSelectGuard brushSelected(meta, brush.Get());
            const GdiSelectGuard penSelected(meta, pen.Get());
            const int corner = Cut(w * 0.07);
            if (m_Opacity < 1.0) {
                SetROP2(meta, R2_MASKPEN);
            }
            RoundRect(meta, 0, 0, Cut(w), Cut(h), corner, corner);
            SetROP2(meta, R2_COPYPEN);
        }

        SetTextAlign(meta, TA_LEFT | TA_TOP);
        ::SetTextColor(meta, m_TextColor);
        SetBkMode(meta, TRANSPARENT);
        TextOutW(meta, x, y, line.c_str(), static_cast<int>(line.size()));
        m_LastText = line;
    }

    *metafile = CloseEnhMetaFile(meta);
    return *metafile != nullptr ? S_OK : E_FAIL;
}

HRESULT CStampGenerator::GenerateTwoLine(HENHMETAFILE* metafile, const WCHAR* second, int32_t flags,
                                         const WCHAR* first, int32_t fontHeight, double width,
                                         double height) {
    if (metafile == nullptr) {
        return E_INVALIDARG;
    }
    constexpr int32_t kSecondLine = 1;
    constexpr int32_t kCapitals = 8;
    constexpr int32_t kFilled = 16;
    const GdiScreenDc screen;
    if (screen.Get() == nullptr) {
        return E_OUTOFMEMORY;
    }
    HDC meta = CreateEnhMetaFileW(screen.Get(), nullptr, nullptr, kDescription);
    if (meta == nullptr) {
        return E_FAIL;
    }
    const double w = width;
    const double h = height;
    std::u16string top = TextOf(first);
    if ((flags & kCapitals) != 0) {
        for (char16_t& c : top) {
            c = ToUpperW(c);
        }
    }
    const bool twoLines = (flags & kSecondLine) != 0 && second != nullptr && second[0] != 0;
    const std::u16string bottom = twoLines ? TextOf(second) : std::u16string();

    {
        GdiObjectOwner<HPEN> pen(CreatePen(PS_SOLID, kTwoLineBorder, m_TextColor));
        GdiObjectOwner<HBRUSH> fill((flags & kFilled) != 0 ? CreateSolidBrush(m_FillColor)
                                                           : nullptr);
        const GdiSelectGuard penSelected(meta, pen.Get());
        const GdiSelectGuard brushSelected(meta, fill ? static_cast<HGDIOBJ>(fill.Get())
                                                      : GetStockObject(NULL_BRUSH));
        if (fill) {
            SetROP2(meta, R2_MASKPEN);
        }
        const int corner = Cut(w * 0.1);
        RoundRect(meta, 0, 0, Cut(w), Cut(h), corner, corner);
        if (fill) {
            SetROP2(meta, R2_COPYPEN);
        }
    }

    SetTextAlign(meta, TA_LEFT | TA_TOP);
    ::SetTextColor(meta, m_TextColor);
    SetBkMode(meta, TRANSPARENT);
    {
        GdiObjectOwner<HFONT> bottomFont; // deleted after the first line's font
        GdiObjectOwner<HFONT> topFont(StampFont(-fontHeight, kFirstLineWeight, m_FaceName));
        const SIZE topSize = MeasureText(screen.Get(), topFont.Get(), top);
        GdiSelectGuard fontSelected(meta, topFont.Get());
        if (!twoLines) {
            TextOutW(meta, Cut((w - topSize.cx) / 2), Cut((h - topSize.cy) / 2), top.c_str(),
                     static_cast<int>(top.size()));
        } else {
            TextOutW(meta, Cut((w - topSize.cx) / 2), Cut(h / 2 - (topSize.cy + h / 10)),
                     top.c_str(), static_cast<int>(top.size()));
            bottomFont.Reset(StampFont(4 - fontHeight / 2, kSecondLineWeight, m_FaceName));
            const SIZE bottomSize = MeasureText(screen.Get(), bottomFont.Get(), bottom);
            fontSelected.Select(bottomFont.Get());
            TextOutW(meta, Cut((w - bottomSize.cx) / 2), Cut(h / 2 + h / 10), bottom.c_str(),
                     static_cast<int>(bottom.size()));
        }
        m_LastText = top;
    }
    *metafile = CloseEnhMetaFile(meta);
    return *metafile != nullptr ? S_OK : E_FAIL;
}
