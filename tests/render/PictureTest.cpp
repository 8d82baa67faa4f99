// Pictures: turned sizes, the pixel path with its key colour and its reduction, metafiles turned
// and recoloured, DIB layouts, and the clipboard's order of preference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Text.h"
#include "platform/sys/GlobalMemory.h"
#include "render/CRedDib.h"
#include "render/Pictures.h"
#include "shared/EngineState.h"

namespace {

// A packed DIB of one colour (24 or 32 bits; the fourth byte as given) with one pixel set apart.
std::vector<BYTE> SolidDib(int w, int h, int bits, COLORREF c, BYTE fourth = 0, int spotX = -1,
                           int spotY = -1, COLORREF spot = 0) {
    const int bytes = bits / 8;
    const int stride = ((w * bits + 31) / 32) * 4;
    std::vector<BYTE> block(40 + static_cast<size_t>(stride) * h, 0);
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bits);
    std::memcpy(block.data(), &hd, 40);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF v = (x == spotX && y == spotY) ? spot : c;
            BYTE* p = block.data() + 40 + static_cast<size_t>(h - 1 - y) * stride + x * bytes;
            p[0] = GetBValue(v);
            p[1] = GetGValue(v);
            p[2] = GetRValue(v);
            if (bytes == 4) {
                p[3] = fourth;
            }
        }
    }
    return block;
}

const BITMAPINFOHEADER* Header(const std::vector<BYTE>& block) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
}

TEST(PictureTest, TurnedExtentsInFixedPointAndInDoubles) {
    struct Case {
        int32_t angle; // tenths for the extent, degrees × 10 for the box size
        int32_t w, h, ew, eh;
    };
    const Case extents[] = {
        {900, 100, 50, 50, 100}, {0, 101, 51, 100, 50}, {450, 100, 100, 142, 142}};
    for (const Case& c : extents) {
        int32_t w = c.w;
        int32_t h = c.h;
        GetRotatedExtent(c.angle, &w, &h);
        EXPECT_EQ(w, c.ew) << c.angle;
        EXPECT_EQ(h, c.eh) << c.angle;
    }
    const Case boxes[] = {{45, 100, 100, 141, 141}, {90, 100, 50, 50, 100}, {0, 101, 51, 101, 51}};
    for (const Case& c : boxes) {
        int32_t w = c.w;
        int32_t h = c.h;
        EXPECT_EQ(GetRotatedBoxSize(c.angle, &w, &h), 1);
        EXPECT_EQ(w, c.ew) << c.angle;
        EXPECT_EQ(h, c.eh) << c.angle;
    }
}

