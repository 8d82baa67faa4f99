#include "platform/gdi/EmfRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/ClipRegion.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/gdi/GdiStock.h"
#include "platform/gdi/RasterOps.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/TextFont.h"
#include "platform/gdi/TextRaster.h"

namespace {

constexpr uint32_t kHeaderSize = sizeof(ENHMETAHEADER);
// Larger sources are not embedded: a blit of them fails rather than making a huge record.
constexpr int64_t kMaxEmbeddedPixels = int64_t{1} << 26;

int StockIndexOf(uint32_t value) {
    for (int i = WHITE_BRUSH; i <= DC_PEN; ++i) {
        if (StockObjectValue(i) == value && value != 0) {
            return i;
        }
    }
    return -1;
}

LONG CutToLong(double v) {
    return static_cast<LONG>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
}

} // namespace

EmfRecorder* FindEmfRecorder(GdiDc& dc) {
    return dc.Type() == DcType::Metafile ? dynamic_cast<EmfRecorder*>(&dc.Target()) : nullptr;
}

EmfRecorder::EmfRecorder(SIZE device, SIZE millimeters, const RECT* frame,
                         std::u16string description)
    : m_Device(device), m_Millimeters(millimeters), m_Description(std::move(description)) {
    if (frame != nullptr) {
        m_HaveFrame = true;
        m_Frame = *frame;
    }
    m_References.assign(1, 1); // index 0 stands for the metafile itself
}

// ---- Bounds ----

void EmfRecorder::Bound(GdiDc& dc, double x, double y, double margin) {
    const DevicePoint d = ToDevice(dc.State(), x, y);
    const double v[4] = {d.x - margin, d.y - margin, d.x + margin, d.y + margin};
    if (!m_HaveRecord) {
        std::copy(v, v + 4, m_Record);
        m_HaveRecord = true;
    } else {
        m_Record[0] = std::min(m_Record[0], v[0]);
        m_Record[1] = std::min(m_Record[1], v[1]);
        m_Record[2] = std::max(m_Record[2], v[2]);
        m_Record[3] = std::max(m_Record[3], v[3]);
    }
    if (!m_HaveBounds) {
        std::copy(v, v + 4, m_Bounds);
        m_HaveBounds = true;
        return;
    }
    m_Bounds[0] = std::min(m_Bounds[0], v[0]);
    m_Bounds[1] = std::min(m_Bounds[1], v[1]);
    m_Bounds[2] = std::max(m_Bounds[2], v[2]);
    m_Bounds[3] = std::max(m_Bounds[3], v[3]);
}

RECT EmfRecorder::TakeRecordBounds() {
    const bool have = m_HaveRecord;
    m_HaveRecord = false;
    if (!have) {
        return RECT{0, 0, -1, -1};
    }
    return RECT{CutToLong(m_Record[0]), CutToLong(m_Record[1]), CutToLong(m_Record[2]),
                CutToLong(m_Record[3])};
}

void EmfRecorder::BoundBox(GdiDc& dc, const RECT& box, bool exclusive, double margin) {
    const double l = std::min(box.left, box.right);
    const double t = std::min(box.top, box.bottom);
    double r = std::max(box.left, box.right);
    double b = std::max(box.top, box.bottom);
    // In compatible mode the figures leave out their right and bottom edge; without a pen the
    // fill stops one pixel before that.
    if (exclusive && dc.State().graphicsMode != GM_ADVANCED) {
        const GdiPen* pen = GdiHandleTable::Get().FindAs<GdiPen>(dc.State().pen);
        const double cut = margin == 0.0 && pen != nullptr && pen->IsNull() ? 2.0 : 1.0;
        r = std::max(l, r - cut);
        b = std::max(t, b - cut);
    }
    Bound(dc, l, t, margin);
    Bound(dc, r, t, margin);
    Bound(dc, l, b, margin);
    Bound(dc, r, b, margin);
}

void EmfRecorder::BoundPoints(GdiDc& dc, const POINT* points, size_t count, double margin) {
    for (size_t i = 0; i < count; ++i) {
        Bound(dc, points[i].x, points[i].y, margin);
    }
}

