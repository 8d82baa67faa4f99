// Playing and enumerating metafiles. The records' logical coordinates go through the metafile's
// own page state (world transform, map mode, window and viewport), then the mapping of the
// picture frame onto the target rectangle, then the target context's own transform; the player
// folds all of it into the target's world transform and leaves the target as it found it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/DibFormat.h"
#include "platform/gdi/EmfFile.h"
#include "platform/gdi/EmfPlayback.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/Text.h"

#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define MWT_SET 4

namespace {

using Affine = EmfAffine;
using PageState = EmfPageState;
using Playback = EmfPlayback;
using RecordContext = EmfRecordContext;

Affine Then(const Affine& a, const Affine& b) {
    return Affine{a.m11 * b.m11 + a.m12 * b.m21,      a.m11 * b.m12 + a.m12 * b.m22,
                  a.m21 * b.m11 + a.m22 * b.m21,      a.m21 * b.m12 + a.m22 * b.m22,
                  a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}
Affine FromXform(const XFORM& x) {
    return Affine{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
}
Affine Translate(double x, double y) {
    return Affine{1, 0, 0, 1, x, y};
}
bool Usable(const Affine& a) {
    const double v[6] = {a.m11, a.m12, a.m21, a.m22, a.dx, a.dy};
    for (double d : v) {
        if (!std::isfinite(d) || std::fabs(d) > 1e9) {
            return false;
        }
    }
    return a.m11 * a.m22 - a.m12 * a.m21 != 0.0;
}
bool Usable(const XFORM& x) {
    return Usable(FromXform(x));
}

// Playbacks in progress on this thread, innermost last (a callback may play another file).
thread_local std::vector<Playback*> t_Playbacks;

Playback* ActivePlayback(HDC hdc) {
    for (auto it = t_Playbacks.rbegin(); it != t_Playbacks.rend(); ++it) {
        if ((*it)->hdc == hdc) {
            return *it;
        }
    }
    return nullptr;
}

Affine PageMapping(const Playback& pb) {
    const PageState& p = pb.page;
    double sx = 1.0;
    double sy = 1.0;
    switch (p.mapMode) {
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: {
        if (p.windowExt.cx == 0 || p.windowExt.cy == 0) {
            break;
        }
        sx = static_cast<double>(p.viewportExt.cx) / p.windowExt.cx;
        sy = static_cast<double>(p.viewportExt.cy) / p.windowExt.cy;
        if (p.mapMode == MM_ISOTROPIC) {
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    case MM_LOMETRIC:
    case MM_HIMETRIC:
    case MM_LOENGLISH:
    case MM_HIENGLISH:
    case MM_TWIPS: {
        static constexpr double kUnitsPerMm[] = {10.0, 100.0, 100.0 / 25.4, 1000.0 / 25.4,
                                                 1440.0 / 25.4};
        const double units = kUnitsPerMm[p.mapMode - MM_LOMETRIC];
        sx = pb.pixelsPerMmX / units;
        sy = -pb.pixelsPerMmY / units;
        break;
    }
    default:
        break;
    }
    const Affine window = Then(FromXform(p.world), Translate(-p.windowOrg.x, -p.windowOrg.y));
    const Affine scaled = Then(window, Affine{sx, 0, 0, sy, 0, 0});
    return Then(scaled, Translate(p.viewportOrg.x, p.viewportOrg.y));
}

// Puts the composed transform into the target; figures keep the compatible-mode edge rules.
void ApplyTransform(Playback& pb) {
    GdiDc* dc = FindGdiDc(pb.hdc);
    if (dc == nullptr) {
        return;
    }
    Affine a = Then(PageMapping(pb), pb.base);
    if (!Usable(a)) {
        a = pb.base;
    }
    DcState& s = dc->State();
    s.world = XFORM{static_cast<FLOAT>(a.m11), static_cast<FLOAT>(a.m12), static_cast<FLOAT>(a.m21),
                    static_cast<FLOAT>(a.m22), static_cast<FLOAT>(a.dx),  static_cast<FLOAT>(a.dy)};
    s.windowOrg = POINT{0, 0};
    s.viewportOrg = POINT{0, 0};
    s.mapMode = MM_TEXT;
    s.graphicsMode = GM_COMPATIBLE;
    dc->Target().StateChanged(*dc, DcChange::WindowOrigin);
    dc->Target().StateChanged(*dc, DcChange::ViewportOrigin);
    dc->Target().StateChanged(*dc, DcChange::WorldTransform);
}

// ---- Reading records ----

bool PlayPoly(RecordContext& c, uint32_t type) {
    const bool shortPoints = type >= EMR_POLYBEZIER16;
    std::vector<POINT> pts;
    const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
    if (!EmfReadPoints(c.r, 24, 28, shortPoints, pts) || !EmfSpend(c, pts.size()) ||
        !EmfSpendWork(c, pts.data(), pts.size(), polygon)) {
        return false;
    }
    const int n = static_cast<int>(std::min<size_t>(pts.size(), INT32_MAX));
    switch (shortPoints ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type) {
    case EMR_POLYLINE:
        Polyline(c.hdc, pts.data(), n);
        break;
    case EMR_POLYGON:
        Polygon(c.hdc, pts.data(), n);
        break;
    case EMR_POLYLINETO:
        PolylineTo(c.hdc, pts.data(), static_cast<DWORD>(n));
        break;
    default: // curves are flattened on the device (EmfPlayCurve)
        break;
    }
    return true;
}

bool PlayPolyPoly(RecordContext& c, uint32_t type) {
    const bool shortPoints = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
    const uint32_t figures = c.r.Dword(24);
    const uint32_t total = c.r.Dword(28);
    const uint8_t* countBytes = c.r.Bytes(32, uint64_t{figures} * 4);
    if (countBytes == nullptr || figures == 0) {
        return countBytes != nullptr;
    }
    std::vector<DWORD> counts(figures);
    std::memcpy(counts.data(), countBytes, counts.size() * 4);
    uint64_t sum = 0;
    for (DWORD v : counts) {
        sum += v;
    }
    if (sum != total || total > kEmfMaxFigurePoints || !EmfSpend(c, total)) {
        return false;
    }
    // The points follow the counts; read them as one run of `total` points.
    std::vector<POINT> pts;
    if (!EmfReadPointRun(c.r, 32 + size_t{figures} * 4, total, shortPoints, pts)) {
        return false;
    }
    const bool lines = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYLINE16;
    if (!EmfSpendWork(c, pts.data(), pts.size(), !lines)) {
        return false;
    }
    if (lines) {
        PolyPolyline(c.hdc, pts.data(), counts.data(), figures);
    } else {
        std::vector<INT> ints(counts.begin(), counts.end());
        for (INT& v : ints) {
            v = std::max(v, 0);
        }
        PolyPolygon(c.hdc, pts.data(), ints.data(), static_cast<int>(figures));
    }
    return true;
}

// ---- Objects ----

HGDIOBJ* Slot(RecordContext& c, uint32_t index) {
    if (index == 0 || index >= c.count || c.table == nullptr) {
        return nullptr;
    }
    return &c.table->objectHandle[index];
}

void Store(RecordContext& c, uint32_t index, HGDIOBJ object) {
    HGDIOBJ* slot = Slot(c, index);
    if (slot == nullptr) {
        if (object != nullptr) {
            DeleteObject(object);
        }
        c.pb.failed = true;
        return;
    }
    if (*slot != nullptr) {
        DeleteObject(*slot);
    }
    *slot = object;
}

bool PlayCreatePen(RecordContext& c) {
    const uint32_t style = c.r.Dword(12);
    const int width = c.r.Long(16);
    const COLORREF color = c.r.Dword(24) & 0xFFFFFF;
    HPEN pen = CreatePen(static_cast<int>(style), width, color);
    if (pen == nullptr) {
        pen = CreatePen(static_cast<int>(style & PS_STYLE_MASK), width, color);
    }
    if (pen == nullptr) {
        pen = CreatePen(PS_SOLID, width, color);
    }
    Store(c, c.r.Dword(8), pen);
    return true;
}

bool PlayExtCreatePen(RecordContext& c) {
    const DWORD style = c.r.Dword(28);
    const DWORD width = c.r.Dword(32);
    const LOGBRUSH lb{c.r.Dword(36), c.r.Dword(40) & 0xFFFFFF, c.r.Dword(44)};
    HPEN pen = ExtCreatePen(style, width, &lb, 0, nullptr);
    if (pen == nullptr) {
        const int dash = static_cast<int>(style & PS_STYLE_MASK);
        pen = CreatePen(dash <= PS_INSIDEFRAME ? dash : PS_SOLID,
                        static_cast<int>(std::min<DWORD>(width, INT32_MAX)), lb.lbColor);
    }
    Store(c, c.r.Dword(8), pen);
    return true;
}

bool PlayCreateBrush(RecordContext& c) {
    const LOGBRUSH lb{c.r.Dword(12), c.r.Dword(16) & 0xFFFFFF, c.r.Dword(20)};
    HBRUSH brush = CreateBrushIndirect(&lb);
    if (brush == nullptr) {
        brush = CreateSolidBrush(lb.lbColor); // patterns are not offered: their colour
    }
    Store(c, c.r.Dword(8), brush);
    return true;
}

bool PlayCreatePalette(RecordContext& c) {
    WORD count = 0;
    if (const uint8_t* p = c.r.Bytes(14, 2)) {
        std::memcpy(&count, p, 2);
    }
    const uint8_t* entries = c.r.Bytes(16, uint64_t{count} * 4);
    if (entries == nullptr) {
        return false;
    }
    std::vector<uint8_t> block(4 + std::max<size_t>(count, 1) * 4, 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = count;
    std::memcpy(palette->palPalEntry, entries, size_t{count} * 4);
    Store(c, c.r.Dword(8), CreatePalette(palette));
    return true;
}

HGDIOBJ ObjectFor(RecordContext& c, uint32_t index) {
    return EmfObjectFor(c, index);
}

bool PlaySelect(RecordContext& c) {
    if (HGDIOBJ object = ObjectFor(c, c.r.Dword(8))) {
        SelectObject(c.hdc, object);
    }
    return true;
}

bool PlaySelectPalette(RecordContext& c) {
    if (HGDIOBJ object = ObjectFor(c, c.r.Dword(8))) {
        SelectPalette(c.hdc, static_cast<HPALETTE>(object), FALSE);
    }
    return true;
}

bool PlayDelete(RecordContext& c) {
    HGDIOBJ* slot = Slot(c, c.r.Dword(8));
    if (slot != nullptr && *slot != nullptr) {
        DeleteObject(*slot);
        *slot = nullptr;
    }
    return true;
}

// ---- Bitmaps ----

// A checked copy of a record's bitmap: info block and rows, aligned, with rows enough for the
// header. False when any part lies outside the record or the header is not one GDI draws.
struct RecordDib {
    std::vector<uint32_t> info; // aligned copy of the BITMAPINFO
    std::vector<uint32_t> bits; // aligned copy of the rows
    DibFormat format;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

bool ReadRecordDib(EmfRecordReader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                   uint32_t cbBits, UINT usage, RecordDib& out) {
    if (cbBmi < sizeof(BITMAPINFOHEADER) || cbBmi > r.Size()) {
        return false;
    }
    const uint8_t* bmi = r.Bytes(offBmi, cbBmi);
    const uint8_t* bits = r.Bytes(offBits, cbBits);
    if (bmi == nullptr || bits == nullptr) {
        return false;
    }
    // Room for the largest header, masks and table, zero beyond what the record holds; the
    // size check below makes sure the table the header announces was in the record.
    const size_t room = std::max<size_t>(cbBmi, kMaxDibHeaderSize + 12 + 256 * 4);
    out.info.assign((room + 3) / 4, 0);
    std::memcpy(out.info.data(), bmi, cbBmi);
    BITMAPINFOHEADER h;
    std::memcpy(&h, bmi, sizeof(h));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > cbBmi ||
        !ReadDibFormat(out.Info(), usage, nullptr, out.format)) {
        return false;
    }
    const uint64_t masks =
        h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
    const uint64_t table = uint64_t{out.format.colors.size()} * (usage == DIB_PAL_COLORS ? 2 : 4);
    if (uint64_t{h.biSize} + masks + table > cbBmi ||
        static_cast<uint64_t>(out.format.imageBytes) > cbBits) {
        return false;
    }
    out.bits.assign((static_cast<size_t>(out.format.imageBytes) + 3) / 4, 0);
    std::memcpy(out.bits.data(), bits, static_cast<size_t>(out.format.imageBytes));
    return true;
}

bool PlayBlt(RecordContext& c, uint32_t type) {
    EmfRecordReader& r = c.r;
    const int x = r.Long(24), y = r.Long(28), cx = r.Long(32), cy = r.Long(36);
    const DWORD rop = r.Dword(40);
    const int xSrc = r.Long(44), ySrc = r.Long(48);
    const UINT usage = r.Dword(80);
    const uint32_t offBmi = r.Dword(84), cbBmi = r.Dword(88);
    const uint32_t offBits = r.Dword(92), cbBits = r.Dword(96);
    const int cxSrc = type == EMR_STRETCHBLT ? r.Long(100) : cx;
    const int cySrc = type == EMR_STRETCHBLT ? r.Long(104) : cy;
    if (cbBmi == 0) {
        // A pattern or destination operation without a source.
        StretchDIBits(c.hdc, x, y, cx, cy, 0, 0, 0, 0, nullptr, nullptr, DIB_RGB_COLORS, rop);
        return true;
    }
    RecordDib dib;
    if (!ReadRecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, dib)) {
        return false;
    }
    // StretchDIBits counts the source rows of a bottom-up DIB from the bottom.
    const int64_t rows = dib.format.Rows();
    const int64_t ySrcDib = dib.format.height > 0 ? rows - ySrc - cySrc : ySrc;
    StretchDIBits(c.hdc, x, y, cx, cy, xSrc,
                  static_cast<int>(std::clamp<int64_t>(ySrcDib, INT32_MIN, INT32_MAX)), cxSrc,
                  cySrc, dib.bits.data(), dib.Info(), usage, rop);
    return true;
}

bool PlayStretchDibits(RecordContext& c) {
    EmfRecordReader& r = c.r;
    RecordDib dib;
    if (!ReadRecordDib(r, r.Dword(48), r.Dword(52), r.Dword(56), r.Dword(60), r.Dword(64), dib)) {
        return false;
    }
    StretchDIBits(c.hdc, r.Long(24), r.Long(28), r.Long(72), r.Long(76), r.Long(32), r.Long(36),
                  r.Long(40), r.Long(44), dib.bits.data(), dib.Info(), r.Dword(64), r.Dword(68));
    return true;
}

bool PlaySetDibitsToDevice(RecordContext& c) {
    EmfRecordReader& r = c.r;
    RecordDib dib;
    if (!ReadRecordDib(r, r.Dword(48), r.Dword(52), r.Dword(56), r.Dword(60), r.Dword(64), dib)) {
        return false;
    }
    const int cx = r.Long(40);
    const int cy = r.Long(44);
    StretchDIBits(c.hdc, r.Long(24), r.Long(28), cx, cy, r.Long(32), r.Long(36), cx, cy,
                  dib.bits.data(), dib.Info(), r.Dword(64), SRCCOPY);
    return true;
}

bool PlayAlphaBlend(RecordContext& c) {
    EmfRecordReader& r = c.r;
    RecordDib dib;
    const UINT usage = r.Dword(80);
    if (!ReadRecordDib(r, r.Dword(84), r.Dword(88), r.Dword(92), r.Dword(96), usage, dib)) {
        return false;
    }
    const DWORD packed = r.Dword(40);
    BLENDFUNCTION blend;
    std::memcpy(&blend, &packed, sizeof(blend));
    void* pixels = nullptr;
    HDC memory = CreateCompatibleDC(c.hdc);
    HBITMAP section = CreateDIBSection(memory, dib.Info(), usage, &pixels, nullptr, 0);
    if (section != nullptr && pixels != nullptr) {
        std::memcpy(pixels, dib.bits.data(), static_cast<size_t>(dib.format.imageBytes));
        HGDIOBJ old = SelectObject(memory, section);
        AlphaBlend(c.hdc, r.Long(24), r.Long(28), r.Long(32), r.Long(36), memory, r.Long(44),
                   r.Long(48), r.Long(100), r.Long(104), blend);
        SelectObject(memory, old);
    }
    if (section != nullptr) {
        DeleteObject(section);
    }
    DeleteDC(memory);
    return true;
}

// ---- State ----

bool PlaySaveDc(RecordContext& c) {
    if (c.pb.saved.size() >= kEmfMaxSaveDepth) {
        return false; // deeper than any picture needs
    }
    if (SaveDC(c.hdc) != 0) {
        c.pb.saved.push_back(c.pb.page);
    }
    return true;
}

bool PlayRestoreDc(RecordContext& c) {
    const int relative = c.r.Long(8);
    const int depth = static_cast<int>(c.pb.saved.size());
    // Only levels this metafile saved can be restored.
    if (relative >= 0 || -int64_t{relative} > depth) {
        return true;
    }
    if (RestoreDC(c.hdc, relative)) {
        c.pb.page = c.pb.saved[static_cast<size_t>(depth + relative)];
        c.pb.saved.resize(static_cast<size_t>(depth + relative));
    }
    ApplyTransform(c.pb);
    return true;
}

bool PlaySetWorld(RecordContext& c) {
    const XFORM x = c.r.Xform(8);
    if (Usable(x)) {
        c.pb.page.world = x;
        ApplyTransform(c.pb);
    }
    return true;
}

bool PlayModifyWorld(RecordContext& c) {
    const XFORM x = c.r.Xform(8);
    const DWORD mode = c.r.Dword(32);
    Affine w = FromXform(c.pb.page.world);
    switch (mode) {
    case MWT_IDENTITY:
        w = Affine{};
        break;
    case MWT_LEFTMULTIPLY:
        w = Then(FromXform(x), w);
        break;
    case MWT_RIGHTMULTIPLY:
        w = Then(w, FromXform(x));
        break;
    case MWT_SET:
        w = FromXform(x);
        break;
    default:
        return true;
    }
    if (Usable(w)) {
        c.pb.page.world =
            XFORM{static_cast<FLOAT>(w.m11), static_cast<FLOAT>(w.m12), static_cast<FLOAT>(w.m21),
                  static_cast<FLOAT>(w.m22), static_cast<FLOAT>(w.dx),  static_cast<FLOAT>(w.dy)};
        ApplyTransform(c.pb);
    }
    return true;
}

bool PlayPageValue(RecordContext& c, uint32_t type) {
    PageState& p = c.pb.page;
    switch (type) {
    case EMR_SETWINDOWORGEX:
        p.windowOrg = c.r.Point(8);
        break;
    case EMR_SETVIEWPORTORGEX:
        p.viewportOrg = c.r.Point(8);
        break;
    case EMR_SETWINDOWEXTEX:
        p.windowExt = SIZE{c.r.Long(8), c.r.Long(12)};
        break;
    case EMR_SETVIEWPORTEXTEX:
        p.viewportExt = SIZE{c.r.Long(8), c.r.Long(12)};
        break;
    case EMR_SETMAPMODE:
        p.mapMode = c.r.Long(8);
        break;
    default:
        break;
    }
    ApplyTransform(c.pb);
    return true;
}

bool PlayMode(RecordContext& c, uint32_t type) {
    const uint32_t v = c.r.Dword(8);
    switch (type) {
    case EMR_SETBKMODE:
        SetBkMode(c.hdc, static_cast<int>(v));
        break;
    case EMR_SETPOLYFILLMODE:
        SetPolyFillMode(c.hdc, static_cast<int>(v));
        break;
    case EMR_SETROP2:
        SetROP2(c.hdc, static_cast<int>(v));
        break;
    case EMR_SETSTRETCHBLTMODE:
        SetStretchBltMode(c.hdc, static_cast<int>(v));
        break;
    case EMR_SETTEXTCOLOR:
        SetTextColor(c.hdc, v & 0xFFFFFF);
        break;
    case EMR_SETBKCOLOR:
        SetBkColor(c.hdc, v & 0xFFFFFF);
        break;
    case EMR_SETTEXTALIGN:
        if (GdiDc* dc = FindGdiDc(c.hdc)) {
            dc->State().textAlign = v;
            dc->Target().StateChanged(*dc, DcChange::TextAlign);
        }
        break;
    default:
        break;
    }
    return true;
}

bool PlayFigure(RecordContext& c, uint32_t type) {
    const RECT b = c.r.Rect(8);
    switch (type) {
    case EMR_RECTANGLE:
        Rectangle(c.hdc, b.left, b.top, b.right, b.bottom);
        break;
    case EMR_ELLIPSE:
        Ellipse(c.hdc, b.left, b.top, b.right, b.bottom);
        break;
    case EMR_ROUNDRECT:
        RoundRect(c.hdc, b.left, b.top, b.right, b.bottom, c.r.Long(24), c.r.Long(28));
        break;
    default:
        break;
    }
    return true;
}

bool PlayPosition(RecordContext& c, uint32_t type) {
    const POINT p = c.r.Point(8);
    if (type == EMR_MOVETOEX) {
        MoveToEx(c.hdc, p.x, p.y, nullptr);
    } else {
        LineTo(c.hdc, p.x, p.y);
    }
    return true;
}

bool PlaySetPixel(RecordContext& c) {
    const POINT p = c.r.Point(8);
    SetPixel(c.hdc, p.x, p.y, c.r.Dword(16) & 0xFFFFFF);
    return true;
}

bool PlayCreateFont(RecordContext& c) {
    const uint8_t* p = c.r.Bytes(12, sizeof(LOGFONTW));
    if (p == nullptr) {
        return false;
    }
    LOGFONTW font;
    std::memcpy(&font, p, sizeof(font));
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    Store(c, c.r.Dword(8), CreateFontIndirectW(&font));
    return true;
}

// Characters of the ANSI records: Windows-1252, whose 0x80 to 0x9F row differs from Latin-1.
char16_t FromAnsi(uint8_t b) {
    static constexpr char16_t kRow80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? kRow80[b - 0x80] : char16_t{b};
}

bool PlayTextOut(RecordContext& c, uint32_t type) {
    EmfRecordReader& r = c.r;
    const POINT at = r.Point(36);
    const uint32_t count = r.Dword(44);
    const uint32_t offString = r.Dword(48);
    const uint32_t options = r.Dword(52);
    const RECT box = r.Rect(56);
    const uint32_t offDx = r.Dword(72);
    const bool wide = type == EMR_EXTTEXTOUTW;
    if (count > kEmfMaxFigurePoints || !EmfSpend(c, count)) {
        return false;
    }
    const uint8_t* p = r.Bytes(offString, uint64_t{count} * (wide ? 2 : 1));
    if (p == nullptr) {
        return false;
    }
    std::u16string text(count, u'\0');
    if (wide) {
        std::memcpy(text.data(), p, size_t{count} * 2);
    } else {
        std::transform(p, p + count, text.begin(), FromAnsi);
    }
    // The advances: one per character, or an x and a y for each with ETO_PDY.
    std::vector<INT> dx;
    if (offDx != 0 && count > 0) {
        const size_t step = (options & ETO_PDY) != 0 ? 2 : 1;
        const uint8_t* d = r.Bytes(offDx, uint64_t{count} * 4 * step);
        if (d == nullptr) {
            return false;
        }
        dx.resize(count);
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&dx[i], d + 4 * step * i, 4);
        }
    }
    const UINT kept = options & (ETO_OPAQUE | ETO_CLIPPED);
    const bool boxed = kept != 0 && box.right > box.left && box.bottom > box.top;
    ExtTextOutW(c.hdc, at.x, at.y, boxed ? kept : 0, boxed ? &box : nullptr, text.data(), count,
                dx.empty() ? nullptr : dx.data());
    return true;
}

// Pattern brushes: the picture's first 8 by 8 pixels, tiled. Two colours make the pattern; a
// picture of more colours paints their average.
bool PlayPatternBrush(RecordContext& c, uint32_t type) {
    EmfRecordReader& r = c.r;
    const uint32_t index = r.Dword(8);
    const UINT usage = r.Dword(12) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    RecordDib dib;
    if (!ReadRecordDib(r, r.Dword(16), r.Dword(20), r.Dword(24), r.Dword(28), usage, dib)) {
        Store(c, index, CreateSolidBrush(RGB(0, 0, 0))); // the slot still holds a brush
        return false;
    }
    HDC memory = CreateCompatibleDC(c.hdc);
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(memory, dib.Info(), usage, &pixels, nullptr, 0);
    COLORREF cells[64] = {};
    if (section != nullptr && pixels != nullptr) {
        std::memcpy(pixels, dib.bits.data(), static_cast<size_t>(dib.format.imageBytes));
        HGDIOBJ old = SelectObject(memory, section);
        const int w = std::max(1, static_cast<int>(std::min<int64_t>(dib.format.width, 8)));
        const int h = std::max(1, static_cast<int>(std::min<int64_t>(dib.format.Rows(), 8)));
        for (int i = 0; i < 64; ++i) {
            cells[i] = GetPixel(memory, (i % 8) % w, (i / 8) % h);
        }
        SelectObject(memory, old);
    }
    if (section != nullptr) {
        DeleteObject(section);
    }
    DeleteDC(memory);
    const COLORREF back = cells[0];
    COLORREF fore = back;
    bool two = true;
    unsigned sum[3] = {0, 0, 0};
    for (COLORREF v : cells) {
        fore = v != back ? v : fore;
        two = two && (v == back || v == fore);
        sum[0] += GetRValue(v);
        sum[1] += GetGValue(v);
        sum[2] += GetBValue(v);
    }
    const bool mono = type == EMR_CREATEMONOBRUSH;
    // Which pixels of a monochrome pattern are 1: those of the table's second colour.
    const RGBQUAD q = dib.Info()->bmiColors[1];
    const COLORREF one = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    const bool oneBit = dib.Info()->bmiHeader.biBitCount == 1 && usage == DIB_RGB_COLORS;
    if (!two && !mono) {
        Store(c, index, CreateSolidBrush(RGB(sum[0] / 64, sum[1] / 64, sum[2] / 64)));
        return true;
    }
    HBRUSH brush = CreateSolidBrush(fore);
    if (GdiBrush* b = GdiHandleTable::Get().FindAs<GdiBrush>(GdiValue(brush))) {
        b->m_Style = mono ? BS_PATTERN : BS_DIBPATTERNPT;
        b->m_HasPattern = true;
        b->m_MonoPattern = mono;
        b->m_Back = back;
        for (int i = 0; i < 64; ++i) {
            // Monochrome patterns: bit 1 is the background colour, 0 the text colour.
            const COLORREF v = cells[i];
            const bool bright = GetRValue(v) + GetGValue(v) + GetBValue(v) >= 384;
            const bool set = mono ? (oneBit ? v == one : bright) : v == fore && fore != back;
            b->m_Pattern[static_cast<size_t>(i / 8)] |=
                static_cast<uint8_t>(set ? 0x80u >> (i % 8) : 0u);
        }
    }
    Store(c, index, brush);
    return true;
}

bool PlaySetBrushOrg(RecordContext& c) {
    const POINT p = c.r.Point(8);
    const DevicePoint d = c.pb.base.Apply(p.x, p.y);
    SetBrushOrgEx(c.hdc, static_cast<int>(std::lround(std::clamp(d.x, -1e9, 1e9))),
                  static_cast<int>(std::lround(std::clamp(d.y, -1e9, 1e9))), nullptr);
    return true;
}
bool PlayScaleExtent(RecordContext& c, uint32_t type) {
    const int64_t xNum = c.r.Long(8), xDenom = c.r.Long(12), yNum = c.r.Long(16),
                  yDenom = c.r.Long(20);
    if (xDenom == 0 || yDenom == 0) {
        return true;
    }
    SIZE& ext = type == EMR_SCALEVIEWPORTEXTEX ? c.pb.page.viewportExt : c.pb.page.windowExt;
    const int64_t cx = ext.cx * xNum / xDenom;
    const int64_t cy = ext.cy * yNum / yDenom;
    if (cx != 0 && cy != 0 && cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN &&
        cy <= INT32_MAX) {
        ext = SIZE{static_cast<LONG>(cx), static_cast<LONG>(cy)};
        ApplyTransform(c.pb);
    }
    return true;
}

bool PlayNothing(RecordContext&) {
    return true;
}

bool PlayEof(RecordContext& c) {
    c.pb.ended = true;
    return true;
}

struct RecordRow {
    uint32_t type;
    uint32_t minSize;
    bool (*play)(RecordContext&, uint32_t);
};

template <bool (*F)(RecordContext&)> bool Plain(RecordContext& c, uint32_t) {
    return F(c);
}

constexpr RecordRow kRecords[] = {
    {EMR_HEADER, kEmfMinHeaderSize, Plain<PlayNothing>},
    {EMR_POLYBEZIER, 28, EmfPlayCurve},
    {EMR_POLYGON, 28, PlayPoly},
    {EMR_POLYLINE, 28, PlayPoly},
    {EMR_POLYBEZIERTO, 28, EmfPlayCurve},
    {EMR_POLYLINETO, 28, PlayPoly},
    {EMR_POLYPOLYLINE, 32, PlayPolyPoly},
    {EMR_POLYPOLYGON, 32, PlayPolyPoly},
    {EMR_SETWINDOWEXTEX, 16, PlayPageValue},
    {EMR_SETWINDOWORGEX, 16, PlayPageValue},
    {EMR_SETVIEWPORTEXTEX, 16, PlayPageValue},
    {EMR_SETVIEWPORTORGEX, 16, PlayPageValue},
    {EMR_EOF, 20, Plain<PlayEof>},
    {EMR_SETPIXELV, 20, Plain<PlaySetPixel>},
    {EMR_SETMAPMODE, 12, PlayPageValue},
    {EMR_SETBKMODE, 12, PlayMode},
    {EMR_SETPOLYFILLMODE, 12, PlayMode},
    {EMR_SETROP2, 12, PlayMode},
    {EMR_SETSTRETCHBLTMODE, 12, PlayMode},
    {EMR_SETTEXTALIGN, 12, PlayMode},
    {EMR_SETTEXTCOLOR, 12, PlayMode},
    {EMR_SETBKCOLOR, 12, PlayMode},
    {EMR_MOVETOEX, 16, PlayPosition},
    {EMR_SAVEDC, 8, Plain<PlaySaveDc>},
    {EMR_RESTOREDC, 12, Plain<PlayRestoreDc>},
    {EMR_SETWORLDTRANSFORM, 32, Plain<PlaySetWorld>},
    {EMR_MODIFYWORLDTRANSFORM, 36, Plain<PlayModifyWorld>},
    {EMR_SELECTOBJECT, 12, Plain<PlaySelect>},
    {EMR_CREATEPEN, 28, Plain<PlayCreatePen>},
    {EMR_CREATEBRUSHINDIRECT, 24, Plain<PlayCreateBrush>},
    {EMR_DELETEOBJECT, 12, Plain<PlayDelete>},
    {EMR_ELLIPSE, 24, PlayFigure},
    {EMR_RECTANGLE, 24, PlayFigure},
    {EMR_ROUNDRECT, 32, PlayFigure},
    {EMR_SELECTPALETTE, 12, Plain<PlaySelectPalette>},
    {EMR_CREATEPALETTE, 16, Plain<PlayCreatePalette>},
    {EMR_REALIZEPALETTE, 8, Plain<PlayNothing>},
    {EMR_LINETO, 16, PlayPosition},
    {EMR_BITBLT, 100, PlayBlt},
    {EMR_STRETCHBLT, 108, PlayBlt},
    {EMR_SETDIBITSTODEVICE, 76, Plain<PlaySetDibitsToDevice>},
    {EMR_STRETCHDIBITS, 80, Plain<PlayStretchDibits>},
    {EMR_POLYBEZIER16, 28, EmfPlayCurve},
    {EMR_POLYGON16, 28, PlayPoly},
    {EMR_POLYLINE16, 28, PlayPoly},
    {EMR_POLYBEZIERTO16, 28, EmfPlayCurve},
    {EMR_POLYLINETO16, 28, PlayPoly},
    {EMR_POLYPOLYLINE16, 32, PlayPolyPoly},
    {EMR_POLYPOLYGON16, 32, PlayPolyPoly},
    {EMR_EXTCREATEPEN, 52, Plain<PlayExtCreatePen>},
    {EMR_ARC, 40, EmfPlayCurve},
    {EMR_ARCTO, 40, EmfPlayCurve},
    {EMR_CHORD, 40, EmfPlayCurve},
    {EMR_PIE, 40, EmfPlayCurve},
    {EMR_ANGLEARC, 28, EmfPlayCurve},
    {EMR_POLYDRAW, 28, EmfPlayCurve},
    {EMR_POLYDRAW16, 28, EmfPlayCurve},
    {EMR_SETARCDIRECTION, 12, EmfPlaySetArcDirection},
    {EMR_SETBRUSHORGEX, 16, Plain<PlaySetBrushOrg>},
    {EMR_CREATEMONOBRUSH, 32, PlayPatternBrush},
    {EMR_CREATEDIBPATTERNBRUSHPT, 32, PlayPatternBrush},
    {EMR_FILLRGN, 32, EmfPlayRegionFill},
    {EMR_PAINTRGN, 28, EmfPlayRegionFill},
    {EMR_GRADIENTFILL, 36, EmfPlayGradientFill},
    {EMR_SCALEVIEWPORTEXTEX, 24, PlayScaleExtent},
    {EMR_SCALEWINDOWEXTEX, 24, PlayScaleExtent},
    {EMR_BEGINPATH, 8, EmfPlayPathRecord},
    {EMR_ENDPATH, 8, EmfPlayPathRecord},
    {EMR_CLOSEFIGURE, 8, EmfPlayPathRecord},
    {EMR_ABORTPATH, 8, EmfPlayPathRecord},
    {EMR_FILLPATH, 8, EmfPlayPathRecord},
    {EMR_STROKEPATH, 8, EmfPlayPathRecord},
    {EMR_STROKEANDFILLPATH, 8, EmfPlayPathRecord},
    {EMR_EXTCREATEFONTINDIRECTW, 104, Plain<PlayCreateFont>},
    {EMR_EXTTEXTOUTA, 76, PlayTextOut},
    {EMR_EXTTEXTOUTW, 76, PlayTextOut},
    {EMR_INTERSECTCLIPRECT, 24, EmfPlayClipRect},
    {EMR_EXCLUDECLIPRECT, 24, EmfPlayClipRect},
    {EMR_EXTSELECTCLIPRGN, 16, EmfPlaySelectClipRegion},
    {EMR_SELECTCLIPPATH, 12, EmfPlaySelectClipPath},
    {EMR_ALPHABLEND, 108, Plain<PlayAlphaBlend>},
};

const RecordRow* FindRow(uint32_t type) {
    for (const RecordRow& row : kRecords) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

// The frame of a header in pixels of its reference device, whole pixels.
bool FramePixels(const ENHMETAHEADER& h, double out[4], double& ppmmX, double& ppmmY) {
    double mmX = h.szlMillimeters.cx;
    double mmY = h.szlMillimeters.cy;
    if (h.nSize >= sizeof(ENHMETAHEADER) && h.szlMicrometers.cx > 0 && h.szlMicrometers.cy > 0) {
        mmX = h.szlMicrometers.cx / 1000.0;
        mmY = h.szlMicrometers.cy / 1000.0;
    }
    if (!(mmX > 0) || !(mmY > 0) || h.szlDevice.cx <= 0 || h.szlDevice.cy <= 0) {
        return false;
    }
    ppmmX = h.szlDevice.cx / mmX;
    ppmmY = h.szlDevice.cy / mmY;
    const double fx = ppmmX / 100.0;
    const double fy = ppmmY / 100.0;
    out[0] = std::round(h.rclFrame.left * fx);
    out[1] = std::round(h.rclFrame.top * fy);
    out[2] = std::round(h.rclFrame.right * fx);
    out[3] = std::round(h.rclFrame.bottom * fy);
    return true;
}

// Starts a playback on the target: saves its state and builds the base mapping.
bool BeginPlayback(Playback& pb, HDC hdc, const ENHMETAHEADER& h, const RECT* rect) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr) {
        return false;
    }
    pb.hdc = hdc;
    pb.targetDepth = static_cast<int>(dc->Saved().size());
    const DcState s = dc->State();
    pb.targetClipped = s.clipped;
    pb.targetClip = s.clip;
    pb.targetRegion = s.region;
    Affine frame;
    double f[4] = {0, 0, 0, 0};
    if (!FramePixels(h, f, pb.pixelsPerMmX, pb.pixelsPerMmY)) {
        f[0] = h.rclBounds.left;
        f[1] = h.rclBounds.top;
        f[2] = h.rclBounds.right;
        f[3] = h.rclBounds.bottom;
    }
    if (rect != nullptr) {
        const double fw = f[2] - f[0];
        const double fh = f[3] - f[1];
        const double sx = fw != 0 ? (rect->right - static_cast<double>(rect->left)) / fw : 1.0;
        const double sy = fh != 0 ? (rect->bottom - static_cast<double>(rect->top)) / fh : 1.0;
        frame = Affine{sx, 0, 0, sy, rect->left - f[0] * sx, rect->top - f[1] * sy};
    }
    const Affine target = Then(FromXform(s.world), Translate(s.viewportOrg.x - s.windowOrg.x,
                                                             s.viewportOrg.y - s.windowOrg.y));
    pb.base = Then(frame, target);
    if (!Usable(pb.base) || SaveDC(hdc) == 0) {
        return false;
    }
    ApplyTransform(pb);
    return true;
}

void EndPlayback(Playback& pb) {
    GdiDc* dc = FindGdiDc(pb.hdc);
    if (dc == nullptr) {
        return;
    }
    const int depth = static_cast<int>(dc->Saved().size());
    if (depth > pb.targetDepth) {
        RestoreDC(pb.hdc, pb.targetDepth + 1);
    }
}

struct PlayCallbackData {
    bool failed = false;
};

int CALLBACK PlayEveryRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int count,
                             LPARAM data) {
    if (!PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(count))) {
        reinterpret_cast<PlayCallbackData*>(data)->failed = true;
    }
    return 1;
}

} // namespace

