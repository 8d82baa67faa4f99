#include "platform/gdi/GdiStock.h"

#include <array>
#include <memory>

#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiHandleTable.h"

namespace {

constexpr int kStockCount = DC_PEN + 1;

struct StockBrushRow {
    int index;
    COLORREF color;
    UINT style;
};
constexpr StockBrushRow kBrushes[] = {
    {WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID}, {LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID},
    {GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID},  {DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID},
    {BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID},       {NULL_BRUSH, 0, BS_NULL},
    {DC_BRUSH, RGB(255, 255, 255), BS_SOLID},
};

struct StockPenRow {
    int index;
    COLORREF color;
    DWORD style;
};
constexpr StockPenRow kPens[] = {
    {WHITE_PEN, RGB(255, 255, 255), PS_SOLID},
    {BLACK_PEN, RGB(0, 0, 0), PS_SOLID},
    {NULL_PEN, 0, PS_NULL},
    {DC_PEN, RGB(0, 0, 0), PS_SOLID},
};

struct StockFontRow {
    int index;
    LONG height;
    LONG weight;
    BYTE pitchAndFamily;
    const char16_t* face;
};
constexpr StockFontRow kFonts[] = {
    {OEM_FIXED_FONT, 12, 400, 0x31, u"Courier New"},
    {ANSI_FIXED_FONT, 12, 400, 0x31, u"Courier New"},
    {ANSI_VAR_FONT, 12, 400, 0x22, u"Arial"},
    {SYSTEM_FONT, 16, 700, 0x22, u"Arial"},
    {DEVICE_DEFAULT_FONT, 16, 700, 0x22, u"Arial"},
    {SYSTEM_FIXED_FONT, 16, 400, 0x31, u"Courier New"},
    {DEFAULT_GUI_FONT, -11, 400, 0x22, u"Arial"},
};

// The twenty colours of the default palette: the sixteen of VGA and four reserved ones.
constexpr PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

uint32_t AddStock(std::unique_ptr<GdiObject> object) {
    object->m_Stock = true;
    return GdiHandleTable::Get().Add(std::move(object));
}

std::unique_ptr<GdiObject> MakeStock(int index) {
    for (const StockBrushRow& row : kBrushes) {
        if (row.index == index) {
            auto brush = std::make_unique<GdiBrush>();
            brush->m_Style = row.style;
            brush->m_Color = row.color;
            brush->m_DcBrush = index == DC_BRUSH;
            return brush;
        }
    }
    for (const StockPenRow& row : kPens) {
        if (row.index == index) {
            auto pen = std::make_unique<GdiPen>();
            pen->m_Style = row.style;
            pen->m_Width = 0;
            pen->m_Color = row.color;
            pen->m_DcPen = index == DC_PEN;
            return pen;
        }
    }
    for (const StockFontRow& row : kFonts) {
        if (row.index == index) {
            auto font = std::make_unique<GdiFont>();
            font->m_LogFont.lfHeight = row.height;
            font->m_LogFont.lfWeight = row.weight;
            font->m_LogFont.lfPitchAndFamily = row.pitchAndFamily;
            for (size_t i = 0; row.face[i] != 0 && i + 1 < LF_FACESIZE; ++i) {
                font->m_LogFont.lfFaceName[i] = row.face[i];
            }
            return font;
        }
    }
    if (index == DEFAULT_PALETTE) {
        auto palette = std::make_unique<GdiPalette>();
        palette->m_Entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
        return palette;
    }
    return nullptr;
}

} // namespace

uint32_t StockObjectValue(int index) {
    static std::array<uint32_t, kStockCount> values{};
    if (index < 0 || index >= kStockCount) {
        return 0;
    }
    if (values[index] == 0) {
        if (std::unique_ptr<GdiObject> object = MakeStock(index)) {
            values[index] = AddStock(std::move(object));
        }
    }
    return values[index];
}

uint32_t DefaultBitmapValue() {
    static uint32_t value = 0;
    if (value == 0) {
        GdiBitmap::Format format;
        format.width = 1;
        format.height = 1;
        format.bitCount = 1;
        format.monochrome = true;
        format.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        if (std::unique_ptr<GdiBitmap> bitmap = GdiBitmap::Create(format)) {
            value = AddStock(std::move(bitmap));
        }
    }
    return value;
}