double EmfRecorder::PenMargin(GdiDc& dc) const {
    const GdiPen* pen = GdiHandleTable::Get().FindAs<GdiPen>(dc.State().pen);
    if (pen == nullptr || pen->IsNull() || pen->m_Width <= 1) {
        return 0.0;
    }
    return pen->m_Width * DeviceScale(dc.State()) / 2.0;
}

// ---- Figures ----

void EmfRecorder::WritePoints(uint32_t type, const POINT* points, size_t count) {
    const size_t at = m_Out.Begin(type);
    m_Out.Rect(TakeRecordBounds());
    m_Out.Dword(static_cast<DWORD>(count));
    m_Out.Raw(points, count * sizeof(POINT));
    m_Out.End(at);
}

void EmfRecorder::WriteBox(uint32_t type, const RECT& box) {
    TakeRecordBounds(); // these records carry no bounds of their own
    const size_t at = m_Out.Begin(type);
    m_Out.Rect(box);
    m_Out.End(at);
}

BOOL EmfRecorder::Polyline(GdiDc& dc, const POINT* points, size_t count) {
    BoundPoints(dc, points, count, PenMargin(dc));
    WritePoints(EMR_POLYLINE, points, count);
    return TRUE;
}

BOOL EmfRecorder::LineTo(GdiDc& dc, const POINT& from, const POINT& to) {
    const double margin = PenMargin(dc);
    Bound(dc, from.x, from.y, margin);
    Bound(dc, to.x, to.y, margin);
    TakeRecordBounds();
    const size_t at = m_Out.Begin(EMR_LINETO);
    m_Out.Point(to);
    m_Out.End(at);
    return TRUE;
}

BOOL EmfRecorder::PolyBezier(GdiDc& dc, const POINT* points, size_t count) {
    // The control points hold the curve.
    BoundPoints(dc, points, count, PenMargin(dc));
    WritePoints(EMR_POLYBEZIER, points, count);
    return TRUE;
}

BOOL EmfRecorder::PolyPolyline(GdiDc& dc, const POINT* points, const DWORD* counts,
                               size_t figures) {
    uint64_t total = 0;
    for (size_t i = 0; i < figures; ++i) {
        total += counts[i];
    }
    BoundPoints(dc, points, total, PenMargin(dc));
    const size_t at = m_Out.Begin(EMR_POLYPOLYLINE);
    m_Out.Rect(TakeRecordBounds());
    m_Out.Dword(static_cast<DWORD>(figures));
    m_Out.Dword(static_cast<DWORD>(total));
    m_Out.Raw(counts, figures * sizeof(DWORD));
    m_Out.Raw(points, total * sizeof(POINT));
    m_Out.End(at);
    return TRUE;
}

BOOL EmfRecorder::PolyPolygon(GdiDc& dc, const POINT* points, const INT* counts, size_t figures) {
    uint64_t total = 0;
    for (size_t i = 0; i < figures; ++i) {
        total += static_cast<uint64_t>(counts[i]);
    }
    BoundPoints(dc, points, total, PenMargin(dc));
    if (figures == 1) {
        WritePoints(EMR_POLYGON, points, total);
        return TRUE;
    }
    const size_t at = m_Out.Begin(EMR_POLYPOLYGON);
    m_Out.Rect(TakeRecordBounds());
    m_Out.Dword(static_cast<DWORD>(figures));
    m_Out.Dword(static_cast<DWORD>(total));
    m_Out.Raw(counts, figures * sizeof(INT));
    m_Out.Raw(points, total * sizeof(POINT));
    m_Out.End(at);
    return TRUE;
}

BOOL EmfRecorder::Rectangle(GdiDc& dc, const RECT& box) {
    BoundBox(dc, box, true, PenMargin(dc));
    WriteBox(EMR_RECTANGLE, box);
    return TRUE;
}

BOOL EmfRecorder::Ellipse(GdiDc& dc, const RECT& box) {
    BoundBox(dc, box, true, PenMargin(dc));
    WriteBox(EMR_ELLIPSE, box);
    return TRUE;
}

BOOL EmfRecorder::RoundRect(GdiDc& dc, const RECT& box, int width, int height) {
    BoundBox(dc, box, true, PenMargin(dc));
    TakeRecordBounds();
    const size_t at = m_Out.Begin(EMR_ROUNDRECT);
    m_Out.Rect(box);
    m_Out.Long(width);
    m_Out.Long(height);
    m_Out.End(at);
    return TRUE;
}