bool EmfSpend(EmfRecordContext& c, uint64_t points) {
    c.pb.points += std::max<uint64_t>(points, 1);
    return c.pb.points <= kEmfMaxPicturePoints;
}

namespace {

// The pixels one edge costs: the rows it crosses when filled, its length when stroked, within
// the surface's reach.
uint64_t EdgeWork(DevicePoint a, DevicePoint b, bool fill, const RECT& surface) {
    auto clampX = [&](double v) { return std::clamp(v, surface.left - 1.0, surface.right + 1.0); };
    auto clampY = [&](double v) { return std::clamp(v, surface.top - 1.0, surface.bottom + 1.0); };
    const double dy = std::fabs(clampY(b.y) - clampY(a.y));
    const double dx = std::fabs(clampX(b.x) - clampX(a.x));
    const double pixels = fill ? dy : std::max(dx, dy);
    return std::isfinite(pixels) ? static_cast<uint64_t>(pixels) + 1 : 1;
}

bool Spend(EmfRecordContext& c, uint64_t work) {
    c.pb.work += work;
    return c.pb.work <= kEmfMaxDeviceWork;
}

} // namespace

bool EmfSpendWork(EmfRecordContext& c, const DevicePath& path, bool fill) {
    const RECT surface = ClipSurface(c.dc);
    uint64_t work = 0;
    for (const DevicePath::Figure& f : path.figures) {
        for (size_t i = 0; i + 1 < f.count; ++i) {
            work += EdgeWork(path.points[f.first + i], path.points[f.first + i + 1], fill, surface);
        }
        if (f.count > 1 && (fill || f.closed)) {
            work +=
                EdgeWork(path.points[f.first + f.count - 1], path.points[f.first], fill, surface);
        }
    }
    return Spend(c, work);
}

