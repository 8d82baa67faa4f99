// Metafiles: what is recorded plays back as it was drawn, the bytes survive a round trip, and
// hostile bytes are refused or passed over without harm.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Emf.h"
#include "platform/gdi/EmfFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "support/GdiTestBitmap.h"

namespace {

// Every coordinate in DrawScene is absolute and fits a 64 by 48 picture, so changing these means
// moving the figures and the text search area of the first test as well.
constexpr int kW = 64;
constexpr int kH = 48;

// Pens, brushes, figures and state changes, with a white background over the whole picture so
// that the metafile's bounds are the picture.
void DrawScene(HDC dc) {
    // The order of calls matters, since each figure uses the pen, brush and modes left by the
    // calls before it. The same function draws on a bitmap and into a metafile, so it must use
    // nothing but the DC it is given and must leave its original pen, brush and font selected
    // again.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT all{0, 0, kW, kH};
    FillRect(dc, &all, white);
    DeleteObject(white);

    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 255));
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 128, 0));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 0, 128));

    HGDIOBJ oldPen = SelectObject(dc, red);
    HGDIOBJ oldBrush = SelectObject(dc, yellow);
    Rectangle(dc, 2, 2, 20, 14);
    SelectObject(dc, wide);
    Ellipse(dc, 24, 4, 44, 20);
    SelectObject(dc, hatch);
    // With a transparent background the gaps of the hatch, of the dashed pen and of the text keep
    // what lies beneath. A playback that lost this mode would fill them with the background
    // colour.
    SetBkMode(dc, TRANSPARENT);
    RoundRect(dc, 46, 4, 62, 22, 6, 6);
    // The dashed pen and the null brush live only until RestoreDC, which brings back the wide blue
    // pen and the hatch. The zigzag further down is therefore drawn 5 wide in blue, and shows
    // whether saving and restoring were played properly.
    SaveDC(dc);
    SelectObject(dc, dashed);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const POINT tri[] = {{4, 40}, {20, 26}, {30, 44}};
    Polygon(dc, tri, 3);
    MoveToEx(dc, 0, 46, nullptr);
    LineTo(dc, 63, 24);
    RestoreDC(dc, -1);
    // This mode mixes the pen with the pixel already there, so the result also depends on the
    // earlier figures. On white, the blue pen gives not(blue xor white), which is blue again; on
    // other colours it differs.
    SetROP2(dc, R2_NOTXORPEN);
    const POINT zig[] = {{34, 30}, {40, 44}, {46, 30}, {52, 44}, {58, 30}};
    Polyline(dc, zig, 5);
    SetROP2(dc, R2_COPYPEN);
    SetPixel(dc, 60, 46, RGB(1, 2, 3));
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, PROOF_QUALITY, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    // No other figure uses this colour, so the first test can find the text by counting pixels
    // that match it exactly.
    SetTextColor(dc, RGB(200, 0, 100));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutW(dc, 6, 28, u"Ab", 2);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    // GDI does not delete a pen or brush while it is selected into a DC, so the old ones go back
    // in before the loop below.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HGDIOBJ o :
         {static_cast<HGDIOBJ>(red), static_cast<HGDIOBJ>(wide), static_cast<HGDIOBJ>(dashed),
          static_cast<HGDIOBJ>(yellow), static_cast<HGDIOBJ>(hatch)}) {
        DeleteObject(o);
    }
}

// Records in memory, with no file name and no frame given, so the frame has to come from what is
// drawn. The description holds two strings separated by a null and ends in two nulls: 5 + 6 + 1 =
// 12 characters, counting the literal's own terminator. The caller owns the returned handle and
// must delete it.
HENHMETAFILE Record(void (*draw)(HDC)) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Test\0Scene\0");
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_NE(meta, nullptr);
    draw(meta);
    return CloseEnhMetaFile(meta);
}

// The first call passes no buffer and returns just the size needed; the second fills a vector of
// that size and must report the same count.
std::vector<BYTE> BitsOf(HENHMETAFILE emf) {
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(bits.size()), bits.data()), bits.size());
    return bits;
}