BOOL EmfRecorder::FillRect(GdiDc& dc, const RECT& box, const GdiBrush& brush) {
    if (box.right <= box.left || box.bottom <= box.top) {
        return TRUE;
    }
    BoundBox(dc, box, true, 0.0);
    // A copy of the brush for one pattern copy, then the context's own brush again.
    const bool hatched = brush.m_Style == BS_HATCHED;
    const uint32_t index = NewIndex();
    size_t at = m_Out.Begin(EMR_CREATEBRUSHINDIRECT);
    m_Out.Dword(index);
    m_Out.Dword(hatched ? BS_HATCHED : BS_SOLID);
    m_Out.Dword(brush.m_DcBrush ? dc.State().dcBrushColor : brush.m_Color);
    m_Out.Dword(hatched ? static_cast<DWORD>(brush.m_Hatch) : 0);
    m_Out.End(at);
    WriteSelect(index);
    const BlitRect dst{box.left, box.top, box.right - box.left, box.bottom - box.top};
    WriteBlt(EMR_BITBLT, dst, BlitRect{0, 0, 0, 0}, PATCOPY, {}, {});
    WriteSelect(m_Current[kBrush]);
    Retain(index);
    Release(index);
    return TRUE;
}

COLORREF EmfRecorder::SetPixel(GdiDc& dc, int x, int y, COLORREF color) {
    Bound(dc, x, y, 0.0);
    TakeRecordBounds();
    const size_t at = m_Out.Begin(EMR_SETPIXELV);
    m_Out.Point(POINT{x, y});
    m_Out.Dword(color & 0xFFFFFF);
    m_Out.End(at);
    return color & 0xFFFFFF;
}

COLORREF EmfRecorder::GetPixel(GdiDc&, int, int) {
    return CLR_INVALID; // a metafile has no pixels to read
}

// ---- Transfers ----

bool EmfRecorder::SourceDib(GdiDc& dc, const BlitSource& src, const BlitRect& from,
                            std::vector<uint8_t>& info, std::vector<uint8_t>& bits) const {
    if (from.width <= 0 || from.height <= 0 ||
        int64_t{from.width} * from.height > kMaxEmbeddedPixels) {
        return false;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = from.width;
    h.biHeight = from.height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    const size_t stride = static_cast<size_t>(from.width) * 4;
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(from.height));
    info.resize(sizeof(h));
    std::memcpy(info.data(), &h, sizeof(h));
    bits.assign(h.biSizeImage, 0);
    const PixelSurface* s = src.surface;
    if (s == nullptr || !s->Valid()) {
        return true; // a source without pixels reads as black
    }
    const DcState& state = dc.State();
    for (int j = 0; j < from.height; ++j) {
        const int64_t sy = int64_t{from.y} + j;
        if (sy < 0 || sy >= s->height) {
            continue;
        }
        uint8_t* row = bits.data() + static_cast<size_t>(from.height - 1 - j) * stride;
        for (int i = 0; i < from.width; ++i) {
            const int64_t sx = int64_t{from.x} + i;
            if (sx < 0 || sx >= s->width) {
                continue;
            }
            const uint32_t v = ReadPixel(*s, static_cast<int>(sx), static_cast<int>(sy));
            const COLORREF c =
                src.monochrome ? ((v & 1u) ? state.bkColor : state.textColor) : PixelToColor(*s, v);
            uint8_t* p = row + static_cast<size_t>(i) * 4;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = s->bitCount == 32 && !src.monochrome ? static_cast<uint8_t>(v >> 24) : 0;
        }
    }
    return true;
}

