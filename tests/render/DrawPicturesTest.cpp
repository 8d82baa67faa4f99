// Pictures as a user sees them: a bitmap's pixels filling the element's box, a metafile drawn
// into it, both turned by the element's Rotation and metafiles by a turned view, on GDI and
// with a Direct2D target current; exports read back from the recording host (the bitmap it
// receives, its size and placement); and pictures whose bytes or boxes cannot be trusted.
#include "BranchCanvas.h"
#include "engine/Resources.h"
#include "render/CHostBlockWriter.h"
#include "render/DrawOutput.h"
#include "render/PackedDib.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"
#include "support/PackedDibBytes.h"

#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"
#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A packed 24-bit DIB whose left half is one colour and right half another.
std::vector<uint8_t> HalvesDib(int w, int h, COLORREF left, COLORREF right) {
    const size_t stride = Dib24Stride(w);
    std::vector<uint8_t> block = PackedDib24(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = x < w / 2 ? left : right;
            uint8_t* p = block.data() + 40 + size_t(y) * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return block;
}

void FillBox(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, x1, y1, x2 + 1, y2 + 1); // no pen: the right and bottom edges stay out
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// The bytes of a metafile of 200 by 100 units: blue on the left half, red on the right.
std::vector<uint8_t> HalvesMetafile() {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    FillBox(meta, 0, 0, 100, 100, kBlue);
    FillBox(meta, 100, 0, 200, 100, kRed);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
    DeleteEnhMetaFile(emf);
    return bytes;
}

struct Scratch {
    Scratch() : dib(320, 240, 32) {}
    CRedDib dib;
};

class DrawPicturesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        t.state->m_pScreenDib = &scratch.dib;
        if (GetParam()) {
            ASSERT_TRUE(canvas.UseDirect2D());
        }
    }
    void TearDown() override {
        t.state->m_pScreenDib = nullptr;
        canvas.Flush();
        SaveBitmapPngOnFailure(canvas.dib.m_hBitmap, GetParam() ? "d2d" : "gdi");
    }

    CRedElement& Picture(int16_t subType, const std::vector<uint8_t>& bytes, Point3D a, Point3D b) {
        CRedElement& e = t.NewElement(ELEMENT_PICTURE, subType);
        EXPECT_TRUE(e.SetData(bytes.data(), uint32_t(bytes.size())));
        e.Box[0] = a;
        e.Box[1] = b;
        e.Rotation = 0;
        return e;
    }

    Scratch scratch;
    DrawTestPage t;
    BranchCanvas canvas{*t.state, 240, 160};
};

TEST_P(DrawPicturesTest, BitmapFillsItsBoxOnEveryOutput) {
    CRedElement& e = Picture(PICTURE_DIB, HalvesDib(8, 4, kBlue, kRed), {40, 30, 0}, {120, 70, 0});
    EXPECT_EQ(e.Draw(nullptr, DRAW_MODE_NORMAL), 0); // no device: nothing drawn
    EXPECT_EQ(e.Draw(nullptr, DRAW_MODE_EXTENTS), 1);
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_GT(canvas.CountColor(kBlue, 40, 30, 80, 70, 10), 40 * 40 * 9 / 10);
    EXPECT_GT(canvas.CountColor(kRed, 80, 30, 120, 70, 10), 40 * 40 * 9 / 10);
    const InkBox ink = canvas.Ink();
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.top, 30);
    EXPECT_EQ(ink.right, 119);
    EXPECT_EQ(ink.bottom, 69);
    EXPECT_EQ(e.Extents[0].x, 40);
    EXPECT_EQ(e.Extents[1].y, 70);
    EXPECT_EQ(e.Display().LabelAnchor.x, 80);
    EXPECT_EQ(e.Display().LabelAnchor.y, 50);
}

