// Fonts matched to the installed faces, their metrics and text extents.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"

namespace {

// Asks GDI about fonts of known height and holds its answers against ranges and against each
// other, because the exact metrics depend on the installed faces. Five of the tests fill a
// LOGFONTW with Font and pass it to FontOnScreen, which keeps the font selected in a screen
// context until the end of its scope; metrics and extents are read through it. The other two call
// GDI directly, since there the stored fields and the handles themselves are the subject.
LOGFONTW Font(LONG height, const char16_t* face, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    // The bound keeps the last element at the zero set by f{}, so a face name of 32 characters or
    // more is cut to 31 and stays terminated.
    for (int i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) {
        f.lfFaceName[i] = face[i];
    }
    return f;
}

// A screen context with a font selected for one test.
class FontOnScreen {
public:
    explicit FontOnScreen(const LOGFONTW& f)
        : dc(GetDC(nullptr)), font(CreateFontIndirectW(&f)), old(SelectObject(dc, font)) {}
    ~FontOnScreen() {
        // The old object goes back first: a font should not be deleted while a context still holds
        // it.
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
    }
    TEXTMETRICW Metrics() const {
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(dc, &tm));
        return tm;
    }
    SIZE Extent(const char16_t* text) const {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(dc, text, int(std::u16string_view(text).size()), &size));
        return size;
    }
    // Members initialise in this order, and the initialiser of old needs both dc and font.
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

TEST(TextFontTest, ArialAtMinus16HasPlausibleMetrics) {
    FontOnScreen s(Font(-16, u"Arial"));
    ASSERT_NE(s.font, nullptr);
    const TEXTMETRICW tm = s.Metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 17);
    EXPECT_LE(tm.tmHeight, 19);
    EXPECT_GE(tm.tmAscent, 14);
    EXPECT_LE(tm.tmAscent, 15);
    EXPECT_GE(tm.tmDescent, 3);
    EXPECT_LE(tm.tmDescent, 4);
    // A negative height asks for the character height without internal leading, so a cell of 18 at
    // -16 must report a leading of 2.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
    EXPECT_GE(tm.tmAveCharWidth, 6);
    EXPECT_LE(tm.tmAveCharWidth, 9);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH); // set means variable pitch, as in GDI
}

TEST(TextFontTest, PositiveHeightIsTheCellHeight) {
    for (LONG h : {10, 24, 1000, 5000}) {
        FontOnScreen s(Font(h, u"Arial"));
        EXPECT_EQ(s.Metrics().tmHeight, h) << h;
    }
    // Height 0 asks for a default size, so only its sign can be checked.
    FontOnScreen zero(Font(0, u"Arial"));
    EXPECT_GT(zero.Metrics().tmHeight, 0);
}

TEST(TextFontTest, ExtentsAddWholeAdvances) {
    FontOnScreen s(Font(-16, u"Arial"));
    const SIZE i = s.Extent(u"i");
    const SIZE w = s.Extent(u"W");
    const SIZE iw = s.Extent(u"iW");
    // Advances are whole pixels without kerning: widths of 4 and 15 would have to give 19.
    EXPECT_EQ(iw.cx, i.cx + w.cx);
    EXPECT_GT(w.cx, i.cx);
    EXPECT_EQ(iw.cy, s.Metrics().tmHeight);
    EXPECT_EQ(s.Extent(u"").cx, 0);
    SIZE none{};
    EXPECT_FALSE(GetTextExtentPoint32W(s.dc, u"a", -1, &none));
    EXPECT_FALSE(GetTextExtentPoint32W(s.dc, nullptr, 2, &none));
}

TEST(TextFontTest, MonospaceFaceAdvancesEvenly) {
    FontOnScreen s(Font(-20, u"Courier New"));
    EXPECT_EQ(s.Extent(u"iiii").cx, s.Extent(u"WWWW").cx);
    // The flag's sense is the reverse of its name: clear means fixed pitch.
    EXPECT_FALSE(s.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH);
}

TEST(TextFontTest, BoldFaceIsWiderAndUnknownFaceStillServes) {
    FontOnScreen normal(Font(-40, u"Arial"));
    FontOnScreen bold(Font(-40, u"Arial", FW_BOLD));
    FontOnScreen unknown(Font(-40, u"No Such Face Anywhere"));
    EXPECT_GT(bold.Extent(u"mmmm").cx, normal.Extent(u"mmmm").cx);
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
    ASSERT_NE(unknown.font, nullptr);
    EXPECT_GT(unknown.Extent(u"mmmm").cx, 0);
}

TEST(TextFontTest, CreateFontWKeepsEveryField) {
    HFONT font = CreateFontW(-30, 0, 450, 450, 800, TRUE, FALSE, TRUE, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, PROOF_QUALITY, DEFAULT_PITCH, u"Times New Roman");
    ASSERT_NE(font, nullptr);
    LOGFONTW f{};
    // The call returns the bytes it stored, so equality shows that the whole structure was filled.
    ASSERT_EQ(GetObjectW(font, sizeof f, &f), int(sizeof f));
    EXPECT_EQ(f.lfHeight, -30);
    EXPECT_EQ(f.lfEscapement, 450);
    EXPECT_EQ(f.lfWeight, 800);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfStrikeOut, 1);
    EXPECT_EQ(f.lfOutPrecision, OUT_TT_PRECIS);
    EXPECT_EQ(std::u16string_view(f.lfFaceName), u"Times New Roman");
    EXPECT_EQ(GetObjectType(font), DWORD(OBJ_FONT));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST(TextFontTest, StockFontAndStaleHandles) {
    HDC dc = GetDC(nullptr);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm)); // the system font a new context holds
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_FALSE(GetTextMetricsW(dc, nullptr));
    ReleaseDC(nullptr, dc);
    // A number that came from no GDI call must be refused as a handle.
    EXPECT_FALSE(GetTextMetricsW(reinterpret_cast<HDC>(uintptr_t{0x7123456}), &tm));
}

} // namespace
