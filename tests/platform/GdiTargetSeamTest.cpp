// The seams other services build on: a recorder target receives the calls of its context as they
// were made; a helper rasterising on its own (Direct2D figures, text) blends antialiased coverage
// through the same compositor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/BitmapTarget.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "support/GdiTestBitmap.h"

namespace {

class RecordingTarget : public DcTarget {
public:
    explicit RecordingTarget(std::vector<std::string>& log) : m_Log(log) {}
    BOOL Polyline(GdiDc&, const POINT*, size_t n) override {
        return Note("Polyline " + std::to_string(n));
    }
    BOOL LineTo(GdiDc&, const POINT& from, const POINT& to) override {
        return Note("LineTo " + std::to_string(from.x) + "," + std::to_string(from.y) + " " +
                    std::to_string(to.x) + "," + std::to_string(to.y));
    }
    BOOL PolyPolyline(GdiDc&, const POINT*, const DWORD*, size_t n) override {
        return Note("PolyPolyline " + std::to_string(n));
    }
    BOOL PolyPolygon(GdiDc&, const POINT*, const INT*, size_t n) override {
        return Note("PolyPolygon " + std::to_string(n));
    }
    BOOL Rectangle(GdiDc&, const RECT& r) override {
        return Note("Rectangle " + std::to_string(r.right));
    }
    BOOL Ellipse(GdiDc&, const RECT&) override { return Note("Ellipse"); }
    BOOL RoundRect(GdiDc&, const RECT&, int, int) override { return Note("RoundRect"); }
    BOOL FillRect(GdiDc&, const RECT&, const GdiBrush&) override { return Note("FillRect"); }
    COLORREF SetPixel(GdiDc&, int, int, COLORREF c) override {
        Note("SetPixel");
        return c;
    }
    COLORREF GetPixel(GdiDc&, int, int) override { return CLR_INVALID; }
    BOOL StretchBlt(GdiDc&, const BlitRect& d, const BlitSource* s, const BlitRect&,
                    DWORD) override {
        return Note("StretchBlt " + std::to_string(d.width) + (s != nullptr ? " src" : ""));
    }
    void StateChanged(GdiDc&, DcChange what) override {
        Note("State " + std::to_string(static_cast<int>(what)));
    }
    void ObjectSelected(GdiDc&, uint32_t) override { Note("Select"); }

private:
    BOOL Note(std::string s) {
        m_Log.push_back(std::move(s));
        return TRUE;
    }
    std::vector<std::string>& m_Log;
};

TEST(GdiTargetSeamTest, RecorderReceivesTheCallsOfItsContext) {
    std::vector<std::string> log;
    HDC dc = GdiHandle<HDC>(CreateGdiDc(DcType::Metafile, std::make_unique<RecordingTarget>(log)));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_ENHMETADC));
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_METAFILE);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_NOTXORPEN);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 5, 6);
    Rectangle(dc, 0, 0, 9, 9);
    const POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
    Polygon(dc, tri, 3);
    // A bitmap is not selected into a metafile context.
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    GdiTestBitmap source(2, 2, 24);
    BitBlt(dc, 0, 0, 2, 2, source.Dc(), 0, 0, SRCCOPY);
    SelectObject(dc, old);
    const std::vector<std::string> expected = {"Select",           "State 0",     "State 11",
                                               "LineTo 1,2 5,6",   "Rectangle 9", "PolyPolygon 1",
                                               "StretchBlt 2 src", "Select"};
    EXPECT_EQ(log, expected);
    DeleteObject(bitmap);
    DeleteObject(pen);
    DeleteDC(dc);
}

TEST(GdiTargetSeamTest, AntialiasedCoverageBlendsWithOpacity) {
    for (int bits : {24, 32, 16}) {
        GdiTestBitmap b(8, 8, bits);
        b.Fill(RGB(0, 0, 0));
        GdiDc* dc = FindGdiDc(b.Dc());
        BitmapTarget* raster = dc->Target().Raster();
        ASSERT_NE(raster, nullptr);
        const PixelSurface* pixels = raster->Pixels(*dc);
        ASSERT_NE(pixels, nullptr);
        CoverageMask& mask = raster->FigureMask();
        mask.Begin(MaskBox{0, 0, 8, 8});
        cairo_t* cr = mask.Cairo(true);
        ASSERT_NE(cr, nullptr);
        cairo_rectangle(cr, 2, 2, 4, 4);   // whole pixels
        cairo_rectangle(cr, 0, 0, 1, 0.5); // half of pixel (0, 0)
        cairo_fill(cr);
        BlendMask(*pixels, mask, RGB(255, 255, 255), 0.5);
        const int half = GetRValue(b.At(3, 3));
        EXPECT_NEAR(half, 128, bits == 16 ? 8 : 1) << bits;
        EXPECT_NEAR(GetRValue(b.At(0, 0)), 64, bits == 16 ? 8 : 2) << bits;
        EXPECT_EQ(b.At(7, 7), RGB(0, 0, 0));
    }
    // A screen context has no pixels to offer.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(FindGdiDc(screen)->Target().Raster(), nullptr);
    ReleaseDC(nullptr, screen);
}

} // namespace
