// GDI's documented shape rules, probed where they decide: hatched FillRect, the gaps of styled
// pens in OPAQUE and TRANSPARENT mode, PS_INSIDEFRAME and the round joins of wide pens, small and
// symmetric ellipses, boxes scaled by a mapping mode, and the diamond rule's ties on thin lines.
// Every case is drawn at every depth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Emf.h"
#include "platform/gdi/EmfFile.h"
#include "support/BitmapPng.h"
#include "support/GdiTestBitmap.h"

namespace {

// Colours every test depth holds exactly (the 8-bit table of GdiTestBitmap has them).
constexpr COLORREF kPage = RGB(0, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kBrush = RGB(255, 0, 0);
constexpr COLORREF kBack = RGB(0, 0, 255);
constexpr int kDepths[] = {8, 16, 24, 32};

// Selects an object for one drawing and deletes it afterwards (stock objects ignore that).
class Use {
public:
    Use(HDC dc, HGDIOBJ object) : m_Dc(dc), m_Object(object), m_Old(SelectObject(dc, object)) {}
    ~Use() {
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Object);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    HDC m_Dc;
    HGDIOBJ m_Object;
    HGDIOBJ m_Old;
};

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x0 == x1 && y0 == y1 ? x1 + 1 : x1, y1);
}

void FillHatched(HDC dc, int style, int mode) {
    SetBkMode(dc, mode);
    SetBkColor(dc, kBack);
    HBRUSH brush = CreateHatchBrush(style, kBrush);
    const RECT box{1, 1, 17, 17};
    FillRect(dc, &box, brush);
    DeleteObject(brush);
}

void StyledLine(HDC dc, int style, int mode) {
    SetBkMode(dc, mode);
    SetBkColor(dc, kBack);
    Use pen(dc, CreatePen(style, 1, kInk));
    Line(dc, 0, 2, 40, 2);
}

// A metafile made elsewhere, byte by byte: MM_ANISOTROPIC at ten device pixels a logical unit,
// a red brush, and one figure record. Its frame maps one to one onto the play rectangle.
void PlayScaled(HDC dc, DWORD figure, RECT box) {
    const DWORD records[] = {EMR_SETMAPMODE,
                             12,
                             8, // MM_ANISOTROPIC
                             EMR_SETWINDOWEXTEX,
                             16,
                             1,
                             1,
                             EMR_SETVIEWPORTEXTEX,
                             16,
                             10,
                             10,
                             EMR_CREATEBRUSHINDIRECT,
                             24,
                             1,
                             BS_SOLID,
                             kBrush,
                             0,
                             EMR_SELECTOBJECT,
                             12,
                             1,
                             figure,
                             24,
                             static_cast<DWORD>(box.left),
                             static_cast<DWORD>(box.top),
                             static_cast<DWORD>(box.right),
                             static_cast<DWORD>(box.bottom),
                             EMR_EOF,
                             20,
                             0,
                             16,
                             20};
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = 88;
    h.rclBounds = RECT{0, 0, 119, 119};
    h.rclFrame = RECT{0, 0, 1200, 1200}; // 12 mm at ten pixels a millimetre: 120 pixels
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = static_cast<DWORD>(88 + sizeof(records));
    h.nRecords = 7;
    h.nHandles = 2;
    h.szlDevice = SIZE{1000, 1000};
    h.szlMillimeters = SIZE{100, 100};
    std::vector<BYTE> file(88 + sizeof(records));
    std::memcpy(file.data(), &h, 88);
    std::memcpy(file.data() + 88, records, sizeof(records));
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    const RECT into{0, 0, 120, 120};
    PlayEnhMetaFile(dc, emf, &into);
    DeleteEnhMetaFile(emf);
}

struct Probe {
    int x;
    int y;
    COLORREF want;
};

struct DrawCase {
    const char* name;
    void (*draw)(HDC);
    std::vector<Probe> probes;
};