struct Target {
    explicit Target(int w, int h, COLORREF fill) : dib(w, h, 24) {
        HBRUSH b = CreateSolidBrush(fill);
        const RECT all{0, 0, w, h};
        FillRect(dib.m_hMemDC, &all, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return GetPixel(dib.m_hMemDC, x, y); }
    HDC Dc() const { return dib.m_hMemDC; }
    CRedDib dib;
};

TEST(PictureTest, KeyColouredPixelsStayHolesInThePixelPath) {
    CRedDib scratch(64, 64, 32);
    const std::vector<BYTE> dib = SolidDib(8, 8, 24, RGB(255, 0, 0), 0, 3, 3, kPictureKeyColor);
    Target t(30, 30, RGB(0, 255, 0));
    DrawDibRotated(&scratch, t.Dc(), Header(dib), dib.size(), 0, RECT{10, 10, 18, 18});
    EXPECT_EQ(t.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(t.At(12, 12), RGB(255, 0, 0));
    EXPECT_EQ(t.At(13, 13), RGB(0, 255, 0)); // the key-coloured pixel shows the background
    EXPECT_EQ(t.At(17, 17), RGB(255, 0, 0));
    EXPECT_EQ(t.At(9, 9), RGB(0, 255, 0));
    // Turned by 90 degrees the hole moves with the picture.
    Target turned(30, 30, RGB(0, 255, 0));
    DrawDibRotated(&scratch, turned.Dc(), Header(dib), dib.size(), 90, RECT{10, 10, 18, 18});
    int holes = 0;
    for (int y = 11; y < 17; ++y) {
        for (int x = 11; x < 17; ++x) {
            holes += turned.At(x, y) == RGB(0, 255, 0) ? 1 : 0;
        }
    }
    EXPECT_EQ(holes, 1);
    EXPECT_EQ(turned.At(15, 13), RGB(0, 255, 0));
}

TEST(PictureTest, TargetLargerThanTheScratchBitmapIsDrawnAtItsFullSize) {
    // The scratch bitmap is half as wide as the target: the picture is rendered reduced and
    // sampled back up, so it covers the whole target, not a quarter of it.
    CRedDib scratch(40, 30, 32);
    const std::vector<BYTE> dib = SolidDib(8, 2, 24, RGB(0, 0, 255));
    Target t(100, 20, RGB(255, 255, 255));
    DrawDibRotated(&scratch, t.Dc(), Header(dib), dib.size(), 0, RECT{0, 0, 79, 10});
    for (int x : {0, 2, 20, 40, 60, 76}) {
        EXPECT_EQ(t.At(x, 5), RGB(0, 0, 255)) << x;
    }
    EXPECT_EQ(t.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(t.At(85, 5), RGB(255, 255, 255));
    EXPECT_EQ(t.At(40, 12), RGB(255, 255, 255));
}

void FilledBox(HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 21, 11); // pixels 0 to 19 by 0 to 9
    SelectObject(dc, old);
    DeleteObject(red);
}

HENHMETAFILE RecordWith(void (*draw)(HDC)) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    draw(meta);
    return CloseEnhMetaFile(meta);
}

TEST(PictureTest, TurnedMetafileLandsCentredInTheTurnedBox) {
    HENHMETAFILE emf = RecordWith(FilledBox);
    EngineState state;
    CRedDib scratch(64, 64, 32);
    // A 20 by 10 picture turned by 90 degrees into its 10 by 20 box.
    int32_t bw = 20;
    int32_t bh = 10;
    GetRotatedBoxSize(90.0, &bw, &bh);
    ASSERT_EQ(bw, 10);
    ASSERT_EQ(bh, 20);
    Target t(bw, bh, RGB(255, 255, 255));
    DrawEmfRotatedPart(&scratch, t.Dc(), emf, 90, RECT{0, 0, 19, 9}, RECT{0, 0, bw - 1, bh - 1},
                       state);
    int red = 0;
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            red += t.At(x, y) == RGB(255, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GE(red, 150); // nearly the whole box
    EXPECT_EQ(t.At(5, 10), RGB(255, 0, 0));
    EXPECT_EQ(t.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(t.At(7, 17), RGB(255, 0, 0));
    EXPECT_EQ(GetGraphicsMode(t.Dc()), GM_COMPATIBLE);
    DeleteEnhMetaFile(emf);
}

// Pen, brush, text and a block of pixels, each in its own colour.
void ColouredScene(HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 0, 0, 20, 20);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    CRedDib yellow(6, 6, 24);
    HBRUSH y = CreateSolidBrush(RGB(255, 255, 0));
    const RECT all{0, 0, 6, 6};
    FillRect(yellow.m_hMemDC, &all, y);
    DeleteObject(y);
    BitBlt(dc, 30, 2, 6, 6, yellow.m_hMemDC, 0, 0, SRCCOPY);
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_HEAVY, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, PROOF_QUALITY, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 24, 12, u"MW", 2);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SetPixel(dc, 47, 27, RGB(1, 1, 1));
}

TEST(PictureTest, MonochromeRecolouringChangesOnlyPensAndBrushes) {
    HENHMETAFILE emf = RecordWith(ColouredScene);
    EngineState state;
    state.m_Monochrome = 1;
    state.m_MonoColor = RGB(255, 0, 255);
    Target t(48, 28, RGB(255, 255, 255));
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof(header), &header);
    const RECT into = header.rclBounds; // played where it was drawn
    EXPECT_TRUE(EnumEnhMetaFile(t.Dc(), emf, RecolorEmfRecordProc, &state, &into));
    EXPECT_EQ(t.At(0, 10), RGB(255, 0, 255));  // the pen
    EXPECT_EQ(t.At(10, 10), RGB(255, 0, 255)); // the brush
    EXPECT_EQ(t.At(32, 4), RGB(255, 255, 0));  // the pixels keep theirs
    int blue = 0;
    int mono = 0;
    for (int y = 10; y < 28; ++y) {
        for (int x = 22; x < 48; ++x) {
            blue += t.At(x, y) == RGB(0, 0, 255) ? 1 : 0;
            mono += t.At(x, y) == RGB(255, 0, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 10); // the text keeps its colour
    EXPECT_EQ(mono, 0);
    // The metafile itself is unchanged.
    Target plain(48, 28, RGB(255, 255, 255));
    PlayEnhMetaFile(plain.Dc(), emf, &into);
    EXPECT_EQ(plain.At(10, 10), RGB(0, 255, 0));
    DeleteEnhMetaFile(emf);
}

TEST(PictureTest, DibLayoutsAndAlpha) {
    // 16-bit 5-6-5 with its masks after a 40-byte header and inside a 108-byte one.
    for (DWORD headerSize : {40u, 108u}) {
        std::vector<BYTE> block(headerSize + 12 + 4 * 2, 0);
        BITMAPINFOHEADER h{};
        h.biSize = headerSize;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 16;
        h.biCompression = BI_BITFIELDS;
        std::memcpy(block.data(), &h, 40);
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(block.data() + 40, masks, 12);
        const size_t rows = headerSize == 40 ? 52 : headerSize;
        block.resize(rows + 8);
        const WORD green = 0x07E0;
        for (int i = 0; i < 4; ++i) {
            std::memcpy(block.data() + rows + 2 * i, &green, 2);
        }
        Target t(4, 4, RGB(0, 0, 0));
        DrawDib(nullptr, t.Dc(), Header(block), block.size(), RECT{0, 0, 2, 2});
        EXPECT_EQ(t.At(1, 1), RGB(0, 255, 0)) << headerSize;
    }
    // A 32-bit picture whose fourth bytes are all 0 is opaque; with alpha it blends.
    const std::vector<BYTE> plain = SolidDib(2, 2, 32, RGB(200, 0, 0), 0);
    Target a(4, 4, RGB(0, 0, 255));
    DrawDib(nullptr, a.Dc(), Header(plain), plain.size(), RECT{0, 0, 2, 2});
    EXPECT_EQ(a.At(0, 0), RGB(200, 0, 0));
    const std::vector<BYTE> half = SolidDib(2, 2, 32, RGB(100, 0, 0), 128);
    Target b(4, 4, RGB(0, 0, 255));
    DrawDib(nullptr, b.Dc(), Header(half), half.size(), RECT{0, 0, 2, 2});
    EXPECT_NEAR(GetRValue(b.At(0, 0)), 100, 2);
    EXPECT_NEAR(GetBValue(b.At(0, 0)), 127, 2);
    // A block shorter than its header says draws nothing.
    Target c(4, 4, RGB(0, 0, 255));
    DrawDib(nullptr, c.Dc(), Header(plain), plain.size() - 4, RECT{0, 0, 2, 2});
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
}

HGLOBAL GlobalCopy(const std::vector<BYTE>& bytes, size_t size) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(g), bytes.data(), std::min(size, bytes.size()));
    GlobalUnlock(g);
    return g;
}