bool EmfSpendWork(EmfRecordContext& c, const POINT* pts, size_t n, bool fill) {
    const RECT surface = ClipSurface(c.dc);
    const DcState& s = c.dc.State();
    uint64_t work = 0;
    for (size_t i = 0; i < n; ++i) {
        const POINT& a = pts[i];
        const POINT& b = pts[(i + 1) % n];
        if (i + 1 < n || fill) {
            work += EdgeWork(ToDevice(s, a.x, a.y), ToDevice(s, b.x, b.y), fill, surface);
        }
    }
    return Spend(c, work);
}

bool EmfReadPoints(EmfRecordReader& r, size_t countAt, size_t pointsAt, bool shortPoints,
                   std::vector<POINT>& out) {
    return EmfReadPointRun(r, pointsAt, r.Dword(countAt), shortPoints, out);
}

bool EmfReadPointRun(EmfRecordReader& r, size_t pointsAt, uint32_t n, bool shortPoints,
                     std::vector<POINT>& out) {
    const uint8_t* p = r.Bytes(pointsAt, uint64_t{n} * (shortPoints ? 4 : 8));
    if (p == nullptr || n > kEmfMaxFigurePoints) {
        return false;
    }
    out.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (shortPoints) {
            int16_t xy[2];
            std::memcpy(xy, p + 4 * i, 4);
            out[i] = POINT{xy[0], xy[1]};
        } else {
            std::memcpy(&out[i], p + 8 * i, 8);
        }
    }
    return true;
}

