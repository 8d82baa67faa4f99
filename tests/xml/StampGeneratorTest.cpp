// Stamp pictures: sizes, scaling, colours and mix modes, read back from the metafile's records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Emf.h"
#include "platform/gdi/Text.h"
#include "xml/CStampGenerator.h"

namespace {

// Values gathered from one metafile, each vector in playback order, so index 0 is the first record
// of its kind. Entry i of roundRects and corners comes from the same record.
struct Records {
    std::vector<DWORD> types;
    std::vector<COLORREF> brushColors;
    std::vector<DWORD> penWidths;
    std::vector<COLORREF> penColors;
    std::vector<LOGFONTW> fonts;
    std::vector<RECT> roundRects;
    std::vector<SIZE> corners;
    std::vector<POINT> textAt;
    std::vector<std::u16string> texts;
    std::vector<COLORREF> textColors;
    // Starts as the mode a new device context has, so a metafile that never sets a mix mode reads
    // as R2_COPYPEN.
    int ropBeforeRoundRect = R2_COPYPEN;
};

// Reads four bytes at a byte offset from the record's start, where the type and size fill the
// first 8. Copying avoids reading the record through a pointer of another type.
DWORD At(const ENHMETARECORD* r, size_t offset) {
    DWORD v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(r) + offset, 4);
    return v;
}

// Enumeration callback that EnumEnhMetaFile runs once per record; data carries the Records address
// passed in by Read. It draws nothing.
int CALLBACK Collect(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data) {
    auto* out = reinterpret_cast<Records*>(data);
    out->types.push_back(r->iType);
    switch (r->iType) {
    case EMR_CREATEBRUSHINDIRECT:
        out->brushColors.push_back(At(r, 16));
        break;
    case EMR_CREATEPEN:
        out->penWidths.push_back(At(r, 16));
        out->penColors.push_back(At(r, 24));
        break;
    case EMR_EXTCREATEFONTINDIRECTW: {
        LOGFONTW f;
        std::memcpy(&f, reinterpret_cast<const BYTE*>(r) + 12, sizeof(f));
        out->fonts.push_back(f);
        break;
    }
    case EMR_SETROP2:
        // Later mode changes, such as a restore after drawing, must not overwrite the mode the box
        // was drawn with.
        if (out->roundRects.empty()) {
            out->ropBeforeRoundRect = static_cast<int>(At(r, 8));
        }
        break;
    case EMR_ROUNDRECT:
        out->roundRects.push_back(RECT{static_cast<LONG>(At(r, 8)), static_cast<LONG>(At(r, 12)),
                                       static_cast<LONG>(At(r, 16)), static_cast<LONG>(At(r, 20))});
        out->corners.push_back(SIZE{static_cast<LONG>(At(r, 24)), static_cast<LONG>(At(r, 28))});
        break;
    case EMR_SETTEXTCOLOR:
        out->textColors.push_back(At(r, 8));
        break;
    case EMR_EXTTEXTOUTW: {
        // The cast to LONG brings back the sign: a start at -5 is stored as 0xFFFFFFFB and has to
        // compare as less than 0.
        out->textAt.push_back(POINT{static_cast<LONG>(At(r, 36)), static_cast<LONG>(At(r, 40))});
        const DWORD n = At(r, 44);
        std::u16string text(n, u'\0');
        // The string's offset counts from the start of the record, and its length n is in two-byte
        // characters, hence n * 2 bytes.
        std::memcpy(text.data(), reinterpret_cast<const BYTE*>(r) + At(r, 48), n * 2);
        out->texts.push_back(text);
        break;
    }
    default:
        break;
    }
    // Zero would stop the enumeration and make EnumEnhMetaFile report failure.
    return 1;
}

// No device context is needed because Collect only inspects records. The check is EXPECT, since
// ASSERT cannot be used in a function that returns a value.
Records Read(HENHMETAFILE emf) {
    Records out;
    EXPECT_TRUE(EnumEnhMetaFile(nullptr, emf, Collect, &out, nullptr));
    return out;
}

