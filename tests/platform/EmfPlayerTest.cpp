// Metafiles written by hand, field by field, played into DIBs: each record family puts ink where
// its figure is and none where the clip or the path says none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "support/BitmapPng.h"
#include "support/GdiTestBitmap.h"

namespace {

// Builds metafiles as raw bytes, plays them into white bitmaps and counts or samples pixels to see
// where the ink went. EmfBytes appends records one after another and wraps them in a header and an
// end record. Played turns those bytes into a metafile handle, plays it into a bitmap of its own
// and keeps the player's result beside the pixels. Most tests chain these two, with a pen or brush
// created and selected before the figure that uses it. The last two tests start from a recording
// device context instead, checking the bounds it writes and playing its output back.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Records appended field by field; Picture() wraps them in a header (ten device pixels a
// millimetre, a frame of the given size in pixels) and EMR_EOF.
class EmfBytes {
public:
    // Remembers where the record starts and writes a zero in the size field, which End() fills in.
    // There is one m_Start, so a record must be ended before the next is begun.
    EmfBytes& Begin(DWORD type) {
        m_Start = m_Body.size();
        Dword(type);
        return Dword(0);
    }
    EmfBytes& Dword(DWORD v) { return Raw(&v, 4); }
    EmfBytes& Long(LONG v) { return Raw(&v, 4); }
    EmfBytes& Float(float v) { return Raw(&v, 4); }
    EmfBytes& Word(WORD v) { return Raw(&v, 2); }
    EmfBytes& Byte(BYTE v) { return Raw(&v, 1); }
    // Coordinates are cut to 16 bits and keep their two's complement form, so -1 is written as
    // 0xFFFF.
    EmfBytes& Points16(std::initializer_list<POINT> pts) {
        for (const POINT& p : pts) {
            Word(static_cast<WORD>(p.x));
            Word(static_cast<WORD>(p.y));
        }
        return *this;
    }
    EmfBytes& Rect(LONG l, LONG t, LONG r, LONG b) { return Long(l).Long(t).Long(r).Long(b); }
    // Right and bottom lie before left and top, which makes the bounds an empty rectangle. The
    // tests write it where the bounds field is not what they are about.
    EmfBytes& NoBounds() { return Rect(0, 0, -1, -1); }
    // Every field ends up here and is copied in the machine's own byte order, which has to be
    // little-endian for the bytes to form a valid metafile.
    EmfBytes& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const BYTE*>(p);
        m_Body.insert(m_Body.end(), b, b + n);
        return *this;
    }
    // Pads the record to a multiple of four bytes, as the format demands, and then patches its
    // size at offset 4. The size includes type and size fields: a select record is 4 + 4 + 4 = 12
    // bytes. Skipping this call leaves a size of zero and a record that is not counted.
    EmfBytes& End() {
        while (m_Body.size() % 4 != 0) {
            m_Body.push_back(0);
        }
        const DWORD size = static_cast<DWORD>(m_Body.size() - m_Start);
        std::memcpy(m_Body.data() + m_Start + 4, &size, 4);
        ++m_Records;
        return *this;
    }

    // Common records.
    EmfBytes& Brush(DWORD index, COLORREF color) {
        return Begin(EMR_CREATEBRUSHINDIRECT)
            .Dword(index)
            .Dword(BS_SOLID)
            .Dword(color)
            .Dword(0)
            .End();
    }
    // The width is stored as a point of which only x counts, hence the extra zero before the
    // colour.
    EmfBytes& Pen(DWORD index, COLORREF color, LONG width = 1) {
        return Begin(EMR_CREATEPEN)
            .Dword(index)
            .Dword(PS_SOLID)
            .Long(width)
            .Long(0)
            .Dword(color)
            .End();
    }
    EmfBytes& Select(DWORD index) { return Begin(EMR_SELECTOBJECT).Dword(index).End(); }
    // The high bit marks the number as a stock object, so it needs no create record and takes no
    // slot in the handle table.
    EmfBytes& Stock(int object) {
        return Select(ENHMETA_STOCK_OBJECT | static_cast<DWORD>(object));
    }
    EmfBytes& Box(DWORD type, LONG l, LONG t, LONG r, LONG b) {
        return Begin(type).Rect(l, t, r, b).End();
    }
    EmfBytes& Plain(DWORD type) { return Begin(type).End(); }
    // A region block: the header and the rectangles.
    EmfBytes& Region(std::initializer_list<RECT> rects) {
        // The block has no type or size of its own and must be written between Begin() and End().
        // Its header is four DWORDs and a rectangle, 16 + 16 = 32 bytes, followed by 16 bytes for
        // each rectangle.
        Dword(32)
            .Dword(1)
            .Dword(static_cast<DWORD>(rects.size()))
            .Dword(static_cast<DWORD>(rects.size() * 16));
        // The bounding box is left empty, so the region has to be read from the rectangles
        // themselves.
        Rect(0, 0, 0, 0);
        for (const RECT& r : rects) {
            Rect(r.left, r.top, r.right, r.bottom);
        }
        return *this;
    }
    EmfBytes& ClipRegion(DWORD mode, std::initializer_list<RECT> rects) {
        // The byte count of the region data comes before the mode: two rectangles give 32 + 2 * 16
        // = 64.
        return Begin(EMR_EXTSELECTCLIPRGN)
            .Dword(static_cast<DWORD>(32 + rects.size() * 16))
            .Dword(mode)
            .Region(rects)
            .End();
    }

    // Lays out header, records and end record in one buffer. It changes nothing in the object, so
    // a picture can be taken and more records appended to a copy.
    std::vector<BYTE> File(int width, int height) const {
        ENHMETAHEADER h{};
        h.iType = EMR_HEADER;
        // Only the first 88 bytes of the structure are written, the header's basic form, so nSize
        // has to say 88 and not sizeof(h).
        h.nSize = 88;
        // Bounds include their last pixel, hence the minus one.
        h.rclBounds = RECTL{0, 0, width - 1, height - 1};
        // The frame is in hundredths of a millimetre. The device has 1000 pixels on 100 mm, so 40
        // pixels are 4 mm, or 400 units, which is width * 10.
        h.rclFrame = RECTL{0, 0, width * 10, height * 10};
        h.dSignature = ENHMETA_SIGNATURE;
        h.nVersion = 0x10000;
        // The header and the end record count as records too.
        h.nRecords = m_Records + 2;
        // The handle table has places 0 to 7, and place 0 is reserved for the metafile itself. A
        // test that wants an index above 7 has to raise this.
        h.nHandles = 8;
        h.szlDevice = SIZE{1000, 1000};
        h.szlMillimeters = SIZE{100, 100};
        // Five DWORDs, 20 bytes in all: the type, the size, no palette entries, their offset, and
        // the size once more at the very end.
        const DWORD eof[5] = {EMR_EOF, 20, 0, 16, 20};
        std::vector<BYTE> file(88 + m_Body.size() + sizeof(eof));
        // The total is known only once the buffer has its size, and it must be set before the
        // header is copied in.
        h.nBytes = static_cast<DWORD>(file.size());
        std::memcpy(file.data(), &h, 88);
        std::copy(m_Body.begin(), m_Body.end(), file.begin() + 88);
        std::memcpy(file.data() + 88 + m_Body.size(), eof, sizeof(eof));
        return file;
    }
    HENHMETAFILE Picture(int width, int height) const {
        const std::vector<BYTE> file = File(width, height);
        // The new metafile keeps its own copy of the bits, so the buffer may go at the return. The
        // caller owns the handle and has to delete it.
        return SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    }

private:
    std::vector<BYTE> m_Body;
    // Offset of the record being written, used by End() for its size and for the place to patch.
    size_t m_Start = 0;
    // Counts ended records only.
    DWORD m_Records = 0;
};