const DrawCase kCases[] = {
    // FillRect paints the brush's pattern, the background colour between in OPAQUE mode, with
    // its right and bottom edge out; HS_HORIZONTAL's line lies in row 3 of the 8 by 8 pattern.
    {"FillRect HS_HORIZONTAL opaque",
     [](HDC dc) { FillHatched(dc, HS_HORIZONTAL, OPAQUE); },
     {{4, 3, kBrush},
      {4, 11, kBrush},
      {4, 4, kBack},
      {16, 4, kBack},
      {17, 4, kPage},
      {4, 17, kPage},
      {0, 3, kPage}}},
    {"FillRect HS_HORIZONTAL transparent",
     [](HDC dc) { FillHatched(dc, HS_HORIZONTAL, TRANSPARENT); },
     {{4, 3, kBrush}, {12, 11, kBrush}, {4, 4, kPage}}},
    {"Rectangle with the same hatch brush",
     [](HDC dc) {
         SetBkColor(dc, kBack);
         Use brush(dc, CreateHatchBrush(HS_HORIZONTAL, kBrush));
         Use pen(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 1, 1, 18, 18);
     },
     {{4, 3, kBrush}, {4, 11, kBrush}, {4, 4, kBack}, {16, 4, kBack}, {17, 4, kPage}}},
    // One phase for all six hatches: the straight lines in row and column 3, where the
    // diagonals cross.
    {"FillRect HS_VERTICAL",
     [](HDC dc) { FillHatched(dc, HS_VERTICAL, OPAQUE); },
     {{3, 5, kBrush}, {11, 5, kBrush}, {4, 5, kBack}, {2, 5, kBack}}},
    {"FillRect HS_CROSS",
     [](HDC dc) { FillHatched(dc, HS_CROSS, OPAQUE); },
     {{3, 5, kBrush}, {5, 3, kBrush}, {5, 11, kBrush}, {11, 13, kBrush}, {5, 5, kBack}}},
    {"FillRect HS_FDIAGONAL",
     [](HDC dc) { FillHatched(dc, HS_FDIAGONAL, OPAQUE); },
     {{3, 3, kBrush}, {4, 4, kBrush}, {4, 3, kBack}}},
    {"FillRect HS_BDIAGONAL",
     [](HDC dc) { FillHatched(dc, HS_BDIAGONAL, OPAQUE); },
     {{3, 4, kBrush}, {4, 3, kBrush}, {3, 3, kBack}}},
    {"FillRect HS_DIAGCROSS",
     [](HDC dc) { FillHatched(dc, HS_DIAGCROSS, OPAQUE); },
     {{3, 3, kBrush}, {4, 3, kBrush}, {3, 4, kBrush}, {3, 5, kBack}}},
    // Styled pens: 18 on and 6 off for PS_DASH, gaps in the background colour when OPAQUE.
    {"PS_DASH opaque",
     [](HDC dc) { StyledLine(dc, PS_DASH, OPAQUE); },
     {{0, 2, kInk},
      {17, 2, kInk},
      {18, 2, kBack},
      {23, 2, kBack},
      {24, 2, kInk},
      {39, 2, kInk},
      {40, 2, kPage}}},
    {"PS_DASH transparent",
     [](HDC dc) { StyledLine(dc, PS_DASH, TRANSPARENT); },
     {{17, 2, kInk}, {18, 2, kPage}, {23, 2, kPage}, {24, 2, kInk}}},
    {"PS_DASHDOT opaque",
     [](HDC dc) { StyledLine(dc, PS_DASHDOT, OPAQUE); },
     {{8, 2, kInk}, {9, 2, kBack}, {15, 2, kInk}, {17, 2, kInk}, {18, 2, kBack}, {24, 2, kInk}}},
    {"PS_DOT rectangle opaque",
     [](HDC dc) {
         SetBkColor(dc, kBack);
         Use pen(dc, CreatePen(PS_DOT, 1, kInk));
         Use brush(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 1, 1, 20, 10);
     },
     {{1, 1, kInk}, {3, 1, kInk}, {4, 1, kBack}, {6, 1, kBack}, {7, 1, kInk}, {5, 5, kPage}}},
    {"geometric PS_DASH opaque",
     [](HDC dc) {
         SetBkColor(dc, kBack);
         const LOGBRUSH lb{BS_SOLID, kInk, 0};
         Use pen(dc, ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &lb, 0, nullptr));
         Line(dc, 0, 2, 20, 2);
     },
     {{1, 2, kInk}, {5, 2, kInk}, {7, 2, kBack}, {9, 2, kInk}, {21, 2, kPage}}},
    // PS_INSIDEFRAME: the five-pixel pen lies inside the box (pixels 2 to 21).
    {"PS_INSIDEFRAME rectangle",
     [](HDC dc) {
         Use pen(dc, CreatePen(PS_INSIDEFRAME, 5, kInk));
         Use brush(dc, CreateSolidBrush(kBrush));
         Rectangle(dc, 2, 2, 22, 22);
     },
     {{1, 12, kPage},
      {2, 12, kInk},
      {6, 12, kInk},
      {7, 12, kBrush},
      {16, 12, kBrush},
      {17, 12, kInk},
      {21, 12, kInk},
      {22, 12, kPage},
      {12, 1, kPage},
      {12, 2, kInk},
      {12, 21, kInk},
      {12, 22, kPage},
      {2, 2, kPage},
      {3, 3, kInk}}},
    {"PS_INSIDEFRAME ellipse",
     [](HDC dc) {
         Use pen(dc, CreatePen(PS_INSIDEFRAME, 5, kInk));
         Use brush(dc, CreateSolidBrush(kBrush));
         Ellipse(dc, 2, 2, 22, 22);
     },
     {{1, 12, kPage},
      {2, 12, kInk},
      {21, 12, kInk},
      {22, 12, kPage},
      {12, 1, kPage},
      {12, 2, kInk},
      {12, 21, kInk},
      {12, 22, kPage},
      {12, 12, kBrush}}},
    // A wide CreatePen pen is centred on the outline and joins round: no square outer corner.
    {"wide CreatePen rectangle",
     [](HDC dc) {
         Use pen(dc, CreatePen(PS_SOLID, 5, kInk));
         Use brush(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 4, 4, 24, 24);
     },
     {{2, 14, kInk},
      {1, 14, kPage},
      {25, 14, kInk},
      {26, 14, kPage},
      {7, 14, kPage},
      {2, 2, kPage},
      {3, 3, kInk},
      {25, 25, kPage},
      {24, 24, kInk}}},
    // Scaled by the mapping mode: the box goes to device pixels (70, 80)-(90, 100) and leaves
    // out one device pixel on the right and bottom, as Rectangle(70, 80, 90, 100) would.
    {"Rectangle(7,8,9,10) at ten pixels a unit",
     [](HDC dc) {
         PlayScaled(dc, EMR_RECTANGLE, RECT{7, 8, 9, 10});
     },
     {{70, 80, kInk},
      {89, 80, kInk},
      {70, 99, kInk},
      {89, 99, kInk},
      {69, 90, kPage},
      {90, 90, kPage},
      {80, 79, kPage},
      {80, 100, kPage},
      {71, 81, kBrush},
      {88, 98, kBrush}}},
    {"Ellipse(3,3,6,6) at ten pixels a unit",
     [](HDC dc) {
         PlayScaled(dc, EMR_ELLIPSE, RECT{3, 3, 6, 6});
     },
     {{30, 44, kInk},
      {30, 45, kInk},
      {59, 44, kInk},
      {44, 30, kInk},
      {45, 59, kInk},
      {29, 44, kPage},
      {60, 44, kPage},
      {44, 60, kPage},
      {44, 44, kBrush},
      {31, 31, kPage},
      {58, 58, kPage}}},
    // A 3 by 3 ellipse is a plus around its filled centre, not a square.
    {"Ellipse 3x3",
     [](HDC dc) {
         Use brush(dc, CreateSolidBrush(kBrush));
         Ellipse(dc, 3, 3, 6, 6);
     },
     {{4, 3, kInk},
      {3, 4, kInk},
      {5, 4, kInk},
      {4, 5, kInk},
      {4, 4, kBrush},
      {3, 3, kPage},
      {5, 3, kPage},
      {3, 5, kPage},
      {5, 5, kPage}}},
    // Diamond rule: a line halfway between two pixels lights the left or the upper one, whichever
    // way the line runs; the last pixel is left out.
    {"thin line (42,6) to (43,4)",
     [](HDC dc) { Line(dc, 42, 6, 43, 4); },
     {{42, 6, kInk}, {42, 5, kInk}, {43, 5, kPage}, {43, 4, kPage}}},
    {"thin line (0,10) to (4,12)",
     [](HDC dc) { Line(dc, 0, 10, 4, 12); },
     {{0, 10, kInk},
      {1, 10, kInk},
      {1, 11, kPage},
      {2, 11, kInk},
      {3, 11, kInk},
      {3, 12, kPage},
      {4, 12, kPage}}},
    {"thin line (4,12) to (0,10)",
     [](HDC dc) { Line(dc, 4, 12, 0, 10); },
     {{4, 12, kInk},
      {3, 11, kInk},
      {3, 12, kPage},
      {2, 11, kInk},
      {1, 10, kInk},
      {1, 11, kPage},
      {0, 10, kPage}}},
    {"thin line (10,0) to (12,4)",
     [](HDC dc) { Line(dc, 10, 0, 12, 4); },
     {{10, 1, kInk}, {11, 1, kPage}, {11, 3, kInk}, {12, 3, kPage}}},
};

