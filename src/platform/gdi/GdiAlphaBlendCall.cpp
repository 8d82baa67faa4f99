// AlphaBlend: checked here, blended by the destination's target.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"

BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    GdiDc* dc = FindGdiDc(hdcDest);
    GdiDc* source = FindGdiDc(hdcSrc);
    if (dc == nullptr || source == nullptr || ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 ||
        wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
        return FALSE;
    }
    BlitSource src;
    src.surface = source->Target().SourcePixels(*source);
    if (src.surface == nullptr) {
        return FALSE;
    }
    // The source box must lie inside the source bitmap.
    if (xoriginSrc < 0 || yoriginSrc < 0 || int64_t{xoriginSrc} + wSrc > src.surface->width ||
        int64_t{yoriginSrc} + hSrc > src.surface->height) {
        return FALSE;
    }
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) {
        return TRUE;
    }
    return dc->Target().AlphaBlend(*dc, BlitRect{xoriginDest, yoriginDest, wDest, hDest}, src,
                                   BlitRect{xoriginSrc, yoriginSrc, wSrc, hSrc}, ftn);
}