// Plays the records into a white bitmap of the picture's size (or stretched into `into`).
struct Played {
    GdiTestBitmap bitmap;
    // Kept rather than checked here, because some tests expect the player to refuse the picture.
    BOOL result = FALSE;
    // The scale enlarges both the bitmap and the target rectangle, so at scale 40 a picture of 10
    // by 10 fills 400 by 400 pixels.
    Played(const EmfBytes& bytes, int width, int height, int scale = 1)
        : bitmap(width * scale, height * scale, 24) {
        bitmap.Fill(kWhite);
        HENHMETAFILE emf = bytes.Picture(width, height);
        EXPECT_NE(emf, nullptr);
        const RECT into{0, 0, width * scale, height * scale};
        result = PlayEnhMetaFile(bitmap.Dc(), emf, &into);
        DeleteEnhMetaFile(emf);
    }
    COLORREF At(int x, int y) const { return bitmap.At(x, y); }
    // Counts pixels of exactly this colour; x1 and y1 are not included, so neighbouring areas can
    // share an edge without counting a pixel twice.
    int Count(COLORREF color, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += At(x, y) == color ? 1 : 0;
            }
        }
        return n;
    }
};

constexpr int kSize = 40;

// A red pen and a blue brush in slots 1 and 2. The figures below all hold (16, 16) inside and
// no pen passes over it.
EmfBytes PenAndBrush() {
    EmfBytes e;
    // An object has to be created in its slot before it is selected, and selecting the brush
    // leaves the pen selected.
    e.Pen(1, kRed).Select(1).Brush(2, kBlue).Select(2);
    return e;
}

struct FigureCase {
    const char* name;
    std::function<void(EmfBytes&)> figure; // within (8, 8)-(32, 32), holding (16, 16)
};

const std::vector<FigureCase>& FigureCases() {
    static const std::vector<FigureCase> cases = {
        {"ELLIPSE", [](EmfBytes& e) { e.Box(EMR_ELLIPSE, 8, 8, 32, 32); }},
        {"RECTANGLE", [](EmfBytes& e) { e.Box(EMR_RECTANGLE, 8, 8, 32, 32); }},
        {"ROUNDRECT",
         [](EmfBytes& e) { e.Begin(EMR_ROUNDRECT).Rect(8, 8, 32, 32).Long(8).Long(8).End(); }},
        {"PIE",
         [](EmfBytes& e) {
             // After the box come the start and end points, seen from the centre (20, 20). Running
             // counter-clockwise from (32, 20) to (32, 21) goes almost all the way round and
             // leaves out only a thin slice on the right.
             e.Begin(EMR_PIE).Rect(8, 8, 32, 32).Long(32).Long(20).Long(32).Long(21).End();
         }},
        {"CHORD",
         [](EmfBytes& e) {
             // Start (20, 8) and end (20, 7) both lie straight above the centre. They give the
             // same angle, which means the whole ellipse.
             e.Begin(EMR_CHORD).Rect(8, 8, 32, 32).Long(20).Long(8).Long(20).Long(7).End();
         }},
        {"ARC closed",
         [](EmfBytes& e) {
             e.Begin(EMR_ARC).Rect(8, 8, 32, 32).Long(20).Long(8).Long(20).Long(7).End();
             e.Plain(EMR_CLOSEFIGURE);
         }},
        {"POLYPOLYGON16",
         [](EmfBytes& e) {
             // Two polygons, six points in total, then three points for each. The triangles are
             // the halves of a square, split along the line x + y = 40, and (16, 16) falls in the
             // first.
             e.Begin(EMR_POLYPOLYGON16).NoBounds().Dword(2).Dword(6).Dword(3).Dword(3);
             e.Points16({{8, 8}, {32, 8}, {8, 32}, {32, 8}, {32, 32}, {8, 32}}).End();
         }},
        {"POLYGON",
         [](EmfBytes& e) {
             e.Begin(EMR_POLYGON).NoBounds().Dword(3);
             // The 32-bit form takes x and y as separate longs: (8, 8), (32, 20), (8, 32).
             for (LONG v : {8, 8, 32, 20, 8, 32}) {
                 e.Long(v);
             }
             e.End();
         }},
        {"POLYBEZIER16",
         [](EmfBytes& e) {
             e.Begin(EMR_POLYBEZIER16).NoBounds().Dword(4);
             // The control points reach x = 40, but the curve itself gets only as far as (8 + 3*40
             // + 3*40 + 8) / 8 = 32 and so stays inside the common box.
             e.Points16({{8, 8}, {40, 8}, {40, 32}, {8, 32}}).End();
             e.Plain(EMR_CLOSEFIGURE);
         }},
        {"POLYDRAW16",
         [](EmfBytes& e) {
             e.Begin(EMR_POLYDRAW16).NoBounds().Dword(4);
             e.Points16({{8, 8}, {32, 8}, {32, 32}, {8, 32}});
             // One type byte for each point: 6 moves, 2 draws a line, and the added 1 closes the
             // figure after the last line.
             e.Byte(6).Byte(2).Byte(2).Byte(2 | 1).End();
         }},
        {"MOVETOEX and LINETO",
         [](EmfBytes& e) {
             e.Begin(EMR_MOVETOEX).Long(8).Long(8).End();
             e.Begin(EMR_LINETO).Long(32).Long(8).End();
             e.Begin(EMR_LINETO).Long(20).Long(32).End();
             e.Plain(EMR_CLOSEFIGURE);
         }},
    };
    return cases;
}