TEST(GdiShapeRulesTest, EachCaseLightsThePixelsTheRulesDecide) {
    for (int depth : kDepths) {
        GdiTestBitmap b(120, 110, depth);
        for (const DrawCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(depth) + " bits");
            b.Fill(kPage);
            SetBkMode(b.Dc(), OPAQUE);
            SetBkColor(b.Dc(), RGB(255, 255, 255));
            c.draw(b.Dc());
            for (const Probe& p : c.probes) {
                EXPECT_EQ(b.At(p.x, p.y), p.want) << "(" << p.x << "," << p.y << ")";
            }
        }
    }
}

// The pixels of a row that differ from the page, as '#' for ink, 'o' for fill, '.' for page.
std::string RowOf(const GdiTestBitmap& b, int y, int width) {
    std::string row;
    for (int x = 0; x < width; ++x) {
        const COLORREF c = b.At(x, y);
        row += c == kInk ? '#' : c == kBrush ? 'o' : c == kPage ? '.' : '?';
    }
    return row;
}

// Symmetric about the box's centre both ways, nothing outside the box, and in every row the
// fill lies between outline pixels.
void ExpectSymmetricInside(const GdiTestBitmap& b, RECT box, int width, int height) {
    const int sumX = box.left + box.right - 1;
    const int sumY = box.top + box.bottom - 1;
    for (int y = 0; y < height; ++y) {
        const std::string row = RowOf(b, y, width);
        if (sumY - y >= 0 && sumY - y < height) {
            EXPECT_EQ(row, RowOf(b, sumY - y, width)) << "row " << y << " and its mirror";
        }
        const bool inRows = y >= box.top && y < box.bottom;
        const size_t first = row.find_first_not_of('.');
        if (!inRows) {
            EXPECT_EQ(first, std::string::npos) << "row " << y << " outside the box: " << row;
            continue;
        }
        ASSERT_NE(first, std::string::npos) << "row " << y << " is empty";
        const size_t last = row.find_last_not_of('.');
        EXPECT_EQ(row[first], '#') << "fill outside the outline, row " << y << ": " << row;
        EXPECT_EQ(row[last], '#') << "fill outside the outline, row " << y << ": " << row;
        EXPECT_GE(static_cast<int>(first), box.left) << "row " << y;
        EXPECT_LT(static_cast<int>(last), box.right) << "row " << y;
        EXPECT_EQ(static_cast<int>(first + last), sumX) << "row " << y << ": " << row;
        EXPECT_EQ(row.substr(first, last - first + 1).find('.'), std::string::npos)
            << "a gap in row " << y << ": " << row;
    }
}