// Plain pictures, symbols and stamps draw alike; Direct2D shows an unselected one not at all.
TEST_P(DrawPicturesTest, MetafileIsDrawnIntoItsBox) {
    for (int16_t subType : {PICTURE_METAFILE, PICTURE_SYMBOL, PICTURE_STAMP}) {
        SCOPED_TRACE(subType);
        canvas.Clear();
        CRedElement& e = Picture(subType, HalvesMetafile(), {40, 30, 0}, {120, 70, 0});
        CopyFixedText(e.EditExtra().StampText, u"APPROVED");
        ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        EXPECT_NE(e.Attached().MetafileCache, nullptr);
        if (GetParam()) {
            EXPECT_TRUE(canvas.Ink().Empty());
            e.Selected = 1; // the second pass draws it with GDI
            ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        }
        EXPECT_GT(canvas.CountColor(kBlue, 40, 30, 80, 70, 10), 40 * 40 * 8 / 10);
        EXPECT_GT(canvas.CountColor(kRed, 80, 30, 120, 70, 10), 40 * 40 * 8 / 10);
        const InkBox ink = canvas.Ink();
        EXPECT_GE(ink.left, 39);
        EXPECT_LE(ink.right, 121);
        EXPECT_GE(ink.top, 29);
        EXPECT_LE(ink.bottom, 71);
    }
}

// A quarter turn stands the halves on top of each other in the turned box about the centre.
TEST_P(DrawPicturesTest, TurnedPicturesTurnAboutTheirCentre) {
    for (int16_t subType : {PICTURE_DIB, PICTURE_METAFILE}) {
        SCOPED_TRACE(subType);
        canvas.Clear();
        const std::vector<uint8_t> bytes =
            subType == PICTURE_DIB ? HalvesDib(8, 4, kBlue, kRed) : HalvesMetafile();
        CRedElement& e = Picture(subType, bytes, {40, 30, 0}, {120, 70, 0});
        e.Rotation = 90;
        e.Selected = 1;
        ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
        const COLORREF upper = canvas.At(80, 25);
        const COLORREF lower = canvas.At(80, 75);
        EXPECT_TRUE((upper == kBlue && lower == kRed) || (upper == kRed && lower == kBlue))
            << std::hex << upper << " " << lower;
        EXPECT_EQ(canvas.At(45, 50), kCanvasWhite); // inside the unturned box, outside the turned
        const InkBox ink = canvas.Ink();
        EXPECT_NEAR(ink.left, 60, 2);
        EXPECT_NEAR(ink.right, 100, 2);
        EXPECT_NEAR(ink.top, 10, 2);
        EXPECT_NEAR(ink.bottom, 90, 2);
    }
}

// A view mirrored in x turns metafiles by 180 degrees: the stored left half shows on the
// device's right. Bitmaps follow no view turn.
TEST_P(DrawPicturesTest, MetafilesFollowTheViewsTurn) {
    t.transform->ScaleX = -1.0;
    t.transform->OffsetX = 240.0;
    CRedElement& e = Picture(PICTURE_METAFILE, HalvesMetafile(), {40, 30, 0}, {120, 70, 0});
    e.Selected = 1;
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_EQ(canvas.At(140, 50), kRed);
    EXPECT_EQ(canvas.At(180, 50), kBlue);
    EXPECT_TRUE(canvas.Ink(0, 0, 118, 160).Empty());
}