TEST(EmfPlayerTest, FiguresInAPathBracketGoIntoThePath) {
    for (const FigureCase& c : FigureCases()) {
        SCOPED_TRACE(c.name);
        // Collected and not drawn: the bracket alone leaves the picture white.
        EmfBytes bracket = PenAndBrush();
        bracket.Plain(EMR_BEGINPATH);
        c.figure(bracket);
        bracket.Plain(EMR_ENDPATH);
        // Every pixel has to be white, so a figure that was both collected and drawn at once would
        // show here.
        EXPECT_EQ(Played(bracket, kSize, kSize).Count(kWhite, 0, 0, kSize, kSize), kSize * kSize);

        // Each variant starts from its own copy of the bracket, so no path is used up by the
        // variant before it.
        EmfBytes aborted = bracket;
        // After the abort there is no path left, and the fill that follows must leave no ink.
        aborted.Plain(EMR_ABORTPATH).Begin(EMR_FILLPATH).NoBounds().End();
        EXPECT_EQ(Played(aborted, kSize, kSize).Count(kWhite, 0, 0, kSize, kSize), kSize * kSize);

        EmfBytes filled = bracket;
        filled.Begin(EMR_FILLPATH).NoBounds().End();
        const Played fill(filled, kSize, kSize);
        EXPECT_TRUE(fill.result);
        EXPECT_EQ(fill.At(16, 16), kBlue);
        EXPECT_EQ(fill.At(3, 3), kWhite);
        EXPECT_EQ(fill.Count(kRed, 0, 0, kSize, kSize), 0); // filling uses no pen

        EmfBytes stroked = bracket;
        stroked.Begin(EMR_STROKEPATH).NoBounds().End();
        const Played stroke(stroked, kSize, kSize);
        EXPECT_EQ(stroke.At(16, 16), kWhite); // stroking does not fill
        EXPECT_EQ(stroke.Count(kBlue, 0, 0, kSize, kSize), 0);
        // The outlines differ in length from figure to figure, so this asks only for clearly more
        // than a few stray pixels.
        EXPECT_GT(stroke.Count(kRed, 0, 0, kSize, kSize), 30);

        EmfBytes both = bracket;
        both.Begin(EMR_STROKEANDFILLPATH).NoBounds().End();
        const Played all(both, kSize, kSize);
        EXPECT_EQ(all.At(16, 16), kBlue);
        EXPECT_GT(all.Count(kRed, 0, 0, kSize, kSize), 30);
        SaveBitmapPngOnFailure(all.bitmap.Bitmap(), c.name);
    }
}

TEST(EmfPlayerTest, AFigureAfterThePathIsDrawnAgain) {
    EmfBytes e = PenAndBrush();
    e.Plain(EMR_BEGINPATH).Box(EMR_ELLIPSE, 0, 0, 10, 10).Plain(EMR_ENDPATH);
    e.Begin(EMR_STROKEPATH).NoBounds().End();
    // The bracket is over and its path used up, so this ellipse must go straight to the picture
    // with pen and brush.
    e.Box(EMR_ELLIPSE, 20, 20, 36, 36);
    const Played p(e, kSize, kSize);
    // The first ellipse was only stroked, so its centre stays white, while the centre of the
    // second is filled.
    EXPECT_EQ(p.At(5, 5), kWhite);
    EXPECT_EQ(p.At(28, 28), kBlue);
}

// A blue rectangle without a pen over the whole picture, after the clip records.
Played ClippedFill(const std::function<void(EmfBytes&)>& clip) {
    EmfBytes e;
    e.Brush(1, kBlue).Select(1).Stock(NULL_PEN);
    clip(e);
    // The rectangle reaches 5 units past the picture on each side, so its own edges never show and
    // every white pixel is the clip's doing.
    e.Box(EMR_RECTANGLE, -5, -5, kSize + 5, kSize + 5);
    return Played(e, kSize, kSize);
}

