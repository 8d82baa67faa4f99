// Lines, polygons, boxes, ellipses and pixels: checked here, drawn by the context's target.
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"

namespace {

template <class F> BOOL OnTarget(HDC hdc, F f) {
    GdiDc* dc = FindGdiDc(hdc);
    return dc == nullptr ? FALSE : f(*dc);
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return OnTarget(hdc, [&](GdiDc& dc) {
        if (lppt != nullptr) {
            *lppt = dc.State().position;
        }
        dc.State().position = POINT{x, y};
        dc.Target().StateChanged(dc, DcChange::CurrentPosition);
        return TRUE;
    });
}

BOOL LineTo(HDC hdc, int x, int y) {
    return OnTarget(hdc, [&](GdiDc& dc) {
        const POINT from = dc.State().position;
        const POINT to{x, y};
        const BOOL ok = dc.Target().LineTo(dc, from, to);
        dc.State().position = to;
        return ok;
    });
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
    if (apt == nullptr || cpt < 2) {
        return FALSE;
    }
    return OnTarget(
        hdc, [&](GdiDc& dc) { return dc.Target().Polyline(dc, apt, static_cast<size_t>(cpt)); });
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    if (apt == nullptr || cpt == 0) {
        return FALSE;
    }
    return OnTarget(hdc, [&](GdiDc& dc) {
        std::vector<POINT> points;
        points.reserve(static_cast<size_t>(cpt) + 1);
        points.push_back(dc.State().position);
        points.insert(points.end(), apt, apt + cpt);
        const BOOL ok = dc.Target().Polyline(dc, points.data(), points.size());
        dc.State().position = points.back();
        return ok;
    });
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
    if (apt == nullptr || cpt < 2) {
        return FALSE;
    }
    const INT counts[1] = {cpt};
    return OnTarget(hdc, [&](GdiDc& dc) { return dc.Target().PolyPolygon(dc, apt, counts, 1); });
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    if (apt == nullptr || asz == nullptr || csz <= 0) {
        return FALSE;
    }
    for (int i = 0; i < csz; ++i) {
        if (asz[i] < 2) {
            return FALSE;
        }
    }
    return OnTarget(hdc, [&](GdiDc& dc) {
        return dc.Target().PolyPolygon(dc, apt, asz, static_cast<size_t>(csz));
    });
}

BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
    if (apt == nullptr || asz == nullptr || csz == 0) {
        return FALSE;
    }
    for (DWORD i = 0; i < csz; ++i) {
        if (asz[i] < 2) {
            return FALSE;
        }
    }
    return OnTarget(hdc, [&](GdiDc& dc) { return dc.Target().PolyPolyline(dc, apt, asz, csz); });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return OnTarget(hdc, [&](GdiDc& dc) {
        return dc.Target().Rectangle(dc, RECT{left, top, right, bottom});
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return OnTarget(hdc, [&](GdiDc& dc) {
        return dc.Target().Ellipse(dc, RECT{left, top, right, bottom});
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return OnTarget(hdc, [&](GdiDc& dc) {
        return dc.Target().RoundRect(dc, RECT{left, top, right, bottom}, width, height);
    });
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    const GdiBrush* brush = GdiHandleTable::Get().FindAs<GdiBrush>(GdiValue(hbr));
    if (lprc == nullptr || brush == nullptr) {
        return 0;
    }
    return OnTarget(hDC, [&](GdiDc& dc) {
        if (brush->IsNull()) {
            return TRUE;
        }
        return dc.Target().FillRect(dc, *lprc, *brush);
    });
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (lprc == nullptr) {
        return 0;
    }
    const RECT& r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top) {
        return GdiHandleTable::Get().FindAs<GdiBrush>(GdiValue(hbr)) != nullptr &&
               FindGdiDc(hDC) != nullptr;
    }
    const RECT edges[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top, r.left + 1, r.bottom},
                           {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& edge : edges) {
        if (!FillRect(hDC, &edge, hbr)) {
            return 0;
        }
    }
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    GdiDc* dc = FindGdiDc(hdc);
    return dc == nullptr ? CLR_INVALID : dc->Target().SetPixel(*dc, x, y, color);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    GdiDc* dc = FindGdiDc(hdc);
    return dc == nullptr ? CLR_INVALID : dc->Target().GetPixel(*dc, x, y);
}

BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    if (apt == nullptr || cpt < 4 || (cpt - 1) % 3 != 0) {
        return FALSE;
    }
    return OnTarget(hdc, [&](GdiDc& dc) { return dc.Target().PolyBezier(dc, apt, cpt); });
}

BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    if (apt == nullptr || cpt < 3 || cpt % 3 != 0) {
        return FALSE;
    }
    return OnTarget(hdc, [&](GdiDc& dc) {
        std::vector<POINT> points;
        points.reserve(static_cast<size_t>(cpt) + 1);
        points.push_back(dc.State().position);
        points.insert(points.end(), apt, apt + cpt);
        const BOOL ok = dc.Target().PolyBezier(dc, points.data(), points.size());
        dc.State().position = points.back();
        return ok;
    });
}