void EmfRecorder::WriteBlt(uint32_t type, const BlitRect& dst, const BlitRect& from,
                           DWORD ropOrBlend, const std::vector<uint8_t>& info,
                           const std::vector<uint8_t>& bits) {
    const uint32_t fixed = type == EMR_BITBLT ? 100u : 108u;
    const size_t at = m_Out.Begin(type);
    m_Out.Rect(TakeRecordBounds());
    m_Out.Long(dst.x);
    m_Out.Long(dst.y);
    m_Out.Long(dst.width);
    m_Out.Long(dst.height);
    m_Out.Dword(ropOrBlend);
    m_Out.Long(from.x);
    m_Out.Long(from.y);
    m_Out.Xform(XFORM{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    m_Out.Dword(0); // crBkColorSrc
    m_Out.Dword(DIB_RGB_COLORS);
    const bool embedded = !info.empty();
    m_Out.Dword(embedded ? fixed : 0);
    m_Out.Dword(static_cast<DWORD>(info.size()));
    m_Out.Dword(embedded ? fixed + static_cast<uint32_t>(info.size()) : 0);
    m_Out.Dword(static_cast<DWORD>(bits.size()));
    if (type != EMR_BITBLT) {
        m_Out.Long(from.width);
        m_Out.Long(from.height);
    }
    m_Out.Raw(info.data(), info.size());
    m_Out.Raw(bits.data(), bits.size());
    m_Out.End(at);
}

BOOL EmfRecorder::StretchBlt(GdiDc& dc, const BlitRect& dst, const BlitSource* src,
                             const BlitRect& from, DWORD rop) {
    BoundBox(dc, RECT{dst.x, dst.y, dst.x + dst.width, dst.y + dst.height}, true, 0.0);
    if (src == nullptr || !Rop3UsesSource(Rop3Code(rop))) {
        WriteBlt(EMR_BITBLT, dst, BlitRect{0, 0, 0, 0}, rop, {}, {});
        return TRUE;
    }
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    if (!SourceDib(dc, *src, from, info, bits)) {
        return FALSE;
    }
    WriteBlt(EMR_STRETCHBLT, dst, BlitRect{0, 0, from.width, from.height}, rop, info, bits);
    return TRUE;
}

BOOL EmfRecorder::AlphaBlend(GdiDc& dc, const BlitRect& dst, const BlitSource& src,
                             const BlitRect& from, const BLENDFUNCTION& blend) {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    if (!SourceDib(dc, src, from, info, bits)) {
        return FALSE;
    }
    BoundBox(dc, RECT{dst.x, dst.y, dst.x + dst.width, dst.y + dst.height}, true, 0.0);
    DWORD packed = 0;
    std::memcpy(&packed, &blend, sizeof(packed));
    WriteBlt(EMR_ALPHABLEND, dst, BlitRect{0, 0, from.width, from.height}, packed, info, bits);
    return TRUE;
}

// ---- Text ----

BOOL EmfRecorder::ExtTextOut(GdiDc& dc, int x, int y, UINT options, const RECT* rect,
                             const WCHAR* text, UINT count, const INT* dx, const RECT& box) {
    if (count > 0 && text == nullptr) {
        return FALSE;
    }
    BoundBox(dc, box, true, 0.0);
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
        BoundBox(dc, *rect, true, 0.0);
    }
    constexpr uint32_t kFixed = 76;
    const uint32_t textBytes = (count * 2 + 3) & ~3u;
    const size_t at = m_Out.Begin(EMR_EXTTEXTOUTW);
    m_Out.Rect(TakeRecordBounds());
    m_Out.Dword(static_cast<DWORD>(dc.State().graphicsMode));
    m_Out.Float(1.0f);
    m_Out.Float(1.0f);
    m_Out.Point(POINT{x, y});
    m_Out.Dword(count);
    m_Out.Dword(kFixed);
    m_Out.Dword(options);
    m_Out.Rect(rect != nullptr ? *rect : RECT{0, 0, -1, -1});
    m_Out.Dword(dx != nullptr ? kFixed + textBytes : 0);
    m_Out.Raw(text, count * 2u);
    while ((m_Out.Size() - at) % 4 != 0) {
        const uint8_t zero = 0;
        m_Out.Raw(&zero, 1);
    }
    if (dx != nullptr) {
        m_Out.Raw(dx, count * sizeof(INT));
    }
    m_Out.End(at);
    return TRUE;
}

bool EmfRecorder::RecordText(GdiDc& dc, int x, int y, const WCHAR* text, size_t count,
                             const TextExtras& extras) {
    const FontInstance* font = ContextFont(dc);
    if (count > 0x3FFFFFFF) {
        return true; // nothing this long is written; the text is left out
    }
    std::vector<INT> dx;
    RECT box{x, y, x + 1, y + 1};
    if (font != nullptr) {
        dx.reserve(count);
        int64_t sum = 0;
        for (size_t i = 0; i < count; ++i) {
            dx.push_back(extras.dx != nullptr ? extras.dx[i] : font->Advance(font->Shape(text[i])));
            sum += dx.back();
        }
        const int width = static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        const int ascent = font->metrics.tmAscent;
        const int height = font->metrics.tmHeight;
        const UINT align = dc.State().textAlign;
        int left = x;
        if ((align & TA_CENTER) == TA_CENTER) {
            left = x - width / 2;
        } else if ((align & TA_RIGHT) != 0) {
            left = x - width;
        }
        int top = y;
        if ((align & TA_BASELINE) == TA_BASELINE) {
            top = y - ascent;
        } else if ((align & TA_BOTTOM) != 0) {
            top = y - height;
        }
        box = RECT{left, top, left + width, top + height};
        if (font->escapement != 0.0) {
            // A turned line stays within its length around the reference point.
            const int reach = width + height;
            box = RECT{x - reach, y - reach, x + reach, y + reach};
        }
    }
    ExtTextOut(dc, x, y, extras.options, extras.rect, text, static_cast<UINT>(count),
               dx.empty() ? extras.dx : dx.data(), box);
    return true;
}

// ---- State ----

void EmfRecorder::WriteClip(GdiDc& dc) {
    // Back to no clipping, then the clip: its region in device units, or its box in the logical
    // units of an untransformed page.
    const DcState& s = dc.State();
    if (s.region) {
        std::vector<RECT> rects;
        for (const ClipRegion::Band& band : s.region->Bands()) {
            for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
                rects.push_back(RECT{band.xs[i], band.y0, band.xs[i + 1], band.y1});
            }
        }
        constexpr uint32_t kHeader = 32;
        const size_t at = m_Out.Begin(EMR_EXTSELECTCLIPRGN);
        m_Out.Dword(static_cast<DWORD>(kHeader + rects.size() * 16));
        m_Out.Dword(RGN_COPY);
        m_Out.Dword(kHeader);
        m_Out.Dword(1); // rectangles
        m_Out.Dword(static_cast<DWORD>(rects.size()));
        m_Out.Dword(static_cast<DWORD>(rects.size() * 16));
        m_Out.Rect(s.region->Bounds());
        for (const RECT& r : rects) {
            m_Out.Rect(r);
        }
        m_Out.End(at);
        return;
    }
    size_t at = m_Out.Begin(EMR_EXTSELECTCLIPRGN);
    m_Out.Dword(0);
    m_Out.Dword(RGN_COPY);
    m_Out.End(at);
    if (!s.clipped) {
        return;
    }
    const LONG dx = s.windowOrg.x - s.viewportOrg.x;
    const LONG dy = s.windowOrg.y - s.viewportOrg.y;
    at = m_Out.Begin(EMR_INTERSECTCLIPRECT);
    m_Out.Rect(RECT{s.clip.left + dx, s.clip.top + dy, s.clip.right + dx, s.clip.bottom + dy});
    m_Out.End(at);
}