void ExpectSamePixels(const GdiTestBitmap& a, const GdiTestBitmap& b, int w, int h) {
    int differences = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The counter rises only when the pixels differ, because && stops early. All
            // differences are counted, but only the first four are printed.
            if (a.At(x, y) != b.At(x, y) && ++differences < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a.At(x, y)
                              << " against " << b.At(x, y);
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(EmfTest, RecordedSavedLoadedAndPlayedEqualsDrawingDirectly) {
    GdiTestBitmap direct(kW, kH, 24);
    // Both bitmaps start in the same colour, which the scene never paints. The direct drawing
    // covers it all with white, so a pixel that playback misses stays (9, 9, 9) and counts as a
    // difference.
    direct.Fill(RGB(9, 9, 9));
    DrawScene(direct.Dc());
    int inked = 0;
    for (int y = 20; y < kH; ++y) {
        for (int x = 0; x < 30; ++x) {
            inked += direct.At(x, y) == RGB(200, 0, 100) ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 10); // the text is there to compare

    HENHMETAFILE recorded = Record(DrawScene);
    ASSERT_NE(recorded, nullptr);
    const std::vector<BYTE> bits = BitsOf(recorded);
    // The recorded metafile goes before the bytes are loaded, so all that follows rests on the
    // bytes alone.
    DeleteEnhMetaFile(recorded);
    HENHMETAFILE loaded = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(BitsOf(loaded), bits);

    ENHMETAHEADER h{};
    ASSERT_EQ(GetEnhMetaFileHeader(loaded, sizeof(h), &h), sizeof(h));
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(h.nBytes, bits.size());
    EXPECT_EQ(h.rclBounds.left, 0);
    EXPECT_EQ(h.rclBounds.top, 0);
    // Bounds are inclusive: a picture 64 wide ends at 63.
    EXPECT_EQ(h.rclBounds.right, kW - 1);
    EXPECT_EQ(h.rclBounds.bottom, kH - 1);
    EXPECT_GT(h.rclFrame.right, 0);
    EXPECT_EQ(h.nDescription, 12u);

    GdiTestBitmap played(kW, kH, 24);
    played.Fill(RGB(9, 9, 9));
    // The target rectangle is inclusive like the bounds, so 63 and 47 play the picture at its own
    // size. With kW and kH it would be stretched slightly and the pixels would no longer match.
    const RECT into{0, 0, kW - 1, kH - 1};
    EXPECT_TRUE(PlayEnhMetaFile(played.Dc(), loaded, &into));
    ExpectSamePixels(direct, played, kW, kH);
    // The target's state is as before.
    EXPECT_EQ(GetROP2(played.Dc()), R2_COPYPEN);
    XFORM x{};
    GetWorldTransform(played.Dc(), &x);
    EXPECT_EQ(x.eM11, 1.0f);
    EXPECT_EQ(x.eDx, 0.0f);
    EXPECT_EQ(GetCurrentObject(played.Dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
    DeleteEnhMetaFile(loaded);
}

// The null pen stays selected, as only the old brush is put back. The six recorded calls and their
// order are what the enumeration test expects, so a change here must be made there too.
void DrawBox(HDC dc) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, blue);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 11, 11); // pixels 0 to 9 with the null pen
    SelectObject(dc, old);
    DeleteObject(blue);
}

TEST(EmfTest, PlaysStretchedAndUnderTheTargetTransform) {
    HENHMETAFILE emf = Record(DrawBox);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    EXPECT_EQ(h.rclBounds.right, 9);

    GdiTestBitmap b(40, 40, 32);
    b.Fill(RGB(255, 255, 255));
    const RECT big{0, 0, 18, 18}; // twice the frame
    EXPECT_TRUE(PlayEnhMetaFile(b.Dc(), emf, &big));
    // The frame spans 0 to 9, so 18 doubles it and the box reaches pixel 17; unstretched it would
    // end at 9.
    EXPECT_EQ(b.At(17, 17), RGB(0, 0, 255));
    EXPECT_EQ(b.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(b.At(21, 5), RGB(255, 255, 255));

    // Under a world transform that moves by (20, 20).
    GdiTestBitmap t(40, 40, 24);
    t.Fill(RGB(255, 255, 255));
    // SetWorldTransform fails unless the DC is in advanced graphics mode first.
    SetGraphicsMode(t.Dc(), GM_ADVANCED);
    const XFORM move{1, 0, 0, 1, 20, 20};
    SetWorldTransform(t.Dc(), &move);
    const RECT same{0, 0, 9, 9};
    EXPECT_TRUE(PlayEnhMetaFile(t.Dc(), emf, &same));
    // With the identity back, logical coordinates are bitmap pixels again. The box of 0 to 9 moved
    // by 20 covers 20 to 29, so (25, 25) is blue and its unmoved place at (5, 5) stays white.
    ModifyWorldTransform(t.Dc(), nullptr, MWT_IDENTITY);
    EXPECT_EQ(t.At(25, 25), RGB(0, 0, 255));
    EXPECT_EQ(t.At(5, 5), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
}

struct Counted {
    std::vector<DWORD> types;
};

// The data argument is the pointer handed to EnumEnhMetaFile. Returning 0 would end the
// enumeration early.
int CALLBACK CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data) {
    reinterpret_cast<Counted*>(data)->types.push_back(r->iType);
    return 1;
}

TEST(EmfTest, EnumeratesEveryRecordInOrder) {
    HENHMETAFILE emf = Record(DrawBox);
    Counted counted;
    // No DC is needed, because the callback only notes the types and plays nothing.
    EXPECT_TRUE(EnumEnhMetaFile(nullptr, emf, CountRecord, &counted, nullptr));
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    // The header and EMR_EOF are counted in nRecords, so DrawBox's six records make eight.
    ASSERT_EQ(counted.types.size(), h.nRecords);
    EXPECT_EQ(counted.types.front(), static_cast<DWORD>(EMR_HEADER));
    EXPECT_EQ(counted.types.back(), static_cast<DWORD>(EMR_EOF));
    const std::vector<DWORD> middle(counted.types.begin() + 1, counted.types.end() - 1);
    const std::vector<DWORD> expected = {EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT,
                                         EMR_SELECTOBJECT,        EMR_RECTANGLE,
                                         EMR_SELECTOBJECT,        EMR_DELETEOBJECT};
    EXPECT_EQ(middle, expected);
    DeleteEnhMetaFile(emf);
}

// A file made elsewhere: a header, the records given, and EMR_EOF.
std::vector<BYTE> MakeFile(const std::vector<std::vector<DWORD>>& records, RECT frame,
                           RECT bounds) {
    // Each record is its type, its size in bytes and its contents, all as DWORDs. The sizes are
    // typed by hand and not checked here: a record of 4 words must say 16.
    std::vector<DWORD> words;
    for (const auto& r : records) {
        words.insert(words.end(), r.begin(), r.end());
    }
    const std::vector<DWORD> eof = {EMR_EOF, 20, 0, 16, 20};
    words.insert(words.end(), eof.begin(), eof.end());
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    // Only the first 88 bytes of the structure are written, and the records start right behind
    // them, so nSize, nBytes and both copies must agree on that number.
    h.nSize = 88;
    h.rclBounds = bounds;
    h.rclFrame = frame;
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = static_cast<DWORD>(88 + words.size() * 4);
    h.nRecords = static_cast<DWORD>(records.size() + 2);
    // Index 0 belongs to the metafile itself, leaving 1 to 3 for objects the records create.
    h.nHandles = 4;
    h.szlDevice = SIZE{1000, 1000};
    h.szlMillimeters = SIZE{100, 100}; // ten pixels a millimetre: 0.01 mm is 0.1 pixel
    std::vector<BYTE> file(88 + words.size() * 4);
    std::memcpy(file.data(), &h, 88);
    std::memcpy(file.data() + 88, words.data(), words.size() * 4);
    return file;
}

// Negative constants can't go straight into a braced list of DWORDs, as that is a narrowing
// conversion; this makes the cast explicit.
DWORD Word(int v) {
    return static_cast<DWORD>(v);
}

TEST(EmfTest, PlaysMapModesSixteenBitPointsAndSkipsUnknownRecords) {
    // Window extent 200 onto viewport extent 100: logical units are half pixels.
    const std::vector<std::vector<DWORD>> records = {
        {EMR_SETMAPMODE, 12, 8},
        {EMR_SETWINDOWEXTEX, 16, 200, 200},
        {EMR_SETVIEWPORTEXTEX, 16, 100, 100},
        {EMR_CREATEBRUSHINDIRECT, 24, 1, BS_SOLID, RGB(255, 0, 0), 0},
        {EMR_SELECTOBJECT, 12, 1},
        {EMR_SELECTOBJECT, 12, ENHMETA_STOCK_OBJECT | NULL_PEN},
        {200, 12, 0xDEADBEEF}, // unknown: passed over
        // POLYGON16 (0,0) (40,0) (40,40) (0,40): 20 pixels square
        {EMR_POLYGON16, 44, 0, 0, 0, 0, 4, 0, 40, (40u << 16) | 40u, Word(40 << 16)},
    };
    const std::vector<BYTE> file = MakeFile(records, RECT{0, 0, 1000, 1000}, RECT{0, 0, 99, 99});
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    ASSERT_NE(emf, nullptr);
    GdiTestBitmap b(60, 60, 24);
    b.Fill(RGB(255, 255, 255));
    // The frame of 1000 units is 10 mm, or 100 pixels, so this rectangle plays at scale 1. It is
    // larger than the bitmap, which just clips it.
    const RECT into{0, 0, 100, 100};
    EXPECT_TRUE(PlayEnhMetaFile(b.Dc(), emf, &into));
    EXPECT_EQ(b.At(10, 10), RGB(255, 0, 0));
    // The 40 logical units shrink by 100/200 to 20 pixels: 18 is inside and 24 outside. If the
    // extents were ignored, the square would reach 40 and (24, 24) would be red.
    EXPECT_EQ(b.At(18, 18), RGB(255, 0, 0));
    EXPECT_EQ(b.At(24, 24), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
}

TEST(EmfTest, PlaysPathsAndArcsOfFilesMadeElsewhere) {
    const std::vector<std::vector<DWORD>> records = {
        {EMR_CREATEBRUSHINDIRECT, 24, 1, BS_SOLID, RGB(0, 0, 255), 0},
        {EMR_SELECTOBJECT, 12, 1},
        {EMR_BEGINPATH, 8},
        {EMR_MOVETOEX, 16, 2, 2},
        {EMR_LINETO, 16, 20, 2},
        {EMR_POLYLINETO16, 36, 0, 0, 0, 0, 2, (20u << 16) | 20u, 20u << 16 | 2u},
        {EMR_CLOSEFIGURE, 8},
        {EMR_ENDPATH, 8},
        {EMR_FILLPATH, 24, 0, 0, 0, 0},
        // A pie: the right half of the circle in (30, 0)-(50, 20), from the top to the bottom.
        {EMR_SELECTOBJECT, 12, ENHMETA_STOCK_OBJECT | BLACK_BRUSH},
        {EMR_PIE, 40, 30, 0, 50, 20, 40, 30, 40, Word(-10)},
    };
    const std::vector<BYTE> file = MakeFile(records, RECT{0, 0, 600, 300}, RECT{0, 0, 59, 29});
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    ASSERT_NE(emf, nullptr);
    GdiTestBitmap b(60, 30, 24);
    b.Fill(RGB(255, 255, 255));
    const RECT into{0, 0, 60, 30};
    EXPECT_TRUE(PlayEnhMetaFile(b.Dc(), emf, &into));
    // The path runs (2, 2), (20, 2), (20, 20), (2, 20) and closes. The packed points hold x in the
    // low half and y in the high half. Only the fill draws, so (1, 1) stays white.
    EXPECT_EQ(b.At(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(b.At(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(b.At(25, 10), RGB(255, 255, 255));
    EXPECT_EQ(b.At(35, 10), RGB(255, 255, 255)); // left half: not in the pie
    // The centre is (40, 10), with one radial going down to (40, 30) and the other up to (40,
    // -10). Running counterclockwise from the first to the second passes the right side, so 45 is
    // inside and 35 is not.
    EXPECT_EQ(b.At(45, 10), RGB(0, 0, 0));
    DeleteEnhMetaFile(emf);
}

TEST(EmfTest, HostileBytesAreRefusedOrPassedOverWithoutHarm) {
    HENHMETAFILE good = Record(DrawScene);
    const std::vector<BYTE> bits = BitsOf(good);
    DeleteEnhMetaFile(good);

    // Each case damages the bytes in one way: a nonzero keep cuts them short, otherwise the DWORD
    // at byte offset at is overwritten with value.
    struct Case {
        const char* name;
        size_t at;
        DWORD value;
        size_t keep; // bytes kept (0: all)
    };
    // Offset 136 is the size field of the first record after the header, which holds only while
    // the header and its description take 132 bytes. The description makes up 24 of them, so a new
    // text in Record moves this offset.
    const Case refused[] = {
        {"cut inside a record", 0, 0, bits.size() - 30},
        {"cut inside the header", 0, 0, 40},
        {"wrong signature", 40, 0x12345678, 0},
        {"nBytes beyond the data", 48, 0x7FFFFFF0, 0},
        {"first record size not a multiple of 4", 136, 13, 0},
        {"first record size beyond the file", 136, 0x10000000, 0},
        {"first record size below 8", 136, 4, 0},
        {"header size beyond the file", 4, 0x100000, 0},
    };
    for (const Case& c : refused) {
        // A fresh copy each time keeps one case's damage out of the next.
        std::vector<BYTE> bad = bits;
        if (c.keep != 0) {
            bad.resize(c.keep);
        } else {
            std::memcpy(bad.data() + c.at, &c.value, 4);
        }
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data()), nullptr) << c.name;
    }
    EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);

    // Records whose framing fits but whose contents do not: refused one by one, no crash.
    const std::vector<std::vector<DWORD>> records = {
        {EMR_POLYLINE, 36, 0, 0, 0, 0, 0x40000000, 1, 2}, // a count beyond the record
        {EMR_POLYPOLYGON, 40, 0, 0, 0, 0, 2, 9, 5, 4},    // counts without points
        {EMR_SELECTOBJECT, 12, 999},                      // no such handle index
        {EMR_CREATEPEN, 28, 60000, PS_SOLID, 1, 0, 0},    // index beyond the table
        {EMR_RECTANGLE, 12, 1},                           // too short for its type
        // A bitmap outside the record.
        {EMR_STRETCHDIBITS, 80, 0,  0,      0, 0,       0,  0, 0, 0, 10, 10,
         0xFFFFFF00,        40, 80, 0xFFFF, 0, SRCCOPY, 10, 10},
        {EMR_RESTOREDC, 12, Word(-5)},                 // levels it never saved
        {EMR_SETWORLDTRANSFORM, 32, 0, 0, 0, 0, 0, 0}, // a singular transform
    };
    const std::vector<BYTE> file = MakeFile(records, RECT{0, 0, 100, 100}, RECT{0, 0, 9, 9});
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    // The sizes of these records add up, so loading succeeds and the faults are met only during
    // playback.
    ASSERT_NE(emf, nullptr);
    GdiTestBitmap b(16, 16, 24);
    const RECT into{0, 0, 9, 9};
    // A record with bad contents makes the whole play report failure, unlike the unknown type in
    // the map mode test, which is skipped and still gives TRUE.
    EXPECT_FALSE(PlayEnhMetaFile(b.Dc(), emf, &into));
    EXPECT_EQ(GetROP2(b.Dc()), R2_COPYPEN);
    DeleteEnhMetaFile(emf);
    EXPECT_FALSE(PlayEnhMetaFile(b.Dc(), emf, &into)); // deleted: a stale handle
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

TEST(EmfTest, RecordsBlocksOfPixels) {
    GdiTestBitmap source(4, 4, 24);
    source.Fill(RGB(0, 200, 0));
    // The single red pixel off the centre shows whether a block was shifted, flipped or scaled
    // wrongly.
    SetPixel(source.Dc(), 1, 1, RGB(200, 0, 0));
    // Record isn't used here because it takes a plain function pointer, which couldn't carry the
    // source bitmap.
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    BitBlt(meta, 10, 10, 4, 4, source.Dc(), 0, 0, SRCCOPY);
    StretchBlt(meta, 20, 10, 8, 8, source.Dc(), 0, 0, 4, 4, SRCCOPY);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    EXPECT_EQ(h.rclBounds.left, 10);
    // The second block is 8 wide from 20, so its last column is 27.
    EXPECT_EQ(h.rclBounds.right, 27);
    GdiTestBitmap b(40, 30, 24);
    b.Fill(RGB(255, 255, 255));
    const RECT into{10, 10, 27, 17};
    EXPECT_TRUE(PlayEnhMetaFile(b.Dc(), emf, &into));
    EXPECT_EQ(b.At(10, 10), RGB(0, 200, 0));
    EXPECT_EQ(b.At(11, 11), RGB(200, 0, 0));
    // The block is doubled, so source pixel (1, 1) covers 22 to 23 across and 12 to 13 down.
    EXPECT_EQ(b.At(22, 22 - 10), RGB(200, 0, 0));
    EXPECT_EQ(b.At(27, 17), RGB(0, 200, 0));
    EXPECT_EQ(b.At(5, 5), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
}

} // namespace