TEST(StampGeneratorTest, LargeFontsAreDrawnAtAThousandWithTheBoxScaled) {
    struct Case {
        int32_t font;
        double w, h;
        LONG lfHeight;
        RECT box;
        DWORD pen;
        LONG corner;
    };
    // Font 2000 is drawn at 1000, so the box halves from 4000 x 1000 to 2000 x 500 and the pen
    // drops from 3 to 1. A negative size flips the sign of lfHeight but scales the same way.
    // Exactly 1000 is still unscaled. Corners are 7% of the drawn width: 2000 gives 140, 500 gives
    // 35.
    const Case cases[] = {
        {2000, 4000, 1000, -1000, {0, 0, 2000, 500}, 1, 140},
        {-2000, 4000, 1000, 1000, {0, 0, 2000, 500}, 1, 140},
        {1000, 4000, 1000, -1000, {0, 0, 4000, 1000}, 3, 280},
        {40, 500, 100, -40, {0, 0, 500, 100}, 3, 35},
    };
    for (const Case& c : cases) {
        CStampGenerator stamp;
        stamp.SetPenColor(RGB(0, 0, 200));
        HENHMETAFILE emf = nullptr;
        ASSERT_EQ(stamp.Generate(&emf, u"APPROVED", c.font, c.w, c.h), S_OK);
        const Records r = Read(emf);
        ASSERT_EQ(r.fonts.size(), 1u);
        EXPECT_EQ(r.fonts[0].lfHeight, c.lfHeight) << c.font;
        EXPECT_EQ(r.fonts[0].lfWeight, 800);
        EXPECT_EQ(std::u16string(r.fonts[0].lfFaceName), u"Times New Roman");
        ASSERT_EQ(r.roundRects.size(), 1u);
        EXPECT_EQ(r.roundRects[0].right, c.box.right) << c.font;
        EXPECT_EQ(r.roundRects[0].bottom, c.box.bottom) << c.font;
        EXPECT_EQ(r.corners[0].cx, c.corner) << c.font;
        ASSERT_EQ(r.penWidths.size(), 1u);
        EXPECT_EQ(r.penWidths[0], c.pen) << c.font;
        EXPECT_EQ(r.penColors[0], RGB(0, 0, 200));
        EXPECT_EQ(stamp.m_LastText, u"APPROVED");
        ASSERT_EQ(r.texts.size(), 1u);
        EXPECT_EQ(r.texts[0], u"APPROVED");
        DeleteEnhMetaFile(emf);
    }
}

TEST(StampGeneratorTest, FillColourAndMixModeFollowTheOpacity) {
    struct Case {
        double opacity;
        COLORREF fill;
        int rop;
    };
    // Only full opacity copies the fill over the background. Below it the mode is R2_MASKPEN,
    // which ANDs fill and background, so a white fill leaves what lies beneath visible. The tint
    // pales from 208 to 230 at 0.9 and is already pure white at 0.79.
    const Case cases[] = {{1.0, RGB(255, 208, 208), R2_COPYPEN},
                          {0.9, RGB(255, 230, 230), R2_MASKPEN},
                          {0.79, RGB(255, 255, 255), R2_MASKPEN},
                          {0.2, RGB(255, 255, 255), R2_MASKPEN}};
    for (const Case& c : cases) {
        CStampGenerator stamp;
        stamp.SetOpacity(c.opacity);
        HENHMETAFILE emf = nullptr;
        ASSERT_EQ(stamp.Generate(&emf, u"Void", 30, 300, 80), S_OK);
        const Records r = Read(emf);
        ASSERT_EQ(r.brushColors.size(), 1u);
        EXPECT_EQ(r.brushColors[0], c.fill) << c.opacity;
        EXPECT_EQ(r.ropBeforeRoundRect, c.rop) << c.opacity;
        ASSERT_FALSE(r.textColors.empty());
        // No pen colour is set in this test, so red is the generator's default. The last colour
        // set is the one checked, as earlier ones may be recorded too.
        EXPECT_EQ(r.textColors.back(), RGB(255, 0, 0));
        DeleteEnhMetaFile(emf);
    }
}