void EmfRecorder::StateChanged(GdiDc& dc, DcChange what) {
    const DcState& s = dc.State();
    auto one = [this](uint32_t type, uint32_t value) {
        const size_t at = m_Out.Begin(type);
        m_Out.Dword(value);
        m_Out.End(at);
    };
    auto point = [this](uint32_t type, const POINT& p) {
        const size_t at = m_Out.Begin(type);
        m_Out.Point(p);
        m_Out.End(at);
    };
    switch (what) {
    case DcChange::Rop2:
        one(EMR_SETROP2, static_cast<uint32_t>(s.rop2));
        break;
    case DcChange::BkMode:
        one(EMR_SETBKMODE, static_cast<uint32_t>(s.bkMode));
        break;
    case DcChange::BkColor:
        one(EMR_SETBKCOLOR, s.bkColor);
        break;
    case DcChange::TextColor:
        one(EMR_SETTEXTCOLOR, s.textColor);
        break;
    case DcChange::StretchMode:
        one(EMR_SETSTRETCHBLTMODE, static_cast<uint32_t>(s.stretchMode));
        break;
    case DcChange::MapMode:
        one(EMR_SETMAPMODE, static_cast<uint32_t>(s.mapMode));
        break;
    case DcChange::PolyFillMode:
        one(EMR_SETPOLYFILLMODE, static_cast<uint32_t>(s.polyFillMode));
        break;
    case DcChange::TextAlign:
        one(EMR_SETTEXTALIGN, s.textAlign);
        break;
    case DcChange::Clip:
        WriteClip(dc);
        break;
    case DcChange::GraphicsMode:
        break; // no record: the transform records carry what it changes
    case DcChange::WorldTransform: {
        const size_t at = m_Out.Begin(EMR_SETWORLDTRANSFORM);
        m_Out.Xform(s.world);
        m_Out.End(at);
        break;
    }
    case DcChange::ViewportOrigin:
        point(EMR_SETVIEWPORTORGEX, s.viewportOrg);
        break;
    case DcChange::WindowOrigin:
        point(EMR_SETWINDOWORGEX, s.windowOrg);
        break;
    case DcChange::CurrentPosition:
        point(EMR_MOVETOEX, s.position);
        break;
    case DcChange::Saved: {
        const size_t at = m_Out.Begin(EMR_SAVEDC);
        m_Out.End(at);
        for (uint32_t index : m_Current) {
            Retain(index);
        }
        m_Saved.push_back(m_Current);
        break;
    }
    case DcChange::Restored: {
        const size_t depth = dc.Saved().size();
        if (depth >= m_Saved.size()) {
            break;
        }
        const int relative = static_cast<int>(depth) - static_cast<int>(m_Saved.size());
        one(EMR_RESTOREDC, static_cast<uint32_t>(relative));
        const Slots previous = m_Current;
        m_Current = m_Saved[depth];
        // The restored level's references become the selection's; deeper levels let go.
        for (size_t level = depth + 1; level < m_Saved.size(); ++level) {
            for (uint32_t index : m_Saved[level]) {
                Release(index);
            }
        }
        m_Saved.resize(depth);
        for (uint32_t index : previous) {
            Release(index);
        }
        break;
    }
    }
}

