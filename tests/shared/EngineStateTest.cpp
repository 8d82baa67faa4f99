#include "shared/EngineState.h"

#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct NumberDefault {
    const char* name;
    double actual;
    double expected;
};

struct TextDefault {
    const char* name;
    std::u16string actual;
    std::u16string expected;
    size_t size;
    size_t expectedSize;
};

TEST(EngineStateTest, DefaultsOfEveryField) {
    auto s = std::make_unique<EngineState>();
    const NumberDefault numbers[] = {
        {"m_SysColorFace", double(s->m_SysColorFace), 0},
        {"m_ScreenWidth", double(s->m_ScreenWidth), 0},
        {"m_ScreenHeight", double(s->m_ScreenHeight), 0},
        {"m_LastError", double(s->m_LastError), 0},
        {"m_DibIsUpdated", double(s->m_DibIsUpdated), 0},
        {"m_FileLeft", double(s->m_FileLeft), 0},
        {"m_FileTop", double(s->m_FileTop), 0},
        {"m_BackBufferX", double(s->m_BackBufferX), 0},
        {"m_BackBufferY", double(s->m_BackBufferY), 0},
        {"m_ActiveFile", double(s->m_ActiveFile), 0},
        {"m_FileCount", double(s->m_FileCount), 0},
        {"m_CreatingElement", double(s->m_CreatingElement), 0},
        {"m_ElementSelected", double(s->m_ElementSelected), 0},
        {"m_MouseDisabled", double(s->m_MouseDisabled), 0},
        {"m_EditOldRedlines", double(s->m_EditOldRedlines), 0},
        {"m_DrawType", double(s->m_DrawType), 0},
        {"m_DrawSubType", double(s->m_DrawSubType), 0},
        {"m_DrawAlternative", double(s->m_DrawAlternative), 0},
        {"m_Rotation", double(s->m_Rotation), 0},
        {"m_Layer", double(s->m_Layer), 1},
        {"m_Monochrome", double(s->m_Monochrome), 0},
        {"m_MonoColor", double(s->m_MonoColor), 0},
        {"m_FileType", double(s->m_FileType), 0},
        {"m_FolderType", double(s->m_FolderType), 0},
        {"m_Color", double(s->m_Color), 255},
        {"m_FillColor", double(s->m_FillColor), 255},
        {"m_LineSize", double(s->m_LineSize), 1},
        {"m_RubberSize", double(s->m_RubberSize), 8},
        {"m_LineStyle", double(s->m_LineStyle), 0},
        {"m_HatchStyle", double(s->m_HatchStyle), 3},
        {"m_Marker", double(s->m_Marker), 0},
        {"m_ScreenRelative", double(s->m_ScreenRelative), 1},
        {"lfHeight", double(s->m_LogFont.lfHeight), -16},
        {"lfWidth", double(s->m_LogFont.lfWidth), 0},
        {"lfEscapement", double(s->m_LogFont.lfEscapement), 0},
        {"lfOrientation", double(s->m_LogFont.lfOrientation), 0},
        {"lfWeight", double(s->m_LogFont.lfWeight), 400},
        {"lfItalic", double(s->m_LogFont.lfItalic), 0},
        {"lfUnderline", double(s->m_LogFont.lfUnderline), 0},
        {"lfStrikeOut", double(s->m_LogFont.lfStrikeOut), 0},
        {"lfCharSet", double(s->m_LogFont.lfCharSet), 1},
        {"lfOutPrecision", double(s->m_LogFont.lfOutPrecision), 3},
        {"lfClipPrecision", double(s->m_LogFont.lfClipPrecision), 2},
        {"lfQuality", double(s->m_LogFont.lfQuality), 1},
        {"lfPitchAndFamily", double(s->m_LogFont.lfPitchAndFamily), 0x22},
        {"m_DimensionScale", s->m_DimensionScale, 1.0},
        {"m_DimensionPrecision", double(s->m_DimensionPrecision), 2},
        {"m_MouseRefresh", double(s->m_MouseRefresh), 0},
        {"m_MouseStatus", double(s->m_MouseStatus), 0},
        {"m_MouseAction", double(s->m_MouseAction), 0},
        {"m_AllowRotatedText", double(s->m_AllowRotatedText), 1},
        {"m_ExportTextEntities", double(s->m_ExportTextEntities), 0},
        {"m_AdministratorMode", double(s->m_AdministratorMode), 0},
        {"m_HideMeasureText", double(s->m_HideMeasureText), 0},
        {"m_RevCloudStyle", double(s->m_RevCloudStyle), 1},
        {"m_DefLabelLayout2", double(s->m_DefLabelLayout2), 0},
        {"m_DefLabelAngle", double(s->m_DefLabelAngle), 0},
        {"m_DefNoLabelBox", double(s->m_DefNoLabelBox), 0},
        {"m_DefIncludePerimeter", double(s->m_DefIncludePerimeter), 0},
        {"m_DefIncludeVolume", double(s->m_DefIncludeVolume), 0},
        {"m_SharedSurface", double(s->m_SharedSurface), 0},
        {"m_ClipboardFormat", double(s->m_ClipboardFormat), 0},
        {"m_ShapeSize", s->m_ShapeSize, 5.0},
        {"m_OrthoMode", double(s->m_OrthoMode), 0},
        {"m_EditRectAsPolygon", double(s->m_EditRectAsPolygon), 0},
        {"m_ForceGdi", double(s->m_ForceGdi), 1},
        {"m_EnableDirect2D", double(s->m_EnableDirect2D), 0},
        {"m_Enable360Mode", double(s->m_Enable360Mode), 0},
        {"m_HighlightLineOpacity", s->m_HighlightLineOpacity, 0.7},
        {"m_HighlightFillOpacity", s->m_HighlightFillOpacity, 0.7},
        {"m_HatchSpacing", s->m_HatchSpacing, 8.0},
        {"m_ScratchPoints.size", double(s->m_ScratchPoints.size()), 0},
        {"m_ScratchPoints.capacity", double(s->m_ScratchPoints.capacity()), 5000},
        {"m_ScratchDevPoints.capacity", double(s->m_ScratchDevPoints.capacity()), 5000},
    };
    for (const NumberDefault& row : numbers)
        EXPECT_EQ(row.actual, row.expected) << row.name;

    const TextDefault texts[] = {
        {"m_Signature", std::u16string(FixedTextView(s->m_Signature)), u"Unknown",
         std::size(s->m_Signature), 100},
        {"m_FileExtension", std::u16string(FixedTextView(s->m_FileExtension)), u"XCM",
         std::size(s->m_FileExtension), 260},
        {"m_FolderPath", std::u16string(FixedTextView(s->m_FolderPath)), u"",
         std::size(s->m_FolderPath), 260},
        {"m_RedText", std::u16string(FixedTextView(s->m_RedText)), u"", std::size(s->m_RedText),
         8000},
        {"m_Hyperlink", std::u16string(FixedTextView(s->m_Hyperlink)), u"",
         std::size(s->m_Hyperlink), 4000},
        {"m_StatusText", std::u16string(FixedTextView(s->m_StatusText)), u"",
         std::size(s->m_StatusText), 2048},
        {"m_DimensionName", std::u16string(FixedTextView(s->m_DimensionName)), u"mm",
         std::size(s->m_DimensionName), 25},
        {"m_AreaName", std::u16string(FixedTextView(s->m_AreaName)), u"", std::size(s->m_AreaName),
         25},
        {"m_VolumeName", std::u16string(FixedTextView(s->m_VolumeName)), u"",
         std::size(s->m_VolumeName), 25},
        {"lfFaceName", std::u16string(FixedTextView(s->m_LogFont.lfFaceName)), u"Arial",
         std::size(s->m_LogFont.lfFaceName), 32},
    };
    for (const TextDefault& row : texts) {
        EXPECT_EQ(row.actual, row.expected) << row.name;
        EXPECT_EQ(row.size, row.expectedSize) << row.name;
    }

    // Platform objects are made by the engine object, not here.
    EXPECT_EQ(s->m_pControl, nullptr);
    EXPECT_EQ(s->m_pScreenDib, nullptr);
    EXPECT_EQ(s->m_hMemDC, nullptr);
    EXPECT_EQ(s->m_hOrgBitmap, nullptr);
    EXPECT_EQ(s->m_hSharedDib, nullptr);
    EXPECT_EQ(s->m_pD2DFactory, nullptr);
    EXPECT_EQ(s->m_hD2D1, nullptr);
    EXPECT_EQ(s->m_pRenderTarget, nullptr);
    EXPECT_EQ(s->m_pMemDCTarget, nullptr);
    EXPECT_EQ(s->m_pHostDCTarget, nullptr);
    EXPECT_EQ(s->m_pDWriteFactory, nullptr);
    for (HBITMAP bitmap : s->m_Bitmaps)
        EXPECT_EQ(bitmap, nullptr);
    for (auto* style : s->m_pStrokeStyles)
        EXPECT_EQ(style, nullptr);
    for (const OwnedPage& file : s->m_Files)
        EXPECT_EQ(file.get(), nullptr);
    EXPECT_EQ(std::size(s->m_Files), 200u);
    ASSERT_EQ(std::size(s->m_LayerEnable), 1000u);
    for (int layer = 0; layer < 1000; ++layer)
        EXPECT_EQ(s->m_LayerEnable[layer], 1) << layer;
}

