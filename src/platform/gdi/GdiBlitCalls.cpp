// Block transfers between contexts and from caller-held DIB rows.
#include <algorithm>

#include "platform/gdi/DibFormat.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/RasterOps.h"

namespace {

BOOL Transfer(HDC hdcDest, const BlitRect& dst, HDC hdcSrc, const BlitRect& from, DWORD rop) {
    GdiDc* dc = FindGdiDc(hdcDest);
    if (dc == nullptr) {
        return FALSE;
    }
    if (!Rop3UsesSource(Rop3Code(rop))) {
        return dc->Target().StretchBlt(*dc, dst, nullptr, from, rop);
    }
    GdiDc* source = FindGdiDc(hdcSrc);
    if (source == nullptr) {
        return FALSE;
    }
    BlitSource src;
    src.surface = source->Target().SourcePixels(*source);
    const GdiBitmap* bitmap = source->SelectedBitmap();
    src.monochrome = bitmap != nullptr && bitmap->IsMonochrome();
    return dc->Target().StretchBlt(*dc, dst, &src, from, rop);
}

} // namespace

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return Transfer(hdc, BlitRect{x, y, cx, cy}, hdcSrc, BlitRect{x1, y1, cx, cy}, rop);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop) {
    return Transfer(hdcDest, BlitRect{xDest, yDest, wDest, hDest}, hdcSrc,
                    BlitRect{xSrc, ySrc, wSrc, hSrc}, rop);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                  int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                  UINT iUsage, DWORD rop) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const bool usesSource = Rop3UsesSource(Rop3Code(rop));
    DibFormat format;
    if (usesSource &&
        (lpBits == nullptr ||
         !ReadDibFormat(lpbmi, iUsage,
                        GdiHandleTable::Get().FindAs<GdiPalette>(dc->State().palette), format))) {
        return 0;
    }
    const PixelSurface surface = DibSurface(format, lpBits);
    BlitSource src;
    src.surface = &surface;
    // The source box of a bottom-up DIB is measured from its lower-left corner.
    const int64_t top64 =
        format.height > 0 ? int64_t{format.height} - ySrc - SrcHeight : int64_t{ySrc};
    const int top = static_cast<int>(std::clamp<int64_t>(top64, INT32_MIN, INT32_MAX));
    const BlitRect dst{xDest, yDest, DestWidth, DestHeight};
    const BlitRect from{xSrc, top, SrcWidth, SrcHeight};
    if (!dc->Target().StretchBlt(*dc, dst, usesSource ? &src : nullptr, from, rop)) {
        return 0;
    }
    return format.height != 0 ? format.Rows() : 1;
}