TEST_P(DrawPicturesTest, MonochromeRecoloursMetafilesOnly) {
    t.state->m_Monochrome = 1;
    t.state->m_MonoColor = kGreen;
    CRedElement& emf = Picture(PICTURE_METAFILE, HalvesMetafile(), {10, 10, 0}, {90, 50, 0});
    CRedElement& dib =
        Picture(PICTURE_DIB, HalvesDib(8, 4, kBlue, kRed), {130, 10, 0}, {210, 50, 0});
    emf.Selected = 1;
    ASSERT_EQ(emf.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    ASSERT_EQ(dib.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_GT(canvas.CountColor(kGreen, 10, 10, 90, 50, 10), 80 * 40 * 8 / 10);
    EXPECT_EQ(canvas.At(150, 30), kBlue);
    EXPECT_EQ(canvas.At(190, 30), kRed);
}

TEST_P(DrawPicturesTest, UntrustedBytesAndBoxesDrawNothingWrong) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<uint8_t> truncatedDib = HalvesDib(100, 100, kBlue, kRed);
    truncatedDib.resize(60);
    std::vector<uint8_t> truncatedEmf = HalvesMetafile();
    truncatedEmf.resize(truncatedEmf.size() / 2);
    std::vector<uint8_t> lyingEmf = HalvesMetafile();
    const uint32_t huge = 0x7FFFFFF0;
    std::memcpy(lyingEmf.data() + 48, &huge, 4); // the header's byte count
    const std::vector<uint8_t> noise(300, 0xA5);
    struct Case {
        const char* what;
        int16_t subType;
        std::vector<uint8_t> bytes;
        Point3D a, b;
        int16_t rotation;
        int extents, normal; // results in DRAW_MODE_EXTENTS and the drawing modes
    };
    const Case cases[] = {
        {"no bytes", PICTURE_DIB, {}, {10, 10, 0}, {60, 60, 0}, 0, 0, 0},
        {"no metafile bytes", PICTURE_METAFILE, {}, {10, 10, 0}, {60, 60, 0}, 0, 0, 0},
        {"truncated DIB", PICTURE_DIB, truncatedDib, {10, 10, 0}, {60, 60, 0}, 0, 1, 0},
        {"truncated turned DIB", PICTURE_DIB, truncatedDib, {10, 10, 0}, {60, 60, 0}, 30, 1, 0},
        {"truncated metafile", PICTURE_METAFILE, truncatedEmf, {10, 10, 0}, {60, 60, 0}, 0, 1, 0},
        {"lying metafile", PICTURE_STAMP, lyingEmf, {10, 10, 0}, {60, 60, 0}, 0, 1, 0},
        {"noise", PICTURE_SYMBOL, noise, {10, 10, 0}, {60, 60, 0}, 45, 1, 0},
        {"noise as DIB", PICTURE_DIB, noise, {10, 10, 0}, {60, 60, 0}, 0, 1, 0},
        {"not a number",
         PICTURE_DIB,
         HalvesDib(4, 4, kBlue, kRed),
         {nan, 10, 0},
         {60, nan, 0},
         0,
         1,
         0},
        {"far beyond", PICTURE_METAFILE, HalvesMetafile(), {1e300, 0, 0}, {2e300, 1, 0}, 10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRedElement& e = t.NewElement(ELEMENT_PICTURE, c.subType);
        if (!c.bytes.empty()) {
            ASSERT_TRUE(e.SetData(c.bytes.data(), uint32_t(c.bytes.size())));
        }
        e.Box[0] = c.a;
        e.Box[1] = c.b;
        e.Rotation = c.rotation;
        e.Selected = 1;
        EXPECT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_EXTENTS), c.extents);
        for (int mode = DRAW_MODE_NORMAL; mode <= DRAW_MODE_GRIPS; ++mode)
            EXPECT_EQ(e.Draw(canvas.Dc(), mode), c.normal) << mode;
        EXPECT_TRUE(canvas.Ink().Empty());
    }
}

// A turned picture zoomed far beyond the view costs what the view shows.
TEST_P(DrawPicturesTest, HugeTurnedBitmapCoversTheViewQuickly) {
    CRedElement& e =
        Picture(PICTURE_DIB, HalvesDib(8, 8, kBlue, kBlue), {-3e7, -3e7, 0}, {3e7, 3e7, 0});
    e.Rotation = 30;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(e.Draw(canvas.Dc(), DRAW_MODE_NORMAL), 1);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(spent).count(), 20);
    EXPECT_GT(canvas.CountColor(kBlue, 0, 0, 240, 160, 10), 240 * 160 * 9 / 10);
}

// Export: what the recording host receives of pictures.
class DrawPicturesExportTest : public ::testing::Test {
protected:
    DrawPicturesExportTest() { t.page->m_ExtentY = 1000; }