TEST(EmfPlayerTest, ClipRecordsKeepInkInsideTheClip) {
    struct Case {
        const char* name;
        std::function<void(EmfBytes&)> clip;
        // Points that must be blue; the ones in clean must still be white. They often sit right at
        // an edge, where an error of one pixel shows: a clip from 10 to 30 holds 29 but not 30.
        std::vector<POINT> inked;
        std::vector<POINT> clean;
    };
    const Case cases[] = {
        {"INTERSECTCLIPRECT",
         [](EmfBytes& e) { e.Box(EMR_INTERSECTCLIPRECT, 10, 10, 30, 30); },
         {{10, 10}, {29, 29}},
         {{9, 9}, {30, 30}, {5, 20}}},
        {"EXCLUDECLIPRECT",
         [](EmfBytes& e) { e.Box(EMR_EXCLUDECLIPRECT, 10, 10, 30, 30); },
         {{5, 5}, {9, 20}, {30, 30}, {35, 35}},
         {{10, 10}, {20, 20}, {29, 29}}},
        {"EXCLUDECLIPRECT twice",
         [](EmfBytes& e) {
             // Taking out two opposite quarters leaves the other two, a clip that no single
             // rectangle can describe.
             e.Box(EMR_EXCLUDECLIPRECT, 0, 0, 20, 20).Box(EMR_EXCLUDECLIPRECT, 20, 20, 40, 40);
         },
         {{30, 5}, {5, 30}},
         {{5, 5}, {30, 30}}},
        {"EXTSELECTCLIPRGN copy",
         [](EmfBytes& e) {
             e.ClipRegion(RGN_COPY, {{0, 0, 10, 10}, {20, 20, 30, 30}});
         },
         {{5, 5}, {25, 25}},
         {{15, 15}, {5, 25}, {35, 35}}},
        {"EXTSELECTCLIPRGN and",
         [](EmfBytes& e) {
             e.Box(EMR_INTERSECTCLIPRECT, 0, 0, 25, 25);
             // The overlap of 0 to 25 and 20 to 30 is 20 to 25, so (22, 22) is painted and a point
             // that lies in just one of the two is not.
             e.ClipRegion(RGN_AND, {{20, 20, 30, 30}});
         },
         {{22, 22}},
         {{27, 27}, {5, 5}}},
        {"EXTSELECTCLIPRGN or",
         [](EmfBytes& e) {
             e.Box(EMR_INTERSECTCLIPRECT, 0, 0, 10, 10);
             // The two areas do not touch, and (15, 15) between them tells a true union from a box
             // drawn around both.
             e.ClipRegion(RGN_OR, {{20, 20, 30, 30}});
         },
         {{5, 5}, {25, 25}},
         {{15, 15}}},
        {"EXTSELECTCLIPRGN xor",
         [](EmfBytes& e) {
             e.Box(EMR_INTERSECTCLIPRECT, 0, 0, 20, 20);
             // The shared part from 10 to 20 drops out, while the rest of both squares stays.
             e.ClipRegion(RGN_XOR, {{10, 10, 30, 30}});
         },
         {{5, 5}, {25, 25}},
         {{15, 15}, {35, 35}}},
        {"EXTSELECTCLIPRGN diff",
         [](EmfBytes& e) {
             e.Box(EMR_INTERSECTCLIPRECT, 0, 0, 30, 30);
             // The new region is cut out of the old clip, which leaves a hole from 10 to 20.
             e.ClipRegion(RGN_DIFF, {{10, 10, 20, 20}});
         },
         {{5, 5}, {25, 25}},
         {{15, 15}, {35, 35}}},
        {"EXTSELECTCLIPRGN reset",
         [](EmfBytes& e) {
             // First everything is clipped away, so any ink below proves that the next record
             // lifted the clip.
             e.Box(EMR_EXCLUDECLIPRECT, 0, 0, 40, 40);
             // A copy with zero bytes of region data stands for no clip at all, not for an empty
             // one.
             e.Begin(EMR_EXTSELECTCLIPRGN).Dword(0).Dword(RGN_COPY).End();
         },
         {{5, 5}, {35, 35}},
         {}},
        {"SELECTCLIPPATH",
         [](EmfBytes& e) {
             // The ellipse is a circle of radius 20 about (20, 20). Pixel (2, 20) is about 17.5
             // from the centre and inside, (1, 1) about 26 and outside.
             e.Plain(EMR_BEGINPATH).Box(EMR_ELLIPSE, 0, 0, 40, 40).Plain(EMR_ENDPATH);
             e.Begin(EMR_SELECTCLIPPATH).Dword(RGN_COPY).End();
         },
         {{20, 20}, {2, 20}, {20, 37}},
         {{1, 1}, {38, 38}, {38, 1}}},
        {"SELECTCLIPPATH and",
         [](EmfBytes& e) {
             e.Box(EMR_INTERSECTCLIPRECT, 0, 0, 20, 40);
             e.Plain(EMR_BEGINPATH).Box(EMR_RECTANGLE, 10, 0, 40, 40).Plain(EMR_ENDPATH);
             // The clip from 0 to 20 and the path from 10 to 40 share the columns 10 to 20, so
             // only (15, 20) gets ink.
             e.Begin(EMR_SELECTCLIPPATH).Dword(RGN_AND).End();
         },
         {{15, 20}},
         {{5, 20}, {25, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case plays into a fresh bitmap, so no clip carries over to the next.
        const Played p = ClippedFill(c.clip);
        EXPECT_TRUE(p.result);
        for (const POINT& at : c.inked) {
            EXPECT_EQ(p.At(at.x, at.y), kBlue) << at.x << "," << at.y;
        }
        for (const POINT& at : c.clean) {
            EXPECT_EQ(p.At(at.x, at.y), kWhite) << at.x << "," << at.y;
        }
        SaveBitmapPngOnFailure(p.bitmap.Bitmap(), c.name);
    }
}

TEST(EmfPlayerTest, ARegionStaysInsideTheTargetsClipAndIsStretched) {
    EmfBytes e;
    e.Brush(1, kBlue).Select(1).Stock(NULL_PEN);
    e.ClipRegion(RGN_COPY, {{0, 0, 40, 20}});
    e.Box(EMR_RECTANGLE, -5, -5, 45, 45);
    HENHMETAFILE emf = e.Picture(kSize, kSize);
    GdiTestBitmap b(80, 80, 24);
    b.Fill(kWhite);
    // This clip belongs to the target and is set before playing. The picture's copy mode may
    // replace the picture's own clip but must not widen this one.
    IntersectClipRect(b.Dc(), 0, 0, 60, 80);
    const RECT into{0, 0, 80, 80}; // twice the size
    EXPECT_TRUE(PlayEnhMetaFile(b.Dc(), emf, &into));
    EXPECT_EQ(b.At(10, 10), kBlue);
    EXPECT_EQ(b.At(10, 38), kBlue); // the region's 20 rows are 40 pixels here
    EXPECT_EQ(b.At(10, 42), kWhite);
    // Column 70 is inside the stretched region, which is 80 wide, so only the target's clip can
    // keep it white.
    EXPECT_EQ(b.At(70, 10), kWhite); // the target's own clip holds
    // The target's clip is as before.
    RECT box{};
    // Asked after playing, to see that the player put back the clip it found.
    GetClipBox(b.Dc(), &box);
    EXPECT_EQ(box.right, 60);
    DeleteEnhMetaFile(emf);
}

TEST(EmfPlayerTest, RegionClipsHoldForBlitsPixelsAndText) {
    EmfBytes e;
    e.Begin(EMR_SETBKMODE).Dword(TRANSPARENT).End();
    e.Box(EMR_EXCLUDECLIPRECT, 0, 0, 20, 40);
    // A PATCOPY block with a black brush over everything, a pixel on each side.
    e.Stock(BLACK_BRUSH);
    // The record gives the target box, 40 by 10 at the origin, and then the raster operation.
    e.Begin(EMR_BITBLT).NoBounds().Long(0).Long(0).Long(40).Long(10).Dword(PATCOPY);
    // The source origin, followed by an identity transform of six floats.
    e.Long(0).Long(0).Float(1).Float(0).Float(0).Float(1).Float(0).Float(0);
    // Six zero fields say that no source bitmap follows, since PATCOPY needs only the brush.
    for (int i = 0; i < 6; ++i) {
        e.Dword(0);
    }
    e.End();
    // This pixel lies in the excluded left half and must not appear; its twin on the right must.
    e.Begin(EMR_SETPIXELV).Long(5).Long(30).Dword(kRed).End();
    e.Begin(EMR_SETPIXELV).Long(25).Long(30).Dword(kRed).End();
    const Played p(e, kSize, kSize);
    EXPECT_EQ(p.At(5, 5), kWhite);
    EXPECT_EQ(p.At(25, 5), RGB(0, 0, 0));
    EXPECT_EQ(p.At(5, 30), kWhite);
    EXPECT_EQ(p.At(25, 30), kRed);
}

// The rows of a filled disc of radius r about (c, c) against the true circle.
double WorstEdgeError(const Played& p, double c, double r, int size) {
    double worst = 0;
    // Rows in the outer tenth at the top and bottom are left out. With c and r at 200 this runs
    // from row 20 to row 379.
    for (int y = static_cast<int>(c - r * 0.9); y < static_cast<int>(c + r * 0.9); ++y) {
        // Only the left edge is measured. A row without blue keeps -1, which away from the middle
        // is far off the circle: in row 20 it gives hypot(200.5, 179.5), about 269 instead of 200,
        // so a blank picture fails.
        int left = -1;
        for (int x = 0; x < size; ++x) {
            if (p.At(x, y) == kBlue) {
                left = x;
                break;
            }
        }
        // Measured along the radius: near the top and bottom the edge runs almost level, and a
        // fraction of a pixel across it is several along the row.
        const double dx = left + 0.5 - c;
        const double dy = y + 0.5 - c;
        worst = std::max(worst, std::fabs(std::hypot(dx, dy) - r));
    }
    return worst;
}

TEST(EmfPlayerTest, CurvesOfAStretchedPictureFollowTheDevice) {
    // Ten logical units drawn 40 times larger: flattened on the logical grid, the edges would
    // stray by many pixels.
    struct Case {
        const char* name;
        std::function<void(EmfBytes&)> figure;
    };
    const Case cases[] = {
        {"ELLIPSE in a path",
         [](EmfBytes& e) {
             e.Plain(EMR_BEGINPATH).Box(EMR_ELLIPSE, 0, 0, 10, 10).Plain(EMR_ENDPATH);
             e.Begin(EMR_FILLPATH).NoBounds().End();
         }},
        {"CHORD",
         [](EmfBytes& e) {
             // Start (5, 0) and end (5, -1) are both straight above the centre (5, 5), so the
             // chord, like the pie and the arc below, runs the full circle.
             e.Begin(EMR_CHORD).Rect(0, 0, 10, 10).Long(5).Long(0).Long(5).Long(-1).End();
         }},
        {"PIE",
         [](EmfBytes& e) {
             e.Begin(EMR_PIE).Rect(0, 0, 10, 10).Long(5).Long(0).Long(5).Long(-1).End();
         }},
        {"ARC in a path",
         [](EmfBytes& e) {
             e.Plain(EMR_BEGINPATH);
             e.Begin(EMR_ARC).Rect(0, 0, 10, 10).Long(5).Long(0).Long(5).Long(-1).End();
             e.Plain(EMR_ENDPATH).Begin(EMR_FILLPATH).NoBounds().End();
         }},
        {"ANGLEARC in a path",
         [](EmfBytes& e) {
             // The angle arc first draws a line from the current position to its start. At angle 0
             // that start is (10, 5), so moving there beforehand gives the line no length and the
             // path stays a plain circle.
             e.Plain(EMR_BEGINPATH).Begin(EMR_MOVETOEX).Long(10).Long(5).End();
             e.Begin(EMR_ANGLEARC).Long(5).Long(5).Dword(5).Float(0).Float(360).End();
             e.Plain(EMR_ENDPATH).Begin(EMR_FILLPATH).NoBounds().End();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBytes e;
        e.Brush(1, kBlue).Select(1).Stock(NULL_PEN);
        c.figure(e);
        // The circle becomes 400 pixels wide, with its centre at (200, 200) and a radius of 200,
        // the numbers passed to the edge check.
        const Played p(e, 10, 10, 40);
        EXPECT_TRUE(p.result);
        // Two pixels leave room for rounding but not for curves flattened before they were
        // enlarged.
        EXPECT_LT(WorstEdgeError(p, 200, 200, 400), 2.0);
        SaveBitmapPngOnFailure(p.bitmap.Bitmap(), c.name);
    }
}

TEST(EmfPlayerTest, ArcDirectionChoosesTheSide) {
    for (DWORD direction : {1u, 2u}) {
        EmfBytes e;
        e.Pen(1, kRed).Select(1);
        e.Begin(EMR_SETARCDIRECTION).Dword(direction).End();
        // From the top to the bottom of the circle.
        e.Begin(EMR_ARC).Rect(0, 0, 40, 40).Long(20).Long(0).Long(20).Long(40).End();
        const Played p(e, kSize, kSize);
        // The outer ten columns on each side are counted, which leaves out the middle where the
        // two half circles meet.
        const int left = p.Count(kRed, 0, 0, 10, kSize);
        const int right = p.Count(kRed, 30, 0, kSize, kSize);
        if (direction == 1) { // counter-clockwise: by the left
            EXPECT_GT(left, 5);
            EXPECT_EQ(right, 0);
        } else {
            EXPECT_EQ(left, 0);
            EXPECT_GT(right, 5);
        }
    }
}

TEST(EmfPlayerTest, PolyDrawStrokesItsFiguresAndMovesTheCurrentPosition) {
    // The two records differ only in the width of their coordinates, so both must give the same
    // picture.
    for (DWORD type : {DWORD{EMR_POLYDRAW}, DWORD{EMR_POLYDRAW16}}) {
        EmfBytes e;
        e.Pen(1, kRed).Select(1).Brush(2, kBlue).Select(2);
        e.Begin(type).NoBounds().Dword(4);
        const POINT pts[] = {{5, 5}, {35, 5}, {35, 35}, {5, 35}};
        for (const POINT& q : pts) {
            if (type == EMR_POLYDRAW) {
                e.Long(q.x).Long(q.y);
            } else {
                e.Word(static_cast<WORD>(q.x)).Word(static_cast<WORD>(q.y));
            }
        }
        // The last byte lacks the closing bit, so the fourth side from (5, 35) back to (5, 5) is
        // not drawn.
        e.Byte(6).Byte(2).Byte(2).Byte(2).End();
        e.Begin(EMR_LINETO).Long(20).Long(20).End(); // from (5, 35)
        const Played p(e, kSize, kSize);
        EXPECT_TRUE(p.result);
        EXPECT_EQ(p.At(20, 5), kRed);
        EXPECT_EQ(p.At(35, 20), kRed);
        EXPECT_EQ(p.At(20, 35), kRed);
        EXPECT_EQ(p.At(5, 20), kWhite); // the figure was not closed
        // The line from (5, 35) to (20, 20) follows x + y = 40 and so passes through (12, 28). Had
        // the current position not moved, it would start elsewhere and miss this pixel.
        EXPECT_EQ(p.At(12, 28), kRed);  // the line from where it ended
        // A blue brush is selected, but this record only strokes.
        EXPECT_EQ(p.Count(kBlue, 0, 0, kSize, kSize), 0);
    }
}

TEST(EmfPlayerTest, TextOfBothRecordsWithAdvancesAndClipping) {
    struct Case {
        const char* name;
        bool wide;
        UINT options;
    };
    const Case cases[] = {{"EXTTEXTOUTA", false, 0},
                          {"EXTTEXTOUTW", true, 0},
                          {"EXTTEXTOUTW clipped", true, ETO_CLIPPED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBytes e;
        LOGFONTW font{};
        font.lfHeight = -20;
        font.lfWeight = FW_BOLD;
        // Twelve bytes are the five letters and the terminating zero, two bytes each.
        std::memcpy(font.lfFaceName, u"Arial", 12);
        e.Begin(EMR_EXTCREATEFONTINDIRECTW).Dword(1).Raw(&font, sizeof(font)).End();
        e.Select(1).Begin(EMR_SETBKMODE).Dword(TRANSPARENT).End();
        e.Begin(EMR_SETTEXTCOLOR).Dword(kRed).End();
        // "ll" at (2, 5), the second letter 28 units on; the clip box ends at row 15.
        const DWORD chars = 2;
        // The string follows the fixed part: 8 bytes of type and size, 16 of bounds, 4 of mode, 8
        // of scales and 40 of text fields make 76.
        const DWORD offString = 76;
        // Both forms of the string take four bytes, two wide letters or two narrow ones with two
        // zeros of padding, so the advances start at 80 either way.
        const DWORD offDx = offString + 4;
        e.Begin(c.wide ? EMR_EXTTEXTOUTW : EMR_EXTTEXTOUTA).NoBounds();
        e.Dword(GM_COMPATIBLE).Float(1).Float(1);
        e.Long(2).Long(5).Dword(chars).Dword(offString).Dword(c.options);
        // The box is written in all cases but counts only when the options ask for clipping.
        e.Rect(0, 0, kSize, 15).Dword(offDx);
        if (c.wide) {
            e.Word(u'l').Word(u'l');
        } else {
            e.Byte('l').Byte('l').Byte(0).Byte(0);
        }
        // One advance for each letter. The first puts the second letter at x = 2 + 28 = 30, so the
        // columns from 10 to 28 stay empty.
        e.Long(28).Long(28).End();
        const Played p(e, kSize, kSize);
        EXPECT_TRUE(p.result);
        EXPECT_GT(p.Count(kRed, 0, 0, 10, kSize), 5);  // the first letter
        EXPECT_EQ(p.Count(kRed, 10, 0, 28, kSize), 0); // the gap the advance makes
        EXPECT_GT(p.Count(kRed, 28, 0, kSize, kSize), 5);
        const int below = p.Count(kRed, 0, 15, kSize, kSize);
        if ((c.options & ETO_CLIPPED) != 0) {
            EXPECT_EQ(below, 0);
        } else {
            // Without clipping the letters run past row 15, which proves that the clipped case
            // really had something to cut off.
            EXPECT_GT(below, 0);
        }
        SaveBitmapPngOnFailure(p.bitmap.Bitmap(), c.name);
    }
}

TEST(EmfPlayerTest, TextStaysInsideTheClip) {
    EmfBytes e;
    LOGFONTW font{};
    font.lfHeight = -20;
    std::memcpy(font.lfFaceName, u"Arial", 12);
    e.Begin(EMR_EXTCREATEFONTINDIRECTW).Dword(1).Raw(&font, sizeof(font)).End().Select(1);
    e.Begin(EMR_SETBKMODE).Dword(TRANSPARENT).End();
    // This clip comes from a record of its own and not from the text's options, which are zero
    // below.
    e.Box(EMR_INTERSECTCLIPRECT, 0, 0, 40, 12);
    e.Begin(EMR_EXTTEXTOUTW).NoBounds().Dword(GM_COMPATIBLE).Float(1).Float(1);
    // Three letters, no options, an empty box and an advance offset of zero, so the record carries
    // no advances. The fourth word below only pads the string to eight bytes.
    e.Long(2).Long(2).Dword(3).Dword(76).Dword(0).NoBounds().Dword(0);
    e.Word(u'H').Word(u'H').Word(u'H').Word(0).End();
    const Played p(e, kSize, kSize);
    EXPECT_GT(p.Count(RGB(0, 0, 0), 0, 0, kSize, 12), 5);
    // No text colour was set, so the letters are in the default black, and none of it may pass row
    // 12.
    EXPECT_EQ(p.Count(RGB(0, 0, 0), 0, 12, kSize, kSize), 0);
}

// An 8 by 8 DIB of 1 bit: rows of alternate pixels, colours 0 and 1 of its table.
void PatternBrush(EmfBytes& e, DWORD type, DWORD index, COLORREF zero, COLORREF one) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = 8;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biCompression = BI_RGB;
    h.biClrUsed = 2;
    // The info block is the 40-byte header and two colours of 4 bytes, 48 in all.
    const DWORD cbBmi = sizeof(h) + 8;
    // Eight DWORDs come before the info block, 32 bytes counting type and size. The pixels follow
    // it at 32 + 48 = 80.
    const DWORD offBmi = 32;
    e.Begin(type).Dword(index).Dword(DIB_RGB_COLORS).Dword(offBmi).Dword(cbBmi);
    // Eight pixels of one bit fit in a byte, but DIB rows are padded to four bytes, so eight rows
    // take 32.
    e.Dword(offBmi + cbBmi).Dword(32);
    e.Raw(&h, sizeof(h));
    // Colour table entries are stored blue first, the reverse of a COLORREF.
    const RGBQUAD table[2] = {{GetBValue(zero), GetGValue(zero), GetRValue(zero), 0},
                              {GetBValue(one), GetGValue(one), GetRValue(one), 0}};
    e.Raw(table, sizeof(table));
    for (int row = 0; row < 8; ++row) {
        // The low byte comes first in memory and holds the eight pixels: 10101010 in even rows and
        // 01010101 in odd ones, which makes a checkerboard.
        e.Dword(row % 2 == 0 ? 0xAAu : 0x55u);
    }
    e.End();
}

TEST(EmfPlayerTest, PatternBrushesReplaceTheSelectedBrush) {
    const COLORREF green = RGB(0, 255, 0);
    for (DWORD type : {DWORD{EMR_CREATEDIBPATTERNBRUSHPT}, DWORD{EMR_CREATEMONOBRUSH}}) {
        SCOPED_TRACE(type);
        EmfBytes e;
        e.Brush(1, kBlue).Select(1).Stock(NULL_PEN);
        // A monochrome brush takes its colours from the text and background colours, the other one
        // from its table. Both pairs are red and green here, so the same checks fit both.
        e.Begin(EMR_SETTEXTCOLOR).Dword(kRed).End();
        e.Begin(EMR_SETBKCOLOR).Dword(green).End();
        PatternBrush(e, type, 2, kRed, green);
        // Without a pen the rectangle stops one pixel short, at column and row 14. The counts
        // below therefore cover 15 by 15 = 225 pixels, about 112 of each colour.
        e.Select(2).Box(EMR_RECTANGLE, 0, 0, 16, 16);
        const Played p(e, kSize, kSize);
        EXPECT_TRUE(p.result);
        EXPECT_EQ(p.Count(kBlue, 0, 0, kSize, kSize), 0);
        const int red = p.Count(kRed, 0, 0, 15, 15);
        const int greens = p.Count(green, 0, 0, 15, 15);
        EXPECT_GT(red, 90);
        EXPECT_GT(greens, 90);
        EXPECT_NE(p.At(2, 2), p.At(3, 2)); // alternate pixels
        EXPECT_NE(p.At(2, 2), p.At(2, 3));
    }
}

TEST(EmfPlayerTest, RegionFillsPaintTheirRectangles) {
    EmfBytes e;
    e.Brush(1, kBlue);
    // The region data takes 32 + 2 * 16 bytes, and the brush is named by its slot in the record,
    // so it need not be selected.
    e.Begin(EMR_FILLRGN).NoBounds().Dword(32 + 32).Dword(1);
    e.Region({{2, 2, 10, 10}, {20, 20, 30, 25}}).End();
    e.Brush(2, kRed).Select(2);
    // This record names no brush and paints with the selected one, which is why slot 2 was
    // selected just before.
    e.Begin(EMR_PAINTRGN).NoBounds().Dword(32 + 16).Region({{30, 2, 38, 8}}).End();
    const Played p(e, kSize, kSize);
    EXPECT_TRUE(p.result);
    // 64 and 50 pixels, 114 in all. An exact count also shows that the right and bottom edges are
    // left out.
    EXPECT_EQ(p.Count(kBlue, 0, 0, kSize, kSize), 8 * 8 + 10 * 5);
    EXPECT_EQ(p.At(2, 2), kBlue);
    EXPECT_EQ(p.At(10, 10), kWhite);
    EXPECT_EQ(p.Count(kRed, 30, 2, 38, 8), 48);
}

TEST(EmfPlayerTest, GradientFillsShadeRectanglesAndTriangles) {
    auto vertex = [](EmfBytes& e, LONG x, LONG y, COLORREF c) {
        // Vertex colours have 16 bits a channel, so the 8-bit value goes into the high byte: 255
        // becomes 0xFF00. The last word is alpha, left at zero.
        e.Long(x).Long(y).Word(static_cast<WORD>(GetRValue(c) << 8));
        e.Word(static_cast<WORD>(GetGValue(c) << 8)).Word(static_cast<WORD>(GetBValue(c) << 8));
        e.Word(0);
    };
    EmfBytes e;
    // Two vertices, one rectangle and the mode; after the vertices come the indices of the two
    // corners.
    e.Begin(EMR_GRADIENTFILL).NoBounds().Dword(2).Dword(1).Dword(0); // left to right
    vertex(e, 0, 0, RGB(0, 0, 0));
    vertex(e, 32, 10, RGB(255, 255, 255));
    e.Dword(0).Dword(1).End();
    // Three vertices and one triangle, whose three corner indices follow the vertices.
    e.Begin(EMR_GRADIENTFILL).NoBounds().Dword(3).Dword(1).Dword(2); // a triangle
    vertex(e, 0, 12, RGB(255, 0, 0));
    vertex(e, 39, 12, RGB(0, 255, 0));
    vertex(e, 0, 39, RGB(0, 0, 255));
    e.Dword(0).Dword(1).Dword(2).End();
    const Played p(e, kSize, kSize);
    EXPECT_TRUE(p.result);
    // Starts below any channel value, so the black first pixel passes too.
    int last = -1;
    for (int x = 0; x < 32; ++x) {
        const int v = GetRValue(p.At(x, 5));
        EXPECT_GE(v, last); // brighter to the right
        last = v;
    }
    // Column 16 is halfway across the 32 columns, so half of 255 is expected, with some room for
    // rounding.
    EXPECT_NEAR(GetRValue(p.At(16, 5)), 128, 8);
    EXPECT_EQ(p.At(34, 5), kWhite); // right of the rectangle
    // The triangle's centre of gravity: (0 + 39 + 0) / 3 = 13 and (12 + 12 + 39) / 3 = 21. There
    // the three corners weigh the same, and each channel gets 255 / 3 = 85.
    const COLORREF mid = p.At(13, 21);
    EXPECT_NEAR(GetRValue(mid), 85, 12);
    EXPECT_NEAR(GetGValue(mid), 85, 12);
    EXPECT_NEAR(GetBValue(mid), 85, 12);
    EXPECT_EQ(p.At(35, 35), kWhite); // outside the triangle
}

TEST(EmfPlayerTest, BrushOriginShiftsThePattern) {
    const COLORREF green = RGB(0, 255, 0);
    auto play = [&](LONG origin) {
        EmfBytes e;
        e.Stock(NULL_PEN);
        // The origin is set before the brush is selected, since a new origin takes effect for the
        // brush selected next.
        e.Begin(EMR_SETBRUSHORGEX).Long(origin).Long(0).End();
        PatternBrush(e, EMR_CREATEDIBPATTERNBRUSHPT, 1, kRed, green);
        e.Select(1).Box(EMR_RECTANGLE, 0, 0, 17, 17);
        return std::make_unique<Played>(e, kSize, kSize);
    };
    const auto plain = play(0);
    const auto shifted = play(1);
    // Starts at 1 because each pixel is compared with its left neighbour in the other picture. As
    // the pixels alternate, a shift by one must also change every one of them.
    for (int x = 1; x < 15; ++x) {
        EXPECT_EQ(shifted->At(x, 4), plain->At(x - 1, 4)) << x;
        EXPECT_NE(shifted->At(x, 4), plain->At(x, 4)) << x;
    }
}

TEST(EmfPlayerTest, UnknownArcDirectionsKeepTheDefault) {
    EmfBytes e;
    e.Pen(1, kRed).Select(1);
    // 77 is neither of the two directions. The record must not make playing fail, and the arc has
    // to go by the left, which is counter-clockwise.
    e.Begin(EMR_SETARCDIRECTION).Dword(77).End();
    e.Begin(EMR_ARC).Rect(0, 0, 40, 40).Long(20).Long(0).Long(20).Long(40).End();
    const Played p(e, kSize, kSize);
    EXPECT_TRUE(p.result);
    EXPECT_GT(p.Count(kRed, 0, 0, 10, kSize), 5);
}

TEST(EmfPlayerTest, PicturesAskingTooMuchAreRefused) {
    // One polygon of 100,000 points crossing itself.
    EmfBytes big;
    big.Brush(1, kBlue).Select(1);
    big.Begin(EMR_POLYGON16).NoBounds().Dword(100000);
    for (int i = 0; i < 100000; ++i) {
        // x jumps between the two sides while y steps by 7 and wraps at 40, so nearly every edge
        // crosses the whole picture and many others.
        big.Word(static_cast<WORD>(i % 2 == 0 ? 0 : 39)).Word(static_cast<WORD>((i * 7) % 40));
    }
    big.End();
    const Played polygon(big, kSize, kSize);
    EXPECT_FALSE(polygon.result);
    // The refusal has to come before any ink; a half-painted polygon would show here.
    EXPECT_EQ(polygon.Count(kBlue, 0, 0, kSize, kSize), 0);

    // A million saved states: refused beyond a depth no picture needs, and the target is left
    // as it was.
    EmfBytes deep;
    for (int i = 0; i < 1000000; ++i) {
        deep.Plain(EMR_SAVEDC);
    }
    const Played saved(deep, kSize, kSize);
    EXPECT_FALSE(saved.result);
    // SaveDC returns the depth of the new state. A 1 means that none of the states saved while
    // playing was left behind.
    EXPECT_EQ(SaveDC(saved.bitmap.Dc()), 1);

    // Many figures, each within bounds: first the work of drawing them (long strokes back and
    // forth), then the points they hold (strokes that stay on one pixel) run out.
    auto lines = [](int figures, bool across) {
        EmfBytes e;
        e.Stock(BLACK_PEN);
        for (int f = 0; f < figures; ++f) {
            e.Begin(EMR_POLYLINE16).NoBounds().Dword(16000);
            for (int i = 0; i < 16000; ++i) {
                // With across set, the line runs between columns 0 and 39 at every step; otherwise
                // all points are (0, 20) and there is next to nothing to draw.
                e.Word(static_cast<WORD>(across && i % 2 == 1 ? 39 : 0)).Word(20);
            }
            e.End();
        }
        return e;
    };
    EXPECT_TRUE(Played(lines(2, true), kSize, kSize).result);
    // 40 figures of 16,000 points. A figure of this size was accepted just before, so the limit
    // adds up over the whole picture.
    EXPECT_FALSE(Played(lines(40, true), kSize, kSize).result);
    EXPECT_TRUE(Played(lines(2, false), kSize, kSize).result);
    // 300 * 16,000 = 4,800,000 points, refused although each stroke covers a single pixel.
    EXPECT_FALSE(Played(lines(300, false), kSize, kSize).result);
}

// What the recorder writes: each drawing record's bounds are the device box it covers.
struct Bounded {
    // Type and bounds of each record of interest, in the order they were recorded, so the test can
    // find them by position.
    std::vector<std::pair<DWORD, RECTL>> records;
};

int CALLBACK CollectBounds(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data) {
    // Only these types are collected; records that create or select objects pass by unnoticed. A
    // new kind of drawing call in the test may need its record type added here.
    const DWORD withBounds[] = {EMR_POLYLINE,    EMR_POLYGON,    EMR_POLYPOLYLINE,
                                EMR_POLYPOLYGON, EMR_POLYBEZIER, EMR_BITBLT,
                                EMR_STRETCHBLT,  EMR_ALPHABLEND, EMR_EXTTEXTOUTW};
    for (DWORD t : withBounds) {
        if (r->iType == t) {
            RECTL b{};
            // The bounds follow directly after type and size, hence the offset of 8.
            std::memcpy(&b, reinterpret_cast<const BYTE*>(r) + 8, sizeof(b));
            reinterpret_cast<Bounded*>(data)->records.emplace_back(t, b);
        }
    }
    // A zero would stop the enumeration at this record.
    return 1;
}

TEST(EmfPlayerTest, RecorderWritesTheBoundsOfEveryDrawingRecord) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    const POINT line[] = {{10, 12}, {30, 20}};
    Polyline(meta, line, 2);
    const POINT tri[] = {{40, 40}, {50, 40}, {45, 48}};
    Polygon(meta, tri, 3);
    const POINT curve[] = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
    PolyBezier(meta, curve, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    const RECT box{5, 6, 15, 16};
    FillRect(meta, &box, brush);
    // The fill is already in the recording, so the brush is no longer needed.
    DeleteObject(brush);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, PROOF_QUALITY, 0, u"Arial");
    HGDIOBJ old = SelectObject(meta, font);
    TextOutW(meta, 60, 60, u"Ab", 2);
    // The font must be out of the device context before it is deleted.
    SelectObject(meta, old);
    DeleteObject(font);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);
    Bounded bounded;
    EnumEnhMetaFile(nullptr, emf, CollectBounds, &bounded, nullptr);
    // One record for each of the five drawing calls. The test stops here on any other number,
    // because the positions below would no longer match.
    ASSERT_EQ(bounded.records.size(), 5u);
    auto expect = [](const RECTL& b, LONG l, LONG t, LONG r, LONG bottom) {
        EXPECT_EQ(b.left, l);
        EXPECT_EQ(b.top, t);
        EXPECT_EQ(b.right, r);
        EXPECT_EQ(b.bottom, bottom);
    };
    // The bounds of figures include the largest coordinate, so the line to (30, 20) ends at 30 and
    // 20.
    expect(bounded.records[0].second, 10, 12, 30, 20);
    expect(bounded.records[1].second, 40, 40, 50, 48);
    expect(bounded.records[2].second, 0, 0, 20, 10);
    // The box from (5, 6) to (15, 16) leaves out its right and bottom edge, so its last pixel is
    // (14, 15).
    expect(bounded.records[3].second, 5, 6, 14, 15);
    const RECTL text = bounded.records[4].second;
    EXPECT_EQ(bounded.records[4].first, static_cast<DWORD>(EMR_EXTTEXTOUTW));
    EXPECT_EQ(text.left, 60);
    EXPECT_EQ(text.top, 60);
    // The letters' exact size depends on the font, so only a minimum is asked for on the right and
    // at the bottom.
    EXPECT_GT(text.right, 65);
    EXPECT_GT(text.bottom, 65);
    DeleteEnhMetaFile(emf);
}

TEST(EmfPlayerTest, RecordedRegionClipsPlayBack) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    // The clip is set while recording and has to come back as a record that takes effect when
    // played.
    ExcludeClipRect(meta, 10, 10, 30, 30);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(meta, brush);
    SelectObject(meta, GetStockObject(NULL_PEN));
    // Without a pen the fill stops one pixel short of 41, so it covers the 40 by 40 bitmap.
    Rectangle(meta, 0, 0, 41, 41);
    SelectObject(meta, old);
    DeleteObject(brush);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);
    GdiTestBitmap b(kSize, kSize, 24);
    b.Fill(kWhite);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    // The target is the recorded bounds, so the pixels below can be compared with the coordinates
    // used while recording.
    const RECT into{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right, h.rclBounds.bottom};
    EXPECT_TRUE(PlayEnhMetaFile(b.Dc(), emf, &into));
    EXPECT_EQ(b.At(5, 5), kBlue);
    // The middle of the excluded square stays white, with ink on both sides of it.
    EXPECT_EQ(b.At(20, 20), kWhite);
    EXPECT_EQ(b.At(35, 35), kBlue);
    DeleteEnhMetaFile(emf);
}

} // namespace
