/*
 * Draws packed DIBs and enhanced metafiles upright or turned, measures turned boxes, and copies
 * pictures off the clipboard. Turning has two paths: DrawEmfTransformed lets GDI apply a world
 * transform, while DrawThroughScratch renders the picture upright into a shared scratch bitmap and
 * looks up each target pixel there; turned DIBs use only the second. Both treat the angle as 360
 * degrees less the given one, so they must be changed together. Clipboard data ends up in a
 * malloc'd block that the caller frees.
 */
#include "render/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/Clipboard.h"
#include "platform/gdi/GdiGuards.h"
#include "platform/sys/GlobalMemory.h"
#include "render/CRedDib.h"
#include "render/PackedDib.h"
#include "shared/EngineState.h"

namespace {

constexpr double kRadiansPerDegree = 0.01745329252;

// 65536 stands for 1.0, so the defaults describe no turn at all.
struct Fixed16 {
    int32_t sinF = 0;
    int32_t cosF = 65536;
};

// Sine and cosine of 360 degrees less the angle, in 16.16, cut toward zero.
Fixed16 TurnFactors(int32_t tenths) {
    // For 900 tenths the angle used is 270 degrees, giving a sine of -65536 and a cosine of 0.
    const double theta = ((3600.0 - tenths) / 10.0) * kRadiansPerDegree;
    return Fixed16{static_cast<int32_t>(std::sin(theta) * 65536.0),
                   static_cast<int32_t>(std::cos(theta) * 65536.0)};
}

const BYTE* DibRows(const BITMAPINFOHEADER* dib, const PackedDibLayout& layout) {
    return reinterpret_cast<const BYTE*>(dib) + layout.bitsOffset;
}

// The upright picture drawn into the scratch bitmap's top-left w × h area.
using RenderUpright = std::function<void(HDC scratchDc, int w, int h)>;

// The pixel path: the picture rendered upright into the scratch bitmap on the key colour, then
// each pixel of the turned box looked up there and set on the target. A target larger than the
// scratch bitmap is rendered reduced and sampled back up to the target's size.
void DrawThroughScratch(CRedDib* scratch, HDC target, int32_t angle, const RECT& r,
                        const POINT& centre, const RenderUpright& render, bool mono,
                        COLORREF monoColor) {
    if (scratch == nullptr || scratch->m_pBits == nullptr || scratch->m_hMemDC == nullptr ||
        scratch->m_Width <= 0 || scratch->m_Height <= 0) {
        return;
    }
    // The angle arrives in whole degrees, while TurnFactors counts tenths.
    const Fixed16 f = TurnFactors(10 * angle);
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    int32_t w = width;
    int32_t h = height;
    double s = 1.0;
    if (w > scratch->m_Width || h > scratch->m_Height) {
        // One factor serves both axes, so the proportions hold. A 2000 × 1000 target on a 1000 ×
        // 1000 scratch bitmap gives s = 1000 / 2001, then w = 1000 and h = 500. The + 1.0 makes up
        // for the added 0.9, so neither size exceeds the bitmap.
        s = std::min(scratch->m_Width / (width + 1.0), scratch->m_Height / (height + 1.0));
        w = static_cast<int32_t>(width * s + 0.9);
        h = static_cast<int32_t>(height * s + 0.9);
    }
    // Target steps per scratch step, in 16.16: the reduction undone while sampling.
    const int64_t divisor = static_cast<int64_t>(65536.0 / s);
    // A thin picture can shrink to nothing: height 1 at s = 0.05 gives 0.95, cut to 0, and there
    // is nothing to sample.
    if (divisor <= 0 || w <= 0 || h <= 0) {
        return;
    }
    HDC sdc = scratch->m_hMemDC;
    {
        // The outline needs the key colour as well as the fill, or a frame of another colour would
        // be sampled as part of the picture. The guard is declared last and so is destroyed first,
        // ahead of the pen and brush it selected.
        GdiObjectOwner<HPEN> keyPen(CreatePen(PS_SOLID, 1, kPictureKeyColor));
        GdiObjectOwner<HBRUSH> keyBrush(CreateSolidBrush(kPictureKeyColor));
        GdiSelectGuard selected(sdc, keyPen.Get());
        selected.Select(keyBrush.Get());
        Rectangle(sdc, 0, 0, w, h);
    }
    render(sdc, w, h);

    // The turned box of the target-sized picture.
    int32_t rw = width;
    int32_t rh = height;
    // The box is measured at target size, not at the reduced w × h, because the loops below walk
    // target pixels.
    GetRotatedExtent(10 * angle, &rw, &rh);
    const int32_t x0 = centre.x - rw / 2;
    const int32_t y0 = centre.y - rh / 2;
    const int bytes = scratch->m_BitCount == 24 ? 3 : 4;
    const int32_t sw = std::min(w, scratch->m_Width);
    const int32_t sh = std::min(h, scratch->m_Height);
    // Only the pixels the target can show are looked up: a picture zoomed far beyond the view
    // costs what the view holds, not what the picture's box would.
    int64_t iFrom = 0, iTo = rw, jFrom = 0, jTo = rh;
    RECT clip;
    // If the clip box can't be read, the whole turned box is walked instead. Otherwise the limits
    // are offsets from its corner: with clip.left 100 and x0 -900, the columns start at 1000.
    if (GetClipBox(target, &clip) != ERROR) {
        iFrom = std::max<int64_t>(0, int64_t(clip.left) - x0);
        iTo = std::min<int64_t>(rw, int64_t(clip.right) - x0);
        jFrom = std::max<int64_t>(0, int64_t(clip.top) - y0);
        jTo = std::min<int64_t>(rh, int64_t(clip.bottom) - y0);
    }
    for (int64_t j = jFrom; j < jTo; ++j) {
        const int64_t dy = j - rh / 2;
        for (int64_t i = iFrom; i < iTo; ++i) {
            const int64_t dx = i - rw / 2;
            // The lookup runs from target to source, so enlarging or turning leaves no holes. At
            // 90 degrees and full size, a pixel 10 to the right of the centre gives u = 0 and v =
            // -10: it shows what lay 10 above the centre, a clockwise turn. 64-bit products keep
            // large offsets from overflowing.
            const int64_t u = (dx * f.cosF - dy * f.sinF) / divisor;
            const int64_t v = (dx * f.sinF + dy * f.cosF) / divisor;
            const int64_t sx = w / 2 + u;
            const int64_t sy = h / 2 + v;
            // Corners of the turned box fall outside the upright picture; those target pixels keep
            // what they had.
            if (sx < 0 || sx >= sw || sy < 0 || sy >= sh) {
                continue;
            }
            // Rows are stored bottom-up, so the top row, sy = 0, is the last one in memory.
            const BYTE* p = scratch->m_pBits +
                            static_cast<ptrdiff_t>(scratch->m_Height - 1 - sy) * scratch->m_Stride +
                            sx * bytes;
            // These are the key colour's bytes in memory order, blue first, and must agree with
            // kPictureKeyColor. A match counts as background, even where the picture itself
            // painted that colour.
            if (p[0] == 255 && p[1] == 254 && p[2] == 253) {
                continue;
            }
            // In monochrome each pixel that isn't background takes the one colour, whatever its
            // own was.
            SetPixel(target, static_cast<int>(x0 + i), static_cast<int>(y0 + j),
                     mono ? monoColor : RGB(p[2], p[1], p[0]));
        }
    }
}

void PlayRecoloured(HDC target, HENHMETAFILE emf, const RECT& rect, const EngineState& state) {
    if (state.m_Monochrome) {
        // The state travels to the callback as its data argument, which isn't const;
        // RecolorEmfRecordProc only reads it.
        EnumEnhMetaFile(target, emf, RecolorEmfRecordProc, const_cast<EngineState*>(&state), &rect);
    } else {
        PlayEnhMetaFile(target, emf, &rect);
    }
}

// The world-transform path: the metafile centred on the origin and turned about `cx`, `cy`.
void DrawEmfTransformed(HDC target, HENHMETAFILE emf, int32_t angle, const RECT& r, double cx,
                        double cy, const EngineState& state) {
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    // Subtracting the half and then adding the full size keeps odd sizes exact: a width of 5 runs
    // from -2 to 3.
    const RECT play{-(w / 2), -(h / 2), -(w / 2) + w, -(h / 2) + h};
    const double theta = ((3600.0 - 10.0 * angle) / 10.0) * kRadiansPerDegree;
    // The matrix turns about the origin and then moves the origin to cx, cy, which is why the play
    // rectangle is centred on 0, 0. At 90 degrees it takes (0, -10) to (10, 0) before the move,
    // clockwise as in DrawThroughScratch.
    const XFORM x{static_cast<FLOAT>(std::cos(-theta)),
                  static_cast<FLOAT>(std::sin(-theta)),
                  static_cast<FLOAT>(-std::sin(-theta)),
                  static_cast<FLOAT>(std::cos(-theta)),
                  static_cast<FLOAT>(cx),
                  static_cast<FLOAT>(cy)};
    // World transforms are accepted only in advanced mode, so this must come first.
    SetGraphicsMode(target, GM_ADVANCED);
    SetWorldTransform(target, &x);
    PlayRecoloured(target, emf, play, state);
    // The transform must be identity again before the mode can go back to compatible. The target
    // is left in that state whatever the caller had set earlier.
    ModifyWorldTransform(target, nullptr, MWT_IDENTITY);
    SetGraphicsMode(target, GM_COMPATIBLE);
}

} // namespace