TEST(GdiShapeRulesTest, EllipsesAreSymmetricAndTheirFillStaysInsideTheOutline) {
    GdiTestBitmap b(70, 48, 24);
    HBRUSH brush = CreateSolidBrush(kBrush);
    HGDIOBJ old = SelectObject(b.Dc(), brush);
    b.Fill(kPage);
    Ellipse(b.Dc(), 2, 2, 61, 40);
    // The extreme pixels sit on the box's edges: columns 2 and 60, rows 2 and 39.
    EXPECT_EQ(b.At(2, 20), kInk);
    EXPECT_EQ(b.At(60, 20), kInk);
    EXPECT_EQ(b.At(31, 2), kInk);
    EXPECT_EQ(b.At(31, 39), kInk);
    ExpectSymmetricInside(b, RECT{2, 2, 61, 40}, 70, 48);
    WriteBitmapPng(b.Bitmap(), TestPngPath("GdiShapeRules_Ellipse_2_2_61_40"));
    // Every small size, odd and even.
    for (int w = 1; w <= 14; ++w) {
        for (int h = 1; h <= 14; ++h) {
            SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
            b.Fill(kPage);
            Ellipse(b.Dc(), 3, 4, 3 + w, 4 + h);
            ExpectSymmetricInside(b, RECT{3, 4, 3 + w, 4 + h}, 24, 24);
        }
    }
    SelectObject(b.Dc(), old);
    DeleteObject(brush);
}