HGDIOBJ EmfObjectFor(EmfRecordContext& c, uint32_t index) {
    if (index & ENHMETA_STOCK_OBJECT) {
        return GetStockObject(static_cast<int>(index & ~ENHMETA_STOCK_OBJECT));
    }
    HGDIOBJ* slot = Slot(c, index);
    return slot != nullptr ? *slot : nullptr;
}

BOOL PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE pht, const ENHMETARECORD* pmr, UINT cht) {
    GdiDc* dc = FindGdiDc(hdc);
    if (dc == nullptr || pmr == nullptr) {
        return FALSE;
    }
    uint32_t type = 0;
    uint32_t size = 0;
    std::memcpy(&type, pmr, 4);
    std::memcpy(&size, reinterpret_cast<const uint8_t*>(pmr) + 4, 4);
    if (size < kEmfRecordHeader || size % 4 != 0) {
        return FALSE;
    }
    const RecordRow* row = FindRow(type);
    if (row == nullptr) {
        return TRUE; // not known here: passed over
    }
    if (size < row->minSize) {
        return FALSE;
    }
    Playback* active = ActivePlayback(hdc);
    Playback transient;
    std::unique_ptr<DcState> kept;
    if (active == nullptr) {
        // Outside a playback the record plays under the target's transform, which stays.
        kept = std::make_unique<DcState>(dc->State());
        transient.hdc = hdc;
        transient.base =
            Then(FromXform(kept->world), Translate(kept->viewportOrg.x - kept->windowOrg.x,
                                                   kept->viewportOrg.y - kept->windowOrg.y));
        transient.targetDepth = static_cast<int>(dc->Saved().size());
        transient.targetClipped = kept->clipped;
        transient.targetClip = kept->clip;
        transient.targetRegion = kept->region;
        active = &transient;
        ApplyTransform(transient);
    }
    EmfRecordReader reader(pmr, size);
    RecordContext context{*active, hdc, *dc, pht, cht, reader};
    bool ok = false;
    try {
        bool pathOk = true;
        if (active->path.open && EmfAddToPath(context, type, pathOk)) {
            ok = pathOk && !reader.Failed();
        } else {
            ok = row->play(context, type) && !reader.Failed();
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (kept) {
        if (GdiDc* again = FindGdiDc(hdc)) {
            DcState& s = again->State();
            s.world = kept->world;
            s.windowOrg = kept->windowOrg;
            s.viewportOrg = kept->viewportOrg;
            s.mapMode = kept->mapMode;
            s.graphicsMode = kept->graphicsMode;
            again->Target().StateChanged(*again, DcChange::WorldTransform);
        }
    }
    return ok ? TRUE : FALSE;
}

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param,
                     const RECT* lpRect) {
    const GdiEnhMetaFile* emf = FindEnhMetaFile(hmf);
    if (emf == nullptr || proc == nullptr) {
        return FALSE;
    }
    // A copy: the callback may delete the metafile.
    std::vector<uint8_t> bits;
    std::vector<HGDIOBJ> table;
    ENHMETAHEADER h{};
    try {
        bits = emf->m_Bits;
        std::memcpy(&h, bits.data(), std::min<size_t>(sizeof(h), bits.size()));
        if (h.nSize < sizeof(h)) {
            std::memset(reinterpret_cast<uint8_t*>(&h) + h.nSize, 0, sizeof(h) - h.nSize);
        }
        table.assign(std::max<size_t>(h.nHandles, 1), nullptr);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    table[0] = hmf;
    auto* handles = reinterpret_cast<HANDLETABLE*>(table.data());
    Playback pb;
    const bool playing = hdc != nullptr;
    if (playing && !BeginPlayback(pb, hdc, h, lpRect)) {
        return FALSE;
    }
    if (playing) {
        t_Playbacks.push_back(&pb);
    }
    BOOL result = TRUE;
    size_t at = 0;
    while (at + kEmfRecordHeader <= bits.size() && !pb.ended) {
        uint32_t type = 0;
        uint32_t size = 0;
        std::memcpy(&type, bits.data() + at, 4);
        std::memcpy(&size, bits.data() + at + 4, 4);
        if (size < kEmfRecordHeader || size > bits.size() - at) {
            result = FALSE;
            break;
        }
        const auto* record = reinterpret_cast<const ENHMETARECORD*>(bits.data() + at);
        if (proc(hdc, handles, record, static_cast<int>(table.size()),
                 reinterpret_cast<LPARAM>(param)) == 0) {
            result = FALSE;
            break;
        }
        at += size;
        if (type == EMR_EOF) {
            break;
        }
    }
    if (playing) {
        t_Playbacks.pop_back();
        EndPlayback(pb);
        if (pb.failed) {
            result = FALSE;
        }
    }
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i] != nullptr) {
            DeleteObject(table[i]);
        }
    }
    return result;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
    if (FindGdiDc(hdc) == nullptr) {
        return FALSE;
    }
    PlayCallbackData data;
    const BOOL enumerated = EnumEnhMetaFile(hdc, hmf, PlayEveryRecord, &data, lprect);
    return enumerated && !data.failed ? TRUE : FALSE;
}