    CRedElement& Picture(int16_t subType, const std::vector<uint8_t>& bytes, Point3D a, Point3D b,
                         int16_t rotation = 0) {
        CRedElement& e = t.NewElement(ELEMENT_PICTURE, subType);
        EXPECT_TRUE(e.SetData(bytes.data(), uint32_t(bytes.size())));
        e.Box[0] = a;
        e.Box[1] = b;
        e.Rotation = rotation;
        return e;
    }
    // The drawer's own result of an export draw, with the host attached as ExportTo does.
    int ExportDraw(CRedElement& e, FakeVBlock& host) {
        e.ReleaseHostBlock();
        EXPECT_TRUE(
            CHostBlockWriter::Attach(host.Unknown(), &e.EditWork().VBlock, &e.EditWork().VBlockD));
        HDC screen = GetDC(nullptr);
        e.EditWork().ExportMode = 1;
        const int result = e.Draw(screen, DRAW_MODE_NORMAL);
        e.EditWork().ExportMode = 0;
        ReleaseDC(nullptr, screen);
        return result;
    }
    FakeVBlock& Host(FakeVBlock::Answers answers = FakeVBlock::Answers::Integer) {
        hosts.push_back(std::make_unique<FakeVBlock>(answers));
        return *hosts.back();
    }
    static std::vector<std::string> Bitmaps(const FakeVBlock& host) {
        std::vector<std::string> found;
        for (const std::string& call : host.Calls())
            if (call.find("Bitmap ") != std::string::npos)
                found.push_back(call);
        return found;
    }
    // The colour at (x, y) from the top of a received 24-bit bottom-up packed DIB.
    static COLORREF DibPixel(const std::vector<BYTE>& dib, int x, int y) {
        PackedDibLayout layout;
        if (!CheckPackedDib(dib.data(), dib.size(), &layout) || x >= layout.width ||
            y >= layout.height)
            return 0xFFFFFFFF;
        const BYTE* p = dib.data() + layout.bitsOffset +
                        size_t(layout.height - 1 - y) * layout.stride + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }

    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
};

TEST_F(DrawPicturesExportTest, UprightBitmapGoesAsStored) {
    const std::vector<uint8_t> dib = HalvesDib(8, 4, kBlue, kRed);
    CRedElement& e = Picture(PICTURE_DIB, dib, {10.9, 20.5, 0}, {110, 70, 0});
    FakeVBlock& host = Host();
    ASSERT_EQ(ExportDraw(e, host), 1);
    EXPECT_EQ(Bitmaps(host), std::vector<std::string>{"Bitmap 10 930 110 980 136 0xCC0020"});
    EXPECT_EQ(host.LastBitmap(), std::vector<BYTE>(dib.begin(), dib.end()));

    CRedElement& turned = Picture(PICTURE_DIB, dib, {10, 20, 0}, {110, 70, 0}, 30);
    FakeVBlock& other = Host();
    EXPECT_EQ(ExportDraw(turned, other), 0); // the host takes no turned bitmaps
    EXPECT_TRUE(Bitmaps(other).empty());
}

// 2000 by 500 units become 1024 by 256 pixels; a quarter turn exchanges them and the box is
// re-centred to the turned size; the pixels show the metafile's halves.
TEST_F(DrawPicturesExportTest, MetafileBecomesABitmapOfAtMost1024) {
    struct Case {
        int16_t rotation;
        const char* call;
        int width, height;
    };
    const Case cases[] = {
        {0, "D:Bitmap 0 500 2000 1000 786472 0xCC0020", 1024, 256},
        {90, "D:Bitmap 750 -250 1250 1750 786472 0xCC0020", 256, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        CRedElement& e =
            Picture(PICTURE_METAFILE, HalvesMetafile(), {0, 0, 0}, {2000, 500, 0}, c.rotation);
        FakeVBlock& host = Host(FakeVBlock::Answers::Double);
        ASSERT_EQ(ExportDraw(e, host), 1);
        EXPECT_EQ(Bitmaps(host), std::vector<std::string>{c.call});
        const std::vector<BYTE>& dib = host.LastBitmap();
        PackedDibLayout layout;
        ASSERT_TRUE(CheckPackedDib(dib.data(), dib.size(), &layout));
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.bitCount, 24);
        if (c.rotation == 0) {
            EXPECT_EQ(DibPixel(dib, 256, 128), kBlue);
            EXPECT_EQ(DibPixel(dib, 768, 128), kRed);
        } else {
            const COLORREF upper = DibPixel(dib, 128, 256);
            const COLORREF lower = DibPixel(dib, 128, 768);
            EXPECT_TRUE((upper == kBlue && lower == kRed) || (upper == kRed && lower == kBlue));
        }
    }
}