TEST(GdiShapeRulesTest, AStyledEllipseKeepsItsGaps) {
    GdiTestBitmap b(48, 40, 24);
    for (int mode : {OPAQUE, TRANSPARENT}) {
        b.Fill(kPage);
        SetBkMode(b.Dc(), mode);
        SetBkColor(b.Dc(), kBack);
        HPEN pen = CreatePen(PS_DOT, 1, kInk);
        HGDIOBJ oldPen = SelectObject(b.Dc(), pen);
        HGDIOBJ oldBrush = SelectObject(b.Dc(), GetStockObject(NULL_BRUSH));
        Ellipse(b.Dc(), 2, 2, 44, 36);
        SelectObject(b.Dc(), oldBrush);
        SelectObject(b.Dc(), oldPen);
        DeleteObject(pen);
        int ink = 0;
        int back = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 48; ++x) {
                ink += b.At(x, y) == kInk;
                back += b.At(x, y) == kBack;
            }
        }
        EXPECT_GT(ink, 20) << mode;
        if (mode == OPAQUE) {
            EXPECT_GT(back, 20);
        } else {
            EXPECT_EQ(back, 0);
        }
        EXPECT_EQ(b.At(22, 18), kPage) << mode; // no brush
    }
}

TEST(GdiShapeRulesTest, InsideFramePensStayInTheBoxAndTouchItsEdges) {
    using Figure = BOOL (*)(HDC, int, int, int, int);
    const Figure figures[] = {Rectangle, Ellipse, [](HDC dc, int l, int t, int r, int bottom) {
                                  return RoundRect(dc, l, t, r, bottom, 12, 12);
                              }};
    GdiTestBitmap b(48, 48, 32);
    for (int width = 2; width <= 9; ++width) {
        HPEN pen = CreatePen(PS_INSIDEFRAME, width, kInk);
        HGDIOBJ old = SelectObject(b.Dc(), pen);
        for (size_t f = 0; f < 3; ++f) {
            SCOPED_TRACE("figure " + std::to_string(f) + ", width " + std::to_string(width));
            b.Fill(kPage);
            Figure draw = figures[f];
            draw(b.Dc(), 5, 6, 40, 37);
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 48; ++x) {
                    if (x < 5 || x >= 40 || y < 6 || y >= 37) {
                        ASSERT_NE(b.At(x, y), kInk) << x << "," << y;
                    }
                }
            }
            EXPECT_EQ(b.At(5, 21), kInk);
            EXPECT_EQ(b.At(39, 21), kInk);
            EXPECT_EQ(b.At(22, 6), kInk);
            EXPECT_EQ(b.At(22, 36), kInk);
            EXPECT_EQ(b.At(5 + width - 1, 21), kInk); // the whole width inside
            EXPECT_NE(b.At(5 + width, 21), kInk);
        }
        if (width == 5) {
            WriteBitmapPng(b.Bitmap(), TestPngPath("GdiShapeRules_InsideFrameRoundRect"));
        }
        SelectObject(b.Dc(), old);
        DeleteObject(pen);
    }
}