TEST(EngineStateTest, LayerOutsideTableIsNeverOn) {
    auto s = std::make_unique<EngineState>();
    EXPECT_TRUE(s->IsLayerEnabled(0));
    EXPECT_TRUE(s->IsLayerEnabled(999));
    EXPECT_FALSE(s->IsLayerEnabled(-1));
    EXPECT_FALSE(s->IsLayerEnabled(1000));
    s->m_LayerEnable[5] = 0;
    EXPECT_FALSE(s->IsLayerEnabled(5));
}

TEST(EngineStateTest, ScratchArraysRefuseWritesPastTheirEnd) {
    auto s = std::make_unique<EngineState>();
    auto& points = s->m_ScratchPoints;
    for (size_t i = 0; i < points.capacity(); ++i)
        ASSERT_TRUE(points.TryPush(Point3D{double(i), 1.0, 0.0}));
    EXPECT_EQ(points.size(), 5000u);
    EXPECT_FALSE(points.TryPush(Point3D{-1.0, -1.0, -1.0}));
    EXPECT_FALSE(points.Set(5000, Point3D{-1.0, -1.0, -1.0}));
    EXPECT_FALSE(points.Resize(5001));
    EXPECT_EQ(points.size(), 5000u);
    EXPECT_EQ(points[4999].x, 4999.0);
    EXPECT_EQ(points[5000].x, 0.0); // reading past the end yields an empty point
    EXPECT_EQ(points[size_t(-1)].x, 0.0);

    auto& dev = s->m_ScratchDevPoints;
    EXPECT_TRUE(dev.Set(4, POINT{7, 8}));
    EXPECT_EQ(dev.size(), 5u);
    EXPECT_EQ(dev.data()[4].x, 7);
    EXPECT_FALSE(dev.Set(5000, POINT{1, 1}));
    dev.Clear();
    EXPECT_TRUE(dev.empty());
}

TEST(FixedTextTest, CopiesAreCutAndEndWithNul) {
    char16_t field[4];
    for (char16_t& c : field)
        c = u'x';
    EXPECT_FALSE(CopyFixedText(field, u"abcdef"));
    EXPECT_EQ(std::u16string(FixedTextView(field)), u"abc");
    EXPECT_EQ(field[3], 0);
    EXPECT_TRUE(CopyFixedText(field, u"ab"));
    EXPECT_EQ(std::u16string(FixedTextView(field)), u"ab");
    EXPECT_EQ(field[3], 0); // the rest is cleared
    EXPECT_TRUE(CopyFixedText(field, static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(FixedTextLength(field), 0u);
    EXPECT_TRUE(CopyFixedText(field, u"abc"));
    EXPECT_EQ(FixedTextLength(field), 3u);
    // A cut never leaves half of a surrogate pair behind.
    EXPECT_FALSE(CopyFixedText(field, u"ab\U0001F600"));
    EXPECT_EQ(std::u16string(FixedTextView(field)), u"ab");
    EXPECT_EQ(field[2], 0);
    EXPECT_EQ(field[3], 0);
}

} // namespace