void PutOnClipboard(const std::vector<std::pair<UINT, HANDLE>>& data) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, handle] : data) {
        SetClipboardData(format, handle);
    }
    CloseClipboard();
}

TEST(PictureTest, ClipboardPicturesInTheirOrderOfPreference) {
    const std::vector<BYTE> dib = SolidDib(5, 3, 24, RGB(1, 2, 3));
    HENHMETAFILE emf = RecordWith(FilledBox);
    PutOnClipboard({{CF_DIB, GlobalCopy(dib, dib.size())}, {CF_ENHMETAFILE, emf}});
    uint16_t kind = 9;
    uint32_t size = 0, w = 0, h = 0;
    void* block = ReadClipboardImage(nullptr, &kind, &size, &w, &h);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(kind, kClipboardMetafile); // the metafile wins
    EXPECT_EQ(w, 19u);
    EXPECT_EQ(h, 9u);
    HENHMETAFILE again = SetEnhMetaFileBits(size, static_cast<BYTE*>(block));
    EXPECT_NE(again, nullptr);
    DeleteEnhMetaFile(again);
    std::free(block);

    PutOnClipboard({{CF_DIB, GlobalCopy(dib, dib.size())}});
    block = ReadClipboardImage(nullptr, &kind, &size, &w, &h);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(kind, kClipboardDib);
    EXPECT_EQ(size, dib.size());
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    std::free(block);

    // A block too short for the rows its header announces is refused.
    PutOnClipboard({{CF_DIB, GlobalCopy(dib, dib.size() - 8)}});
    size = 77;
    EXPECT_EQ(ReadClipboardImage(nullptr, &kind, &size, &w, &h), nullptr);
    EXPECT_EQ(size, 0u);

    // A bitmap with its palette becomes a packed DIB.
    HBITMAP bitmap = CreateBitmap(4, 2, 1, 32, nullptr);
    PutOnClipboard({{CF_BITMAP, bitmap}});
    block = ReadClipboardImage(nullptr, &kind, &size, &w, &h);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(kind, kClipboardDib);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(size, 40u + 4 * 4 * 2);
    std::free(block);

    PutOnClipboard({});
    EXPECT_EQ(ReadClipboardImage(nullptr, &kind, &size, &w, &h), nullptr);
    // The clipboard is closed on every path.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

TEST(PictureTest, FileNamePartOrWhole) {
    EXPECT_EQ(std::u16string(GetFileNamePartOrWhole(u"C:\\a\\b.txt")), u"b.txt");
    EXPECT_EQ(std::u16string(GetFileNamePartOrWhole(u"name")), u"name");
    EXPECT_EQ(std::u16string(GetFileNamePartOrWhole(u"x/y:z")), u"z");
}

} // namespace