int CALLBACK PlayInto(HDC, HANDLETABLE* table, const ENHMETARECORD* record, int count,
                      LPARAM target) {
    if (record->iType == EMR_CREATEBRUSHINDIRECT) {
        const auto* words = reinterpret_cast<const DWORD*>(record);
        EXPECT_EQ(words[3], static_cast<DWORD>(BS_HATCHED));
        EXPECT_EQ(words[5], static_cast<DWORD>(HS_CROSS));
    }
    PlayEnhMetaFileRecord(reinterpret_cast<HDC>(target), table, record, static_cast<UINT>(count));
    return 1;
}

TEST(GdiShapeRulesTest, AMetafileKeepsTheHatchOfFillRect) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(meta, nullptr);
    SetBkColor(meta, kBack);
    HBRUSH brush = CreateHatchBrush(HS_CROSS, kBrush);
    const RECT box{1, 1, 17, 17};
    FillRect(meta, &box, brush);
    DeleteObject(brush);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);
    GdiTestBitmap b(20, 20, 24);
    b.Fill(kPage);
    EnumEnhMetaFile(nullptr, emf, PlayInto, reinterpret_cast<void*>(b.Dc()), nullptr);
    DeleteEnhMetaFile(emf);
    EXPECT_EQ(b.At(3, 5), kBrush);
    EXPECT_EQ(b.At(5, 3), kBrush);
    EXPECT_EQ(b.At(5, 5), kBack);
    EXPECT_EQ(b.At(17, 5), kPage);
}

TEST(GdiShapeRulesTest, PicturesOfTheCases) {
    // For looking at: the scaled figures, the dashed gaps and the wide pens side by side.
    GdiTestBitmap b(120, 110, 24);
    b.Fill(kPage);
    PlayScaled(b.Dc(), EMR_RECTANGLE, RECT{7, 8, 9, 10});
    PlayScaled(b.Dc(), EMR_ELLIPSE, RECT{3, 3, 6, 6});
    SetBkColor(b.Dc(), kBack);
    for (int style = PS_DASH; style <= PS_DASHDOTDOT; ++style) {
        HPEN pen = CreatePen(style, 1, kInk);
        HGDIOBJ old = SelectObject(b.Dc(), pen);
        Line(b.Dc(), 2, 2 + 4 * style, 110, 2 + 4 * style);
        SelectObject(b.Dc(), old);
        DeleteObject(pen);
    }
    HPEN wide = CreatePen(PS_SOLID, 5, kInk);
    HGDIOBJ old = SelectObject(b.Dc(), wide);
    Rectangle(b.Dc(), 70, 30, 100, 60);
    SelectObject(b.Dc(), old);
    DeleteObject(wide);
    EXPECT_TRUE(WriteBitmapPng(b.Bitmap(), TestPngPath("GdiShapeRules_Cases")));
}

} // namespace