// ---- Objects ----

uint32_t EmfRecorder::NewIndex() {
    if (!m_FreeIndexes.empty()) {
        const uint32_t index = m_FreeIndexes.back();
        m_FreeIndexes.pop_back();
        return index;
    }
    m_References.push_back(0);
    return static_cast<uint32_t>(m_References.size() - 1);
}

void EmfRecorder::Retain(uint32_t index) {
    if (index != 0 && index < m_References.size()) {
        ++m_References[index];
    }
}

void EmfRecorder::Release(uint32_t index) {
    if (index == 0 || index >= m_References.size() || m_References[index] <= 0) {
        return;
    }
    if (--m_References[index] == 0) {
        WriteDelete(index);
        m_FreeIndexes.push_back(index);
    }
}

void EmfRecorder::WriteSelect(uint32_t index) {
    const size_t at = m_Out.Begin(EMR_SELECTOBJECT);
    m_Out.Dword(index);
    m_Out.End(at);
}

void EmfRecorder::WriteDelete(uint32_t index) {
    const size_t at = m_Out.Begin(EMR_DELETEOBJECT);
    m_Out.Dword(index);
    m_Out.End(at);
}

void EmfRecorder::WriteObject(uint32_t index, const GdiObject& object) {
    switch (object.Kind()) {
    case GdiKind::Pen: {
        const auto& pen = static_cast<const GdiPen&>(object);
        if (pen.m_Extended) {
            const size_t at = m_Out.Begin(EMR_EXTCREATEPEN);
            m_Out.Dword(index);
            for (int i = 0; i < 4; ++i) {
                m_Out.Dword(0); // no pattern bitmap
            }
            m_Out.Dword(pen.m_Style);
            m_Out.Dword(pen.m_Width);
            m_Out.Dword(pen.m_BrushStyle);
            m_Out.Dword(pen.m_Color);
            m_Out.Dword(static_cast<DWORD>(pen.m_Hatch));
            m_Out.Dword(0);
            m_Out.End(at);
            return;
        }
        const size_t at = m_Out.Begin(EMR_CREATEPEN);
        m_Out.Dword(index);
        m_Out.Dword(pen.m_Style);
        m_Out.Point(POINT{static_cast<LONG>(pen.m_Width), 0});
        m_Out.Dword(pen.m_Color);
        m_Out.End(at);
        return;
    }
    case GdiKind::Brush: {
        const auto& brush = static_cast<const GdiBrush&>(object);
        const size_t at = m_Out.Begin(EMR_CREATEBRUSHINDIRECT);
        m_Out.Dword(index);
        m_Out.Dword(brush.m_Style);
        m_Out.Dword(brush.m_Color);
        m_Out.Dword(static_cast<DWORD>(brush.m_Hatch));
        m_Out.End(at);
        return;
    }
    case GdiKind::Font: {
        const auto& font = static_cast<const GdiFont&>(object);
        const size_t at = m_Out.Begin(EMR_EXTCREATEFONTINDIRECTW);
        m_Out.Dword(index);
        m_Out.Raw(&font.m_LogFont, sizeof(LOGFONTW));
        m_Out.End(at);
        return;
    }
    default:
        return;
    }
}