void DrawDib(CRedDib* /*scratch*/, HDC target, const BITMAPINFOHEADER* dib, size_t dibSize,
             const RECT& rect) {
    PackedDibLayout layout;
    if (!CheckPackedDib(dib, dibSize, &layout)) {
        return;
    }
    SetStretchBltMode(target, HALFTONE);
    const BYTE* rows = DibRows(dib, layout);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Only 32-bit pixels have a fourth byte that may hold alpha, so they go through blending;
    // other depths are stretched directly.
    if (layout.bitCount == 32) {
        AlphaBlendDib(target, dib, rows, rect.left, rect.top, w, h, 0, 0, dib->biWidth,
                      layout.height, 255);
        return;
    }
    // The row count passed is the positive one; a top-down order is still read from the header's
    // negative biHeight.
    StretchDIBits(target, rect.left, rect.top, w, h, 0, 0, dib->biWidth, layout.height, rows,
                  reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
}

// Copies the source at its own size into a temporary section, then blends from there to the
// destination size. The header and rows must already be checked, since only null is refused here.
// The alpha argument applies below 32 bits; deeper sources use their own alpha or are opaque.
HRESULT AlphaBlendDib(HDC target, const BITMAPINFOHEADER* header, const BYTE* bits, int xDest,
                      int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                      BYTE alpha) {
    if (header == nullptr || bits == nullptr) {
        return E_INVALIDARG;
    }
    const bool deep = header->biBitCount >= 32;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = header->biWidth;
    h.biHeight = header->biHeight;
    h.biPlanes = 1;
    // Shallower sources are expanded to 24 bits by the copy below, so their colour tables are
    // resolved before blending.
    h.biBitCount = deep ? 32 : 24;
    GdiDcOwner memoryDc(CreateCompatibleDC(target));
    HDC memory = memoryDc.Get();
    void* pixels = nullptr;
    GdiObjectOwner<HBITMAP> section(CreateDIBSection(
        memory, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (!section || pixels == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Destruction runs in reverse: first this guard, then the section, then the context. A bitmap
    // can't be deleted while it is selected.
    GdiSelectGuard selected(memory, section.Get());
    const int rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    StretchDIBits(memory, 0, 0, header->biWidth, rows, 0, 0, header->biWidth, rows, bits,
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
    if (deep) {
        // All-zero fourth bytes carry no alpha (a plain 32-bit picture): drawn opaque.
        const auto* p = static_cast<const BYTE*>(pixels);
        // At 32 bits a row has no padding, so the pixels lie back to back and can be scanned as
        // one run of width × rows.
        const size_t count = static_cast<size_t>(header->biWidth) * static_cast<size_t>(rows);
        bool anyAlpha = false;
        for (size_t i = 0; i < count && !anyAlpha; ++i) {
            anyAlpha = p[4 * i + 3] != 0;
        }
        // With AC_SRC_ALPHA, a picture whose alpha bytes are all 0 would be blended as fully
        // transparent, hence the scan before choosing.
        blend = anyAlpha ? BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}
                         : BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0};
    }
    AlphaBlend(target, xDest, yDest, wDest, hDest, memory, xSrc, ySrc, wSrc, hSrc, blend);
    return S_OK;
}

void DrawDibRotated(CRedDib* scratch, HDC target, const BITMAPINFOHEADER* dib, size_t dibSize,
                    int32_t angle, const RECT& rect) {
    // Checking here stops a bad block before the scratch bitmap is cleared, though DrawDib checks
    // again when it renders.
    if (!CheckPackedDib(dib, dibSize, nullptr)) {
        return;
    }
    const POINT centre{rect.left + (rect.right - rect.left) / 2,
                       rect.top + (rect.bottom - rect.top) / 2};
    DrawThroughScratch(
        scratch, target, angle, rect, centre,
        [&](HDC sdc, int w, int h) {
            // The size is the one DrawThroughScratch settled on, possibly reduced, so the DIB is
            // scaled to the scratch area and not to rect.
            DrawDib(scratch, sdc, dib, dibSize, RECT{0, 0, w, h});
        },
        false, 0);
}

// Turns the four corners about the centre and doubles the largest distance on each axis, replacing
// the sizes in place. 100 × 50 at 900 tenths becomes 50 × 100. Halving first drops an odd pixel,
// so a width of 5 with no turn yields 4; results beyond INT32_MAX are held to it.
void GetRotatedExtent(int32_t tenths, int32_t* width, int32_t* height) {
    if (width == nullptr || height == nullptr) {
        return;
    }
    const Fixed16 f = TurnFactors(tenths);
    const int32_t hx = *width / 2;
    const int32_t hy = *height / 2;
    const int32_t corners[4][2] = {{-hx, hy}, {hx, hy}, {hx, -hy}, {-hx, -hy}};
    int64_t mx = 0;
    int64_t my = 0;
    for (const auto& c : corners) {
        // Arithmetic shifts of the products, as the 16.16 path has always done.
        const int64_t x = (int64_t{c[0]} * f.cosF - int64_t{c[1]} * f.sinF) >> 16;
        const int64_t y = (int64_t{c[0]} * f.sinF + int64_t{c[1]} * f.cosF) >> 16;
        // The shift rounds downward, so a corner at -0.5 counts as -1 and its magnitude can exceed
        // that of the opposite corner.
        mx = std::max(mx, x < 0 ? -x : x);
        my = std::max(my, y < 0 ? -y : y);
    }
    *width = static_cast<int32_t>(std::min<int64_t>(2 * mx, INT32_MAX));
    *height = static_cast<int32_t>(std::min<int64_t>(2 * my, INT32_MAX));
}

void DrawEmfRotated(CRedDib* scratch, HDC target, HENHMETAFILE emf, int32_t angle, const RECT& rect,
                    const EngineState& state) {
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    if (IsWindowsNT()) {
        DrawEmfTransformed(target, emf, angle, rect, rect.left + w / 2, rect.top + h / 2, state);
        return;
    }
    DrawThroughScratch(
        scratch, target, angle, rect, POINT{rect.left + w / 2, rect.top + h / 2},
        [&](HDC sdc, int sw, int sh) {
            // The rectangle ends one short on each side, so the metafile stays inside the area
            // just filled with the key colour.
            const RECT into{0, 0, sw - 1, sh - 1};
            PlayEnhMetaFile(sdc, emf, &into);
        },
        state.m_Monochrome != 0, state.m_MonoColor);
}

// The picture keeps its own size, but the turning centre lies half the box's size from the
// picture's top-left corner, so picture and box may differ in size.
void DrawEmfRotatedPart(CRedDib* scratch, HDC target, HENHMETAFILE emf, int32_t angle,
                        const RECT& picture, const RECT& box, const EngineState& state) {
    const int32_t bw = box.right - box.left;
    const int32_t bh = box.bottom - box.top;
    if (IsWindowsNT() && !IsPrinterDC(target)) {
        // Dividing by 2.0 keeps half pixels: a box 5 wide turns about 2.5 here, but about 2 on the
        // scratch path, which works in whole pixels.
        DrawEmfTransformed(target, emf, angle, picture, picture.left + bw / 2.0,
                           picture.top + bh / 2.0, state);
        return;
    }
    DrawThroughScratch(
        scratch, target, angle, picture, POINT{picture.left + bw / 2, picture.top + bh / 2},
        [&](HDC sdc, int sw, int sh) {
            const RECT into{0, 0, sw - 1, sh - 1};
            PlayEnhMetaFile(sdc, emf, &into);
        },
        state.m_Monochrome != 0, state.m_MonoColor);
}

// Replaces the colour of plain pens and brushes while a metafile plays; other records, such as
// text colours or bitmaps, go through unchanged. It returns 1 on each path because 0 would end the
// enumeration.
int CALLBACK RecolorEmfRecordProc(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record,
                                  int handles, LPARAM data) {
    const auto* state = reinterpret_cast<const EngineState*>(data);
    if (record == nullptr || state == nullptr) {
        return 1;
    }
    // Where the colour sits in the pen and brush records.
    size_t colorAt = 0;
    // The pen's colour follows the 8-byte record head, the 4-byte handle index, the style and the
    // 8-byte width: 8 + 4 + 4 + 8 = 24. A brush has only its style in between, giving 16. The size
    // tests ensure that the colour lies inside the record.
    if (record->iType == EMR_CREATEPEN && record->nSize >= 28) {
        colorAt = 24;
    } else if (record->iType == EMR_CREATEBRUSHINDIRECT && record->nSize >= 24) {
        colorAt = 16;
    }
    if (colorAt == 0) {
        PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(handles));
        return 1;
    }
    // The record belongs to the metafile and is const, so a copy is changed. Whole 32-bit words
    // keep it aligned; a size of 28 takes 7 words.
    std::vector<uint32_t> copy((record->nSize + 3) / 4, 0);
    std::memcpy(copy.data(), record, record->nSize);
    const COLORREF mono = state->m_MonoColor;
    std::memcpy(reinterpret_cast<BYTE*>(copy.data()) + colorAt, &mono, sizeof(mono));
    PlayEnhMetaFileRecord(hdc, table, reinterpret_cast<const ENHMETARECORD*>(copy.data()),
                          static_cast<UINT>(handles));
    return 1;
}

// The answer is constant, so DrawEmfRotated always uses the world transform and DrawEmfRotatedPart
// leaves it only for printers and plotters.
BOOL IsWindowsNT() {
    return TRUE; // the stand-in behaves as the NT family: world transforms are there
}

BOOL IsPrinterDC(HDC hdc) {
    const int technology = GetDeviceCaps(hdc, TECHNOLOGY);
    return technology == DT_RASPRINTER || technology == DT_PLOTTER ? TRUE : FALSE;
}

// Works like GetRotatedExtent but in floating point, with the angle in degrees rather than tenths
// and no rounding: 100 × 50 at 45 degrees gives about 106.07 both ways. Both pointers must be
// valid, and the sizes are replaced in place.
int GetRotatedBoxSizeReal(double angle, double* width, double* height) {
    const double theta = (360.0 - angle) * 0.0174532925;
    const double w = *width;
    const double h = *height;
    const double corners[4][2] = {
        {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}, {-w / 2, -h / 2}};
    double mx = 0.0;
    double my = 0.0;
    for (const auto& c : corners) {
        const double x = c[0] * std::cos(theta) - c[1] * std::sin(theta);
        const double y = c[0] * std::sin(theta) + c[1] * std::cos(theta);
        mx = std::max(mx, std::fabs(x));
        my = std::max(my, std::fabs(y));
    }
    *width = 2 * mx;
    *height = 2 * my;
    return 1;
}

int GetRotatedBoxSize(double angle, int32_t* width, int32_t* height) {
    if (width == nullptr || height == nullptr) {
        return 1;
    }
    double w = *width;
    double h = *height;
    GetRotatedBoxSizeReal(angle, &w, &h);
    // Converting a double outside the int32_t range is undefined, so it is clamped first. The
    // fraction is cut off: 106.07 becomes 106.
    auto cut = [](double v) {
        return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    *width = cut(w);
    *height = cut(h);
    return 1;
}

// Unlike DdbToDib, this keeps the bitmap's own depth and stores no compression. The returned block
// belongs to the caller, who releases it with GlobalFree.
HGLOBAL BitmapToGlobalDib(HBITMAP bitmap, HPALETTE palette) {
    if (bitmap == nullptr) {
        return nullptr;
    }
    if (palette == nullptr) {
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    }
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof(bm), &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        return nullptr;
    }
    const int bitCount = bm.bmPlanes * bm.bmBitsPixel;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    const uint64_t image =
        ((uint64_t{static_cast<uint32_t>(bm.bmWidth)} * bitCount + 31) / 32) * 4 * bm.bmHeight;
    // A full table is declared up to 8 bits, so the rows start at a place known before GetDIBits
    // runs.
    h.biClrUsed = bitCount <= 8 ? (1u << bitCount) : 0;
    const uint64_t total = sizeof(h) + 4 * uint64_t{h.biClrUsed} + image;
    // The image size must fit the 32-bit biSizeImage, and the whole block is limited to 2 GB.
    if (image > UINT32_MAX || total > (uint64_t{1} << 31)) {
        return nullptr;
    }
    h.biSizeImage = static_cast<DWORD>(image);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(total));
    if (block == nullptr) {
        return nullptr;
    }
    GdiDcOwner memoryDc(CreateCompatibleDC(GdiScreenDc().Get()));
    HDC memory = memoryDc.Get();
    HPALETTE oldPalette = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    // GetDIBits reads the wanted format from this header and writes the colour table just behind
    // it, so it must be in place before the call.
    std::memcpy(bytes, &h, sizeof(h));
    const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(bm.bmHeight),
                                bytes + sizeof(h) + 4 * h.biClrUsed,
                                reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    // Restores the header in case the call altered it, so that its count and size still match how
    // the block was laid out.
    std::memcpy(bytes, &h, sizeof(h));
    GlobalUnlock(block);
    // The palette is deselected before the context that holds it goes away.
    if (oldPalette != nullptr) {
        SelectPalette(memory, oldPalette, FALSE);
    }
    if (lines == 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

namespace {

// A malloc'd copy of a global block holding a checked packed DIB.
void* CopyDibBlock(HGLOBAL block, uint32_t* size, uint32_t* width, uint32_t* height) {
    // The size is that of the global block, which may be more than was asked for, and the copy
    // includes the excess. The outputs are set only on success, and the source block stays with
    // its owner.
    const SIZE_T bytes = GlobalSize(block);
    const void* locked = GlobalLock(block);
    void* copy = nullptr;
    PackedDibLayout layout;
    if (locked != nullptr && bytes <= UINT32_MAX && CheckPackedDib(locked, bytes, &layout)) {
        copy = std::malloc(bytes);
        if (copy != nullptr) {
            std::memcpy(copy, locked, bytes);
            // A top-down DIB has a negative biHeight; its natural height is its row count.
            *size = static_cast<uint32_t>(bytes);
            *width = static_cast<uint32_t>(layout.width);
            *height = static_cast<uint32_t>(layout.height);
        }
    }
    if (locked != nullptr) {
        GlobalUnlock(block);
    }
    return copy;
}

// Prefers a metafile, then a DIB, then a bitmap. The clipboard must already be open, and the
// handles it gives remain its property, so they are copied from and not freed.
void* ReadOpenClipboard(uint16_t* kind, uint32_t* size, uint32_t* width, uint32_t* height) {
    if (IsClipboardFormatAvailable(CF_ENHMETAFILE)) {
        // Only the metafile is tried when there is one.
        HENHMETAFILE emf = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        // With no buffer the call only reports the size needed.
        const UINT bytes = GetEnhMetaFileBits(emf, 0, nullptr);
        ENHMETAHEADER header{};
        if (bytes == 0 || GetEnhMetaFileHeader(emf, sizeof(header), &header) == 0) {
            return nullptr;
        }
        void* copy = std::malloc(bytes);
        // A short read counts as failure; freeing a null copy does no harm.
        if (copy == nullptr || GetEnhMetaFileBits(emf, bytes, static_cast<BYTE*>(copy)) != bytes) {
            std::free(copy);
            return nullptr;
        }
        *size = bytes;
        // Bounds left of or above the origin measure nothing.
        *width = static_cast<uint32_t>(std::max<LONG>(header.rclBounds.right, 0));
        *height = static_cast<uint32_t>(std::max<LONG>(header.rclBounds.bottom, 0));
        *kind = kClipboardMetafile;
        return copy;
    }
    if (IsClipboardFormatAvailable(CF_DIB)) {
        HGLOBAL block = GetClipboardData(CF_DIB);
        void* copy = block != nullptr ? CopyDibBlock(block, size, width, height) : nullptr;
        if (copy != nullptr) {
            *kind = kClipboardDib;
        }
        return copy;
    }
    if (IsClipboardFormatAvailable(CF_BITMAP)) {
        HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        // With no palette on the clipboard this is null, and BitmapToGlobalDib then uses the
        // default one.
        HPALETTE palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
        HGLOBAL block = BitmapToGlobalDib(bitmap, palette);
        if (block == nullptr) {
            return nullptr;
        }
        void* copy = CopyDibBlock(block, size, width, height);
        // This block was made here rather than lent by the clipboard, so it is freed once copied.
        GlobalFree(block);
        if (copy != nullptr) {
            *kind = kClipboardDib;
        }
        return copy;
    }
    return nullptr;
}

} // namespace

void* ReadClipboardImage(CRedDib* /*scratch*/, uint16_t* kind, uint32_t* size, uint32_t* width,
                         uint32_t* height) {
    if (kind == nullptr || size == nullptr || width == nullptr || height == nullptr) {
        return nullptr;
    }
    *size = 0;
    // Opening fails while another window holds the clipboard; the caller then sees null and a size
    // of 0.
    if (!OpenClipboard(nullptr)) {
        return nullptr;
    }
    uint16_t k = 0;
    uint32_t s = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    // Results go to locals first, so on failure kind, width and height keep the caller's values.
    // Having a single call here means CloseClipboard runs whichever way the reading ends.
    void* block = ReadOpenClipboard(&k, &s, &w, &h);
    CloseClipboard();
    if (block != nullptr) {
        *kind = k;
        *size = s;
        *width = w;
        *height = h;
    }
    return block;
}

// Returns a pointer into the given string, not a copy. "C:\pics\a.png" gives "a.png", a path
// ending in a separator gives an empty string, and one without separators comes back whole.
const WCHAR* GetFileNamePartOrWhole(const WCHAR* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const WCHAR* part = path;
    for (const WCHAR* p = path; *p != 0; ++p) {
        if (*p == u'\\' || *p == u':' || *p == u'/') {
            part = p + 1;
        }
    }
    return part;
}