// A box whose second corner lies left of and above its first exports like the same box in
// order; a box without area sends nothing and reports nothing drawn.
TEST_F(DrawPicturesExportTest, BoxesOutOfOrderOrWithoutAreaExportSoundly) {
    CRedElement& reversed = Picture(PICTURE_METAFILE, HalvesMetafile(), {2000, 500, 0}, {0, 0, 0});
    FakeVBlock& host = Host();
    ASSERT_EQ(ExportDraw(reversed, host), 1);
    EXPECT_EQ(Bitmaps(host), std::vector<std::string>{"Bitmap 0 500 2000 1000 786472 0xCC0020"});

    for (const Point3D far : {Point3D{0, 300, 0}, Point3D{300, 0, 0}, Point3D{0.5, 0.5, 0}}) {
        CRedElement& flat = Picture(PICTURE_METAFILE, HalvesMetafile(), {0, 0, 0}, far);
        FakeVBlock& none = Host();
        EXPECT_EQ(ExportDraw(flat, none), 0);
        EXPECT_TRUE(Bitmaps(none).empty());
    }
    // A thin box still gives a bitmap with whole rows; one too thin for a row sends nothing.
    CRedElement& thin = Picture(PICTURE_METAFILE, HalvesMetafile(), {0, 0, 0}, {5000, 10, 0});
    FakeVBlock& sliver = Host();
    ASSERT_EQ(ExportDraw(thin, sliver), 1);
    PackedDibLayout layout;
    ASSERT_TRUE(CheckPackedDib(sliver.LastBitmap().data(), sliver.LastBitmap().size(), &layout));
    EXPECT_EQ(layout.width, 1024);
    EXPECT_EQ(layout.height, 2);
    CRedElement& line = Picture(PICTURE_METAFILE, HalvesMetafile(), {0, 0, 0}, {20000, 1, 0});
    FakeVBlock& nothing = Host();
    EXPECT_EQ(ExportDraw(line, nothing), 0);
    EXPECT_TRUE(Bitmaps(nothing).empty());
}

// A picture whose bytes cannot be drawn reports nothing drawn and sends nothing.
TEST_F(DrawPicturesExportTest, UndrawablePicturesReportNothingDrawn) {
    std::vector<uint8_t> truncated = HalvesMetafile();
    truncated.resize(truncated.size() - 20);
    std::vector<uint8_t> dib = HalvesDib(8, 4, kBlue, kRed);
    dib.resize(dib.size() - 1);
    for (const auto& [subType, bytes] :
         {std::pair{PICTURE_METAFILE, truncated}, std::pair{PICTURE_DIB, dib}}) {
        CRedElement& e = Picture(subType, bytes, {0, 0, 0}, {100, 100, 0});
        FakeVBlock& host = Host();
        EXPECT_EQ(ExportDraw(e, host), 0);
        EXPECT_TRUE(Bitmaps(host).empty());
    }
}

} // namespace