TEST(StampGeneratorTest, TextIsCentredAndMayStartLeftOfTheBox) {
    CStampGenerator stamp;
    HENHMETAFILE emf = nullptr;
    ASSERT_EQ(stamp.Generate(&emf, u"A RATHER LONG STAMP TEXT", 40, 60, 50), S_OK);
    Records r = Read(emf);
    ASSERT_EQ(r.textAt.size(), 1u);
    // The text is wider than the 60-unit box, so centring pushes its start past the left edge; it
    // is not clamped to 0.
    EXPECT_LT(r.textAt[0].x, 0);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    // The first call, with no buffer, returns the size in bytes; the second fills the vector.
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bits.size()), bits.data());
    const std::u16string description(
        reinterpret_cast<const char16_t*>(bits.data() + h.offDescription), h.nDescription);
    // The explicit length keeps the embedded nulls, which would otherwise end the string early: 8
    // + 1 + 5 + 2 = 16 characters.
    EXPECT_EQ(description, std::u16string(u"Vantrell\0Stamp\0\0", 16));
    DeleteEnhMetaFile(emf);

    ASSERT_EQ(stamp.Generate(&emf, u"OK", 40, 600, 100), S_OK);
    r = Read(emf);
    ASSERT_EQ(r.textAt.size(), 1u);
    // The box's middle is 300, so a start between 200 and 300 means centred text less than 200
    // wide.
    EXPECT_GT(r.textAt[0].x, 200);
    EXPECT_LT(r.textAt[0].x, 300);
    EXPECT_GT(r.textAt[0].y, 0);
    DeleteEnhMetaFile(emf);
}

TEST(StampGeneratorTest, TwoLineStamps) {
    CStampGenerator stamp;
    HENHMETAFILE emf = nullptr;
    // With these flags combined, the main text is upper-cased and drawn first, and the smaller
    // line follows below it.
    ASSERT_EQ(stamp.GenerateTwoLine(&emf, u"by me", 1 | 8 | 16, u"checked", 40, 400, 200), S_OK);
    Records r = Read(emf);
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], u"CHECKED");
    EXPECT_EQ(r.texts[1], u"by me");
    ASSERT_EQ(r.fonts.size(), 2u);
    EXPECT_EQ(r.fonts[0].lfHeight, -40);
    // The second line's height derives from half the main font: 4 - 40 / 2 = -16.
    EXPECT_EQ(r.fonts[1].lfHeight, 4 - 20);
    EXPECT_EQ(r.fonts[1].lfWeight, 700);
    EXPECT_EQ(r.penWidths[0], 3u);
    // Corners here are 40 for a width of 400, not the 28 that the 7% of the one-line stamps would
    // give.
    EXPECT_EQ(r.corners[0].cx, 40);
    EXPECT_EQ(r.ropBeforeRoundRect, R2_MASKPEN);
    // 100 is the middle of the 200-high box; the second line starts 20 below it, the main line
    // more than 20 above.
    EXPECT_EQ(r.textAt[1].y, 100 + 20);
    EXPECT_LT(r.textAt[0].y, 100 - 20);
    // The remembered text is the main line as drawn, in capitals, not the second line.
    EXPECT_EQ(stamp.m_LastText, u"CHECKED");
    DeleteEnhMetaFile(emf);
    // Without the flags: one hollow line as typed.
    ASSERT_EQ(stamp.GenerateTwoLine(&emf, u"ignored", 0, u"checked", 40, 400, 200), S_OK);
    r = Read(emf);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], u"checked");
    // A hollow box needs no brush of its own; selecting a stock brush leaves no create record.
    EXPECT_TRUE(r.brushColors.empty());
    EXPECT_EQ(r.ropBeforeRoundRect, R2_COPYPEN);
    DeleteEnhMetaFile(emf);
}

} // namespace
