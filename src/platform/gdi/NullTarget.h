// The target of the screen context: figures are accepted and go nowhere; it reads as black.
#pragma once

#include "platform/gdi/DcTarget.h"

class NullTarget : public DcTarget {
public:
    BOOL Polyline(GdiDc&, const POINT*, size_t) override { return TRUE; }
    BOOL PolyPolyline(GdiDc&, const POINT*, const DWORD*, size_t) override { return TRUE; }
    BOOL PolyPolygon(GdiDc&, const POINT*, const INT*, size_t) override { return TRUE; }
    BOOL Rectangle(GdiDc&, const RECT&) override { return TRUE; }
    BOOL Ellipse(GdiDc&, const RECT&) override { return TRUE; }
    BOOL RoundRect(GdiDc&, const RECT&, int, int) override { return TRUE; }
    BOOL FillRect(GdiDc&, const RECT&, const GdiBrush&) override { return TRUE; }
    COLORREF SetPixel(GdiDc&, int, int, COLORREF color) override { return color; }
    COLORREF GetPixel(GdiDc&, int, int) override { return RGB(0, 0, 0); }
    BOOL AlphaBlend(GdiDc&, const BlitRect&, const BlitSource&, const BlitRect&,
                    const BLENDFUNCTION&) override {
        return TRUE;
    }
    BOOL StretchBlt(GdiDc&, const BlitRect&, const BlitSource*, const BlitRect&, DWORD) override {
        return TRUE;
    }
};