void EmfRecorder::ObjectSelected(GdiDc&, uint32_t handle) {
    const GdiObject* object = GdiHandleTable::Get().Find(handle);
    if (object == nullptr) {
        return;
    }
    Slot slot = kSlots;
    switch (object->Kind()) {
    case GdiKind::Pen:
        slot = kPen;
        break;
    case GdiKind::Brush:
        slot = kBrush;
        break;
    case GdiKind::Font:
        slot = kFont;
        break;
    default:
        return;
    }
    const uint32_t previous = m_Current[slot];
    const int stock = StockIndexOf(handle);
    if (stock >= 0) {
        m_Current[slot] = ENHMETA_STOCK_OBJECT | static_cast<uint32_t>(stock);
        WriteSelect(m_Current[slot]);
    } else {
        const uint32_t index = NewIndex();
        WriteObject(index, *object);
        WriteSelect(index);
        Retain(index);
        m_Current[slot] = index;
    }
    Release(previous);
}

// ---- The file ----

std::vector<uint8_t> EmfRecorder::Finish() {
    const size_t eof = m_Out.Begin(EMR_EOF);
    m_Out.Dword(0);
    m_Out.Dword(16);
    m_Out.Dword(20);
    m_Out.End(eof);

    const uint32_t descriptionBytes = static_cast<uint32_t>(m_Description.size() * 2 + 3) & ~3u;
    const uint64_t total = uint64_t{kHeaderSize} + descriptionBytes + m_Out.Size();
    if (total > kEmfMaxBytes) {
        return {};
    }
    RECT bounds{0, 0, -1, -1};
    if (m_HaveBounds) {
        bounds = RECT{CutToLong(m_Bounds[0]), CutToLong(m_Bounds[1]), CutToLong(m_Bounds[2]),
                      CutToLong(m_Bounds[3])};
    }
    RECT frame = m_Frame;
    if (!m_HaveFrame) {
        // The frame is the bounds in 0.01 mm of the reference device.
        const double fx = m_Millimeters.cx * 100.0 / std::max<LONG>(m_Device.cx, 1);
        const double fy = m_Millimeters.cy * 100.0 / std::max<LONG>(m_Device.cy, 1);
        frame = m_HaveBounds ? RECT{static_cast<LONG>(std::lround(bounds.left * fx)),
                                    static_cast<LONG>(std::lround(bounds.top * fy)),
                                    static_cast<LONG>(std::lround(bounds.right * fx)),
                                    static_cast<LONG>(std::lround(bounds.bottom * fy))}
                             : RECT{0, 0, -1, -1};
    }
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = kHeaderSize + descriptionBytes;
    h.rclBounds = bounds;
    h.rclFrame = frame;
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = static_cast<DWORD>(total);
    h.nRecords = m_Out.Records() + 1;
    h.nHandles = static_cast<WORD>(std::min<size_t>(m_References.size(), 0xFFFF));
    h.nDescription = static_cast<DWORD>(m_Description.size());
    h.offDescription = m_Description.empty() ? 0 : kHeaderSize;
    h.szlDevice = m_Device;
    h.szlMillimeters = m_Millimeters;
    h.szlMicrometers = SIZE{m_Millimeters.cx * 1000, m_Millimeters.cy * 1000};

    std::vector<uint8_t> file(static_cast<size_t>(total), 0);
    std::memcpy(file.data(), &h, sizeof(h));
    std::memcpy(file.data() + kHeaderSize, m_Description.data(), m_Description.size() * 2);
    std::memcpy(file.data() + h.nSize, m_Out.Bytes().data(), m_Out.Size());
    return file;
}
