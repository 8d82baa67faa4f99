// Device contexts and their state.
#include <cmath>

#include "platform/gdi/BitmapTarget.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiBitmap.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/NullTarget.h"

namespace {

void RetainState(const DcState& s) {
    for (uint32_t v : {s.pen, s.brush, s.font, s.palette, s.bitmap}) {
        RetainGdiObject(v);
    }
}

void ReleaseState(const DcState& s) {
    for (uint32_t v : {s.pen, s.brush, s.font, s.palette, s.bitmap}) {
        ReleaseGdiObject(v);
    }
}

BOOL DestroyDc(HDC hdc) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    for (const DcState& saved : dc->Saved()) {
        ReleaseState(saved);
    }
    dc->Saved().clear();
    const DcState state = dc->State();
    GdiHandleTable::Get().Remove(GdiValue(hdc));
    ReleaseState(state);
    return TRUE;
}

// Runs a setter on a context's state and tells the target; returns `failed` for a bad handle.
template <class T, class F> T WithState(HDC hdc, T failed, DcChange change, F f) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return failed;
    }
    const T previous = f(dc->State());
    dc->Target().StateChanged(*dc, change);
    return previous;
}

template <class T, class F> T ReadState(HDC hdc, T failed, F f) {
    const GdiDc* dc = FindGdiDc(hdc);
    return dc == nullptr ? failed : f(dc->State());
}

bool FiniteTransform(const XFORM& x) {
    const float v[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    for (float f : v) {
        if (!std::isfinite(f)) {
            return false;
        }
    }
    return static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21 != 0.0;
}

// a then b: a point goes through a first.
XFORM Combine(const XFORM& a, const XFORM& b) {
    XFORM r;
    r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    return r;
}

constexpr XFORM kIdentity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

} // namespace

HDC GetDC(HWND hWnd) {
    if (hWnd != nullptr) {
        return nullptr; // there are no windows here
    }
    return GdiHandle<HDC>(CreateGdiDc(DcType::Screen, std::make_unique<NullTarget>()));
}

int ReleaseDC(HWND hWnd, HDC hdc) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (hWnd != nullptr || dc == nullptr || dc->Type() != DcType::Screen) {
        return 0;
    }
    return DestroyDc(hdc) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc != nullptr && FindGdiDc(hdc) == nullptr) {
        return nullptr;
    }
    return GdiHandle<HDC>(CreateGdiDc(DcType::Memory, std::make_unique<BitmapTarget>()));
}

BOOL DeleteDC(HDC hdc) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    return DestroyDc(hdc);
}

int SaveDC(HDC hdc) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    RetainState(dc->State());
    dc->Saved().push_back(dc->State());
    dc->Target().StateChanged(*dc, DcChange::Saved);
    return static_cast<int>(dc->Saved().size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    std::vector<DcState>& saved = dc->Saved();
    const int depth = static_cast<int>(saved.size());
    const int level = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > depth) {
        return FALSE;
    }
    // A bitmap of the state to restore may be in another context by now.
    const DcState& target = saved[static_cast<size_t>(level - 1)];
    if (const GdiBitmap* bitmap = GdiHandleTable::Get().FindAs<GdiBitmap>(target.bitmap)) {
        if (!bitmap->m_Stock && bitmap->m_SelectedInto != 0 &&
            bitmap->m_SelectedInto != GdiValue(hdc)) {
            return FALSE;
        }
    }
    const DcState current = dc->State();
    dc->State() = target; // the saved reference becomes the selection's
    while (static_cast<int>(saved.size()) > level - 1) {
        if (static_cast<int>(saved.size()) != level) {
            ReleaseState(saved.back());
        }
        saved.pop_back();
    }
    ReleaseState(current);
    if (GdiBitmap* bitmap = dc->SelectedBitmap()) {
        bitmap->m_SelectedInto = bitmap->m_Stock ? 0 : GdiValue(hdc);
    }
    dc->Target().StateChanged(*dc, DcChange::Restored);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const int width = GdiDc::ScreenWidth();
    const int height = GdiDc::ScreenHeight();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return dc->Type() == DcType::Metafile ? DT_METAFILE : DT_RASDISPLAY;
    case HORZSIZE:
        return static_cast<int>(std::lround(width * 25.4 / 96.0));
    case VERTSIZE:
        return static_cast<int>(std::lround(height * 25.4 / 96.0));
    case HORZRES:
    case PHYSICALWIDTH:
        return width;
    case VERTRES:
    case PHYSICALHEIGHT:
        return height;
    case BITSPIXEL:
        return GdiDc::kScreenBitCount;
    case PLANES:
        return 1;
    case NUMCOLORS:
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

int SetROP2(HDC hdc, int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
        return 0;
    }
    return WithState(hdc, 0, DcChange::Rop2, [rop2](DcState& s) {
        const int old = s.rop2;
        s.rop2 = rop2;
        return old;
    });
}
int GetROP2(HDC hdc) {
    return ReadState(hdc, 0, [](const DcState& s) { return s.rop2; });
}

int SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    return WithState(hdc, 0, DcChange::BkMode, [mode](DcState& s) {
        const int old = s.bkMode;
        s.bkMode = mode;
        return old;
    });
}
int GetBkMode(HDC hdc) {
    return ReadState(hdc, 0, [](const DcState& s) { return s.bkMode; });
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return WithState(hdc, CLR_INVALID, DcChange::BkColor, [color](DcState& s) {
        const COLORREF old = s.bkColor;
        s.bkColor = color;
        return old;
    });
}
COLORREF GetBkColor(HDC hdc) {
    return ReadState(hdc, CLR_INVALID, [](const DcState& s) { return s.bkColor; });
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return WithState(hdc, CLR_INVALID, DcChange::TextColor, [color](DcState& s) {
        const COLORREF old = s.textColor;
        s.textColor = color;
        return old;
    });
}
COLORREF GetTextColor(HDC hdc) {
    return ReadState(hdc, CLR_INVALID, [](const DcState& s) { return s.textColor; });
}

int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        return 0;
    }
    return WithState(hdc, 0, DcChange::StretchMode, [mode](DcState& s) {
        const int old = s.stretchMode;
        s.stretchMode = mode;
        return old;
    });
}
int GetStretchBltMode(HDC hdc) {
    return ReadState(hdc, 0, [](const DcState& s) { return s.stretchMode; });
}

int SetMapMode(HDC hdc, int iMode) {
    if (iMode != MM_TEXT) {
        return 0; // only one logical unit per pixel is offered
    }
    return WithState(hdc, 0, DcChange::MapMode, [iMode](DcState& s) {
        const int old = s.mapMode;
        s.mapMode = iMode;
        return old;
    });
}
int GetMapMode(HDC hdc) {
    return ReadState(hdc, 0, [](const DcState& s) { return s.mapMode; });
}

int SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) {
        return 0;
    }
    return WithState(hdc, 0, DcChange::PolyFillMode, [mode](DcState& s) {
        const int old = s.polyFillMode;
        s.polyFillMode = mode;
        return old;
    });
}
int GetPolyFillMode(HDC hdc) {
    return ReadState(hdc, 0, [](const DcState& s) { return s.polyFillMode; });
}

int SetGraphicsMode(HDC hdc, int iMode) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)) {
        return 0;
    }
    DcState& s = dc->State();
    // Back to compatible mode only with an identity transform, as GDI requires.
    if (iMode == GM_COMPATIBLE && !IsIdentityTransform(s)) {
        return 0;
    }
    const int old = s.graphicsMode;
    s.graphicsMode = iMode;
    dc->Target().StateChanged(*dc, DcChange::GraphicsMode);
    return old;
}
int GetGraphicsMode(HDC hdc) {
    return ReadState(hdc, 0, [](const DcState& s) { return s.graphicsMode; });
}

BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || lpxf == nullptr || dc->State().graphicsMode != GM_ADVANCED ||
        !FiniteTransform(*lpxf)) {
        return FALSE;
    }
    dc->State().world = *lpxf;
    dc->Target().StateChanged(*dc, DcChange::WorldTransform);
    return TRUE;
}

BOOL GetWorldTransform(HDC hdc, XFORM* lpxf) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || lpxf == nullptr) {
        return FALSE;
    }
    *lpxf = dc->State().world;
    return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || dc->State().graphicsMode != GM_ADVANCED) {
        return FALSE;
    }
    XFORM result;
    switch (mode) {
    case MWT_IDENTITY:
        result = kIdentity;
        break;
    case MWT_LEFTMULTIPLY:
        if (lpxf == nullptr) {
            return FALSE;
        }
        result = Combine(*lpxf, dc->State().world);
        break;
    case MWT_RIGHTMULTIPLY:
        if (lpxf == nullptr) {
            return FALSE;
        }
        result = Combine(dc->State().world, *lpxf);
        break;
    default:
        return FALSE;
    }
    if (!FiniteTransform(result)) {
        return FALSE;
    }
    dc->State().world = result;
    dc->Target().StateChanged(*dc, DcChange::WorldTransform);
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (lppt != nullptr) {
        *lppt = dc->State().viewportOrg;
    }
    dc->State().viewportOrg = POINT{x, y};
    dc->Target().StateChanged(*dc, DcChange::ViewportOrigin);
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (lppt != nullptr) {
        *lppt = dc->State().windowOrg;
    }
    dc->State().windowOrg = POINT{x, y};
    dc->Target().StateChanged(*dc, DcChange::WindowOrigin);
    return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (lppt != nullptr) {
        *lppt = dc->State().brushOrg;
    }
    dc->State().brushOrg = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    const GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || lppt == nullptr) {
        return FALSE;
    }
    *lppt = dc->State().position;
    return TRUE;
}