namespace {

// One element of each text, note and picture kind side by side, drawn as the page draws them,
// written to png/texts-and-pictures-{gdi,d2d}.png for a person to look at.
TEST_P(DrawPicturesTest, SamplerFigure) {
    ASSERT_TRUE(RegisterEngineBitmaps());
    HBITMAP note = LoadBitmapW(GetCurrentModuleHandle(), MAKEINTRESOURCEW(kBitmapNoteIcon));
    HBITMAP textNote = LoadBitmapW(GetCurrentModuleHandle(), MAKEINTRESOURCEW(kBitmapTextNoteIcon));
    t.state->m_Bitmaps[EngineState::kBitmapNote] = note;
    t.state->m_Bitmaps[EngineState::kBitmapText] = textNote;
    BranchCanvas big(*t.state, 480, 320);
    if (GetParam()) {
        ASSERT_TRUE(big.UseDirect2D());
    }
    LOGFONTW font{};
    font.lfHeight = -18;
    std::copy_n(u"Arial", 5, font.lfFaceName);
    auto text = [&](int16_t sub, int16_t alt, const char16_t* s, Point3D at, Point3D tip = {}) {
        CRedElement& e = t.NewElement(ELEMENT_TEXT, sub);
        e.Alternative = alt;
        e.SetText(s, true);
        e.Font = font;
        e.Box[0] = at;
        e.Box[1] = tip;
        e.Color = RGB(200, 0, 0);
        e.Width = 0;
        e.Rotation = 0;
        e.TextBackColor = RGB(255, 255, 160);
        return &e;
    };
    std::vector<CRedElement*> all = {
        text(TEXT_BOX, 1, u"Rectangle", {20, 20, 0}),
        text(TEXT_BOX, 4, u"Filled & framed", {150, 20, 0}),
        text(TEXT_BOX, 2, u"Rounded", {330, 20, 0}),
        text(TEXT_BOX, 3, u"Cloud", {30, 90, 0}),
        text(TEXT_BOX, 7, u"Ellipse", {170, 100, 0}),
        text(TEXT_CALLOUT, 9, u"Callout", {320, 90, 0}, {450, 170, 0}),
        text(TEXT_NOTE, 0, u"Text note", {20, 170, 0}, {52, 202, 0}),
    };
    CRedElement* turned = text(TEXT_BOX, 1, u"Turned 30", {80, 230, 0});
    turned->Rotation = 30;
    all.push_back(turned);
    CRedElement& icon = t.NewElement(ELEMENT_NOTE);
    icon.SetText(u"Note", true);
    icon.Box[0] = {70, 175, 0};
    icon.Box[1] = {86, 191, 0};
    all.push_back(&icon);
    const std::vector<uint8_t> dib = HalvesDib(8, 4, kBlue, kRed);
    const std::vector<uint8_t> emf = HalvesMetafile();
    all.push_back(&Picture(PICTURE_DIB, dib, {200, 190, 0}, {280, 230, 0}));
    CRedElement& emfPicture = Picture(PICTURE_METAFILE, emf, {300, 190, 0}, {380, 230, 0});
    emfPicture.Selected = 1; // shown over the page on Direct2D too, as in the second pass
    all.push_back(&emfPicture);
    CRedElement& turnedDib = Picture(PICTURE_DIB, dib, {220, 250, 0}, {300, 290, 0});
    turnedDib.Rotation = 45;
    all.push_back(&turnedDib);
    CRedElement& turnedEmf = Picture(PICTURE_STAMP, emf, {340, 250, 0}, {420, 290, 0});
    turnedEmf.Rotation = -20;
    turnedEmf.Selected = 1;
    all.push_back(&turnedEmf);
    for (CRedElement* e : all)
        EXPECT_EQ(e->Draw(big.Dc(), DRAW_MODE_NORMAL), 1) << e->Type << " " << e->SubType;
    big.Flush();
    EXPECT_TRUE(WriteBitmapPng(
        big.dib.m_hBitmap,
        TestPngPath(GetParam() ? "texts-and-pictures-d2d" : "texts-and-pictures-gdi")));
    EXPECT_FALSE(big.Ink(200, 190, 280, 230).Empty());
    t.state->m_Bitmaps[EngineState::kBitmapNote] = nullptr;
    t.state->m_Bitmaps[EngineState::kBitmapText] = nullptr;
    DeleteObject(note);
    DeleteObject(textNote);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Outputs, DrawPicturesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Direct2D") : std::string("Gdi");
                         });
