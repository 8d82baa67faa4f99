// DirectWrite's text services: text formats over the installed faces and DrawText on the
// Direct2D target.
#include <gtest/gtest.h>

#include "platform/d2d/DWriteText.h"
#include "support/D2dTestTarget.h"

namespace {

// The limits start the wrong way round so that the first dark pixel sets all four. With no ink,
// right and bottom stay at -1 and count at 0. The limits are inclusive.
struct InkRows {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1, count = 0;
};

InkRows FindDark(const GdiTestBitmap& b, int w, int h) {
    InkRows r;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = b.At(x, y);
            // Red alone is enough because the text is black on white. The halfway threshold leaves
            // out the fainter pixels at the edges of letters.
            if (GetRValue(c) < 128) {
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                ++r.count;
            }
        }
    }
    return r;
}

class TextDirectWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The services are set for the whole process, so TearDown removes them again.
        InstallDWriteTextServices();
        CComPtr<IUnknown> unknown;
        ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &unknown),
                  S_OK);
        // A plain pointer that holds no reference of its own. unknownRef keeps the factory alive
        // for as long as the test uses it.
        factory = static_cast<IDWriteFactory*>(static_cast<IUnknown*>(unknown));
        unknownRef = unknown;
    }
    void TearDown() override { SetDWriteTextServices(nullptr); }
    CComPtr<IDWriteTextFormat> Format(float size,
                                      DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL) {
        CComPtr<IDWriteTextFormat> format;
        EXPECT_EQ(factory->CreateTextFormat(u"Arial", nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                            DWRITE_FONT_STRETCH_NORMAL, size, u"", &format),
                  S_OK);
        return format;
    }
    InkRows Draw(const char16_t* text, IDWriteTextFormat* format, D2D1_RECT_F rect) {
        // Starts from white each time, so ink from an earlier call is not counted again.
        t.bitmap.Fill(RGB(255, 255, 255));
        auto black = t.Brush(ColorF(0, 0, 0));
        t.target->BeginDraw();
        t.target->DrawText(text, UINT32(std::u16string_view(text).size()), format, rect, black);
        EXPECT_EQ(t.target->EndDraw(), S_OK);
        return FindDark(t.bitmap, 200, 100);
    }
    CComPtr<IUnknown> unknownRef;
    IDWriteFactory* factory = nullptr;
    D2dTestTarget t{200, 100};
};

TEST_F(TextDirectWriteTest, DrawsTheTextInItsLayoutRectangle) {
    CComPtr<IDWriteTextFormat> format = Format(17.0f);
    ASSERT_TRUE(format);
    // Far wider and taller than the bitmap, so the rectangle causes no wrapping.
    const InkRows ink = Draw(u"Hello", format, D2D1_RECT_F{10, 20, 10010, 100020});
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 13);
    EXPECT_GE(ink.top, 20);
    // The text size of 17 plus 4 for the rest of the line gives a limit of 41.
    EXPECT_LE(ink.bottom, 20 + 17 + 4);
    EXPECT_GT(ink.right, 40);
}

TEST_F(TextDirectWriteTest, HardBreaksStartNewLines) {
    CComPtr<IDWriteTextFormat> format = Format(17.0f);
    const InkRows one = Draw(u"H", format, D2D1_RECT_F{10, 5, 10010, 100005});
    const InkRows two = Draw(u"H\r\nH", format, D2D1_RECT_F{10, 5, 10010, 100005});
    EXPECT_EQ(two.top, one.top);
    // The carriage return and line feed must count as one break. The second line sits between 17
    // and 23 lower, where two breaks would move it about twice as far.
    EXPECT_GT(two.bottom - one.bottom, 17);
    EXPECT_LT(two.bottom - one.bottom, 23);
    EXPECT_EQ(two.right, one.right);
}

TEST_F(TextDirectWriteTest, WrapsAtBlanksToTheRectangle) {
    CComPtr<IDWriteTextFormat> format = Format(17.0f);
    const InkRows wide = Draw(u"HH HH", format, D2D1_RECT_F{10, 5, 10010, 100005});
    // The rectangle is 40 - 10 = 30 wide, too narrow for both words on one line.
    const InkRows narrow = Draw(u"HH HH", format, D2D1_RECT_F{10, 5, 40, 100005});
    EXPECT_LT(narrow.right, wide.right);
    EXPECT_GT(narrow.bottom, wide.bottom + 10);
}

TEST_F(TextDirectWriteTest, RefusesFormatsItDidNotMake) {
    // Lives on the stack, so the reference counts are fixed numbers and nothing is ever deleted.
    struct Foreign : IDWriteTextFormat {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } foreign;
    D2dPath path;
    // Calls the layout service directly because DrawText returns no result that could show the
    // error.
    EXPECT_EQ(DWriteTextStandIn().layoutText(u"a", 1, &foreign, D2D1_RECT_F{0, 0, 10, 10},
                                             D2D1_DRAW_TEXT_OPTIONS_NONE,
                                             DWRITE_MEASURING_MODE_NATURAL, path),
              E_INVALIDARG);
    CComPtr<IDWriteTextFormat> format = Format(12.0f);
    CComPtr<IUnknown> asUnknown;
    EXPECT_EQ(format->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&asUnknown)), S_OK);
}

TEST_F(TextDirectWriteTest, BoldIsHeavier) {
    CComPtr<IDWriteTextFormat> normal = Format(30.0f);
    CComPtr<IDWriteTextFormat> bold = Format(30.0f, DWRITE_FONT_WEIGHT_BOLD);
    // A plain stem makes the count of dark pixels depend almost wholly on the weight.
    const int thin = Draw(u"l", normal, D2D1_RECT_F{10, 5, 10010, 100005}).count;
    const int heavy = Draw(u"l", bold, D2D1_RECT_F{10, 5, 10010, 100005}).count;
    EXPECT_GT(heavy, thin);
}

} // namespace
