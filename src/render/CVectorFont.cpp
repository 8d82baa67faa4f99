/*
 * Fetches each character's outline records through GDI, decodes them into closed rings of points
 * at a working height of 1000, then scales and places the points for the owner element to fill.
 * BuildOutlines stores the context, line index, scale and flattening tolerance in members, and the
 * walking, emitting and gathering steps read them from there. One point array serves glyph after
 * glyph, so a new walk replaces the previous result. Glyphs bound for a device are batched, and
 * the batch has to be flushed at the end of the line. Measuring shares the font setup and the
 * fetch but builds no points.
 */
#include "render/CVectorFont.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "platform/gdi/Gdi.h"
#include "render/DrawOutput.h"
#include "render/PolyPolygonFill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr LONG kGlyphHeight = 1000;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr LONG kVerticalEscapement = 2700;
// Curves flattened closer than this (in device pixels) look no different once filled.
constexpr double kFlatPixels = 0.25;
// Glyphs gathered into one poly-polygon at most: each new one is checked against all of them.
constexpr size_t kMaxGathered = 64;

// FIXED keeps its fraction in the low word and its whole part in the high word, so its four bytes
// read as one 16.16 integer: 1.5 becomes 98304.
int32_t FixedBits(const FIXED& f) {
    int32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

FIXED ToFixed(int32_t v) {
    FIXED f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// Cuts toward zero and clamps before the cast, because converting a double outside the int32 range
// is undefined.
FIXED FixedFromDouble(double v) {
    return ToFixed(
        static_cast<int32_t>(std::clamp(std::trunc(v * 65536.0), -2147483648.0, 2147483647.0)));
}

double ToDouble(const FIXED& f) {
    return FixedBits(f) / 65536.0;
}

// Halfway between two 16.16 values, the sum taken wide and shifted (rounding down).
FIXED Half(const FIXED& u, const FIXED& v) {
    // The shift rounds down where MidPoint cuts toward zero: for the bits -1 and 0 this gives -1
    // and MidPoint gives 0. Swapping one for the other would move points by a bit.
    return ToFixed(static_cast<int32_t>((int64_t{FixedBits(u)} + FixedBits(v)) >> 1));
}

// Copies the point out, so the byte buffer needs no particular alignment at this offset.
POINTFX ReadPoint(const uint8_t* at) {
    POINTFX p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

bool IsVerticalCharset(BYTE set) {
    return set == SHIFTJIS_CHARSET || set == HANGUL_CHARSET || set == GB2312_CHARSET ||
           set == CHINESEBIG5_CHARSET;
}

// Keeps the font of one call selected into a context and puts things back on every path.
class SelectedFont {
public:
    // The initialisers run in the order the members are declared, so the old font is known before
    // the map mode changes. MM_TEXT makes one logical unit one pixel, which keeps the metrics in
    // the same units as the working height.
    SelectedFont(HDC dc, HFONT font)
        : m_Dc(dc), m_Font(font), m_Old(font != nullptr ? SelectObject(dc, font) : nullptr),
          m_MapMode(SetMapMode(dc, MM_TEXT)) {}
    ~SelectedFont() {
        if (m_MapMode != 0) {
            SetMapMode(m_Dc, m_MapMode);
        }
        // The previous font goes back first, since a font should not be deleted while it is still
        // selected into a context.
        if (m_Old != nullptr) {
            SelectObject(m_Dc, m_Old);
        }
        if (m_Font != nullptr) {
            DeleteObject(m_Font);
        }
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    bool Ready() const { return m_Old != nullptr; }

private:
    HDC m_Dc;
    HFONT m_Font;
    HGDIOBJ m_Old;
    int m_MapMode;
};

// The glyph's native outline: its size, then the bytes when a second call gives the same size.
enum class GlyphFetch { Empty, Fetched, Changed };
// Empty covers both a glyph without an outline, such as a space, and a failed call. Callers still
// use gm after it, because a space has an advance width. On Changed the buffer must not be read as
// a glyph.
GlyphFetch FetchGlyph(HDC hdc, char16_t c, const MAT2& m, GLYPHMETRICS& gm,
                      std::vector<uint8_t>& buffer) {
    gm = GLYPHMETRICS{};
    const DWORD size = GetGlyphOutlineW(hdc, c, GGO_NATIVE, &gm, 0, nullptr, &m);
    if (size == 0 || size == GDI_ERROR) {
        return GlyphFetch::Empty;
    }
    buffer.resize(size); // the second call writes every byte it returns
    GLYPHMETRICS again{};
    const DWORD got = GetGlyphOutlineW(hdc, c, GGO_NATIVE, &again, size, buffer.data(), &m);
    return got == size ? GlyphFetch::Fetched : GlyphFetch::Changed;
}

} // namespace

CVectorFont::CVectorFont(CRedElement* owner) : m_pOwner(owner) {
    // An allocation failure leaves the pointer null instead of throwing; BuildOutlines and
    // WalkGlyphPolygons test it and return early, while MeasureText works without the array.
    m_pPoints.reset(new (std::nothrow) GlyphPoint[kMaxPoints]);
}

CVectorFont::~CVectorFont() = default;

void CVectorFont::MakeIdentityMatrix(MAT2* m) {
    *m = MAT2{};
    m->eM11 = ToFixed(65536);
    m->eM22 = ToFixed(65536);
}

// The entries are cut to 16.16: for 30 degrees eM12 is 32768, eM21 is -32768, and both diagonal
// entries are 56755 (0.8660 × 65536, fraction dropped).
void CVectorFont::MakeRotationMatrix(MAT2* m, double degrees) {
    const double a = degrees * 3.1415927 / 180.0;
    m->eM11 = FixedFromDouble(std::cos(a));
    m->eM12 = FixedFromDouble(std::sin(a));
    m->eM21 = FixedFromDouble(-std::sin(a));
    m->eM22 = FixedFromDouble(std::cos(a));
}

// Identity except for eM21, which is 16384 / 65536 = 0.25, a shear by a quarter.
void CVectorFont::MakeObliqueMatrix(MAT2* m) {
    m->eM11 = ToFixed(65536);
    m->eM12 = ToFixed(0);
    m->eM21 = ToFixed(16384);
    m->eM22 = ToFixed(65536);
}

// Sets m_Scale, so it has to run before anything that converts glyph units. A height of -500 and a
// width of 100 give the scale 0.5 and a working width of 200. The sign of the height is dropped:
// the positive working height always asks GDI for a cell height. The returned font belongs to the
// caller, which here hands it to SelectedFont.
HFONT CVectorFont::SetUpFont(const LOGFONTW* font, bool vertical) {
    m_LogFont = *font;
    const double h = std::fabs(static_cast<double>(font->lfHeight));
    m_LogFont.lfHeight = kGlyphHeight;
    m_Scale = h / 1000.0;
    // A height of 0 gives the scale 0; the width then scales to 0 instead of dividing by it.
    m_LogFont.lfWidth = m_Scale == 0.0
                            ? 0
                            : static_cast<LONG>(std::clamp(std::trunc(font->lfWidth / m_Scale),
                                                           -2147483647.0, 2147483647.0));
    // Restricts the font mapper to TrueType fonts, as a bitmap font has no native outline to
    // fetch.
    m_LogFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    if (vertical) {
        // Escapement counts in tenths of a degree, so this is 270 degrees.
        m_LogFont.lfEscapement = kVerticalEscapement;
    }
    return CreateFontIndirectW(&m_LogFont);
}

// Each advance is scaled and cut to a whole number before it is added, so the loss builds up per
// character: ten advances of 555 at the scale 0.012 give 10 × 6 = 60, not 66. Any early failure
// leaves both results at 0, and a glyph whose size changes between the two calls ends the sum
// there.
void CVectorFont::MeasureText(const LOGFONTW* font, const char16_t* text, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (font == nullptr || text == nullptr) {
        return;
    }
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return;
    }
    {
        // The inner block ends this object's life before ReleaseDC, so the old font and map mode
        // are restored while the context is still held.
        SelectedFont selected(screen, SetUpFont(font, false));
        TEXTMETRICW tm{};
        if (selected.Ready() && GetTextMetricsW(screen, &tm)) {
            *height = static_cast<int>((tm.tmAscent + tm.tmDescent) * m_Scale);
            MAT2 m;
            MakeIdentityMatrix(&m);
            std::vector<uint8_t> buffer;
            for (const char16_t* c = text; *c != 0; ++c) {
                GLYPHMETRICS gm{};
                if (FetchGlyph(screen, *c, m, gm, buffer) == GlyphFetch::Changed) {
                    break;
                }
                *width += static_cast<int>(gm.gmCellIncX * m_Scale);
            }
        }
    }
    ReleaseDC(nullptr, screen);
}

void CVectorFont::BuildOutlines(HDC hdc, const LOGFONTW* font, int lineIndex,
                                const char16_t* text) {
    if (font == nullptr || text == nullptr || !m_pPoints) {
        return;
    }
    // A leading @ in the face name is the Windows convention for the vertical variant of an East
    // Asian font.
    const bool vertical = font->lfFaceName[0] == u'@' && IsVerticalCharset(font->lfCharSet);
    m_hDC = hdc;
    m_LineIndex = lineIndex;
    // Must come before DevicePixelsPerUnit below, which uses the scale set by SetUpFont.
    SelectedFont selected(hdc, SetUpFont(font, vertical));
    TEXTMETRICW tm{};
    if (!selected.Ready() || !GetTextMetricsW(hdc, &tm)) {
        return;
    }
    std::u16string line(text);
    if (font->lfCharSet == HEBREW_CHARSET || font->lfCharSet == ARABIC_CHARSET) {
        // The pen only moves forward in x, so right-to-left text is walked from its last character
        // to its first.
        std::reverse(line.begin(), line.end());
    }
    // A piece of a quadratic split into n strays at most |a − 2b + c| / (4n²) from the curve.
    const double perUnit = DevicePixelsPerUnit() * m_Scale;
    // Setting bend / (4n²) to at most kFlatPixels / perUnit gives bend ≤ m_FlatBend × n². With
    // 0.02 pixels per glyph unit the value is 4 × 0.25 / 0.02 = 50. A zero or non-finite mapping
    // gives 0, which selects the full subdivision and turns gathering off.
    m_FlatBend = perUnit > 0.0 && std::isfinite(perUnit) ? 4.0 * kFlatPixels / perUnit : 0.0;
    m_Gathering = m_FlatBend > 0.0;
    MAT2 m;
    MakeIdentityMatrix(&m);
    std::vector<uint8_t> buffer;
    int penX = 0;
    int penY = 0;
    for (char16_t c : line) {
        if (c == kCarriageReturn) {
            penX = 0;
            continue;
        }
        if (c == kLineFeed) {
            // Glyph y points up and ScaleInto flips it, so a lower line needs a smaller penY.
            penY -= std::abs(tm.tmHeight);
            penX = 0;
            continue;
        }
        GLYPHMETRICS gm{};
        const GlyphFetch fetched = FetchGlyph(hdc, c, m, gm, buffer);
        if (fetched == GlyphFetch::Changed) {
            break;
        }
        if (fetched == GlyphFetch::Fetched) {
            WalkGlyphPolygons(hdc, buffer.data(), static_cast<DWORD>(buffer.size()), penX, penY,
                              vertical ? 1 : 0);
        }
        // Vertical faces advance along x too, by the size of the cell's y increment whatever its
        // sign. Glyphs without an outline also pass here, so spaces leave their gap.
        penX += vertical ? std::abs(gm.gmCellIncY) : gm.gmCellIncX;
    }
    // Draws what is still batched, also after an early break. Without it the last batch would stay
    // in the members and never reach the owner. It runs before the context gets its old font and
    // map mode back.
    FlushGathered();
    m_Gathering = false;
}

// Refuses a point once the array is full, and callers pass the false upward so that the whole
// polygon is dropped.
bool CVectorFont::Append(double x, double y) {
    if (m_PointCount >= kMaxPoints) {
        return false;
    }
    m_pPoints[m_PointCount++] = GlyphPoint{x, y};
    return true;
}

// Decodes polygon headers and their curve records into m_pPoints, moves the points to the pen,
// then emits them. A malformed size anywhere discards the whole glyph, including polygons already
// read, whereas running out of room keeps the polygons finished so far. The glyph's font must be
// selected in hdc, because the baseline comes from its metrics.
int CVectorFont::WalkGlyphPolygons(HDC hdc, const void* data, DWORD size, int penX, int penY,
                                   BYTE vertical) {
    m_PointCount = 0;
    m_PolygonCount = 0;
    if (!m_pPoints || data == nullptr) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    constexpr size_t kHeader = sizeof(TTPOLYGONHEADER);
    constexpr size_t kCurveHead = 4;
    // Every record must lie inside its polygon, every polygon inside the buffer.
    bool full = false;
    for (size_t at = 0; at < size && !full;) {
        TTPOLYGONHEADER h;
        if (size - at < kHeader) {
            return m_PolygonCount = m_PointCount = 0;
        }
        std::memcpy(&h, bytes + at, kHeader);
        // The lower bound also guarantees progress: a cb of 0 would leave the offset where it is
        // and loop forever.
        if (h.cb < kHeader || h.cb > size - at) {
            return m_PolygonCount = m_PointCount = 0;
        }
        const size_t end = at + h.cb;
        if (h.dwType != TT_POLYGON_TYPE) {
            at = end;
            continue;
        }
        // Index of this polygon's first point: used to close the ring, to count its points and to
        // roll it back.
        const int s = m_PointCount;
        POINTFX before = h.pfxStart;
        bool ok = true;
        for (size_t c = at + kHeader; c < end && ok;) {
            WORD type = 0, cpfx = 0;
            if (end - c < kCurveHead) {
                return m_PolygonCount = m_PointCount = 0;
            }
            std::memcpy(&type, bytes + c, 2);
            std::memcpy(&cpfx, bytes + c + 2, 2);
            // Two 2-byte fields, then 8 bytes a point: a line record with 3 points takes 4 + 24 =
            // 28 bytes. A spline record needs at least a control point and an end point, or the
            // reads below would run past it.
            const size_t recordSize = kCurveHead + sizeof(POINTFX) * size_t{cpfx};
            if (recordSize > end - c || (type == TT_PRIM_QSPLINE && cpfx < 2)) {
                return m_PolygonCount = m_PointCount = 0;
            }
            const uint8_t* apfx = bytes + c + kCurveHead;
            if (type == TT_PRIM_LINE) {
                for (WORD j = 0; j < cpfx && ok; ++j) {
                    const POINTFX p = ReadPoint(apfx + sizeof(POINTFX) * j);
                    ok = Append(ToDouble(p.x), ToDouble(p.y));
                }
            } else if (type == TT_PRIM_QSPLINE) {
                // A record does not repeat its starting point; that is the last point of the
                // record before it, or the polygon's start for the first one.
                POINTFX a = before;
                for (WORD j = 0; j < cpfx && ok;) {
                    POINTFX spline[3];
                    spline[0] = a;
                    spline[1] = ReadPoint(apfx + sizeof(POINTFX) * j);
                    // All points but the last are control points, and the joint between two
                    // neighbouring controls is implied halfway between them. With 3 points, the
                    // first pass uses P0 as control and ends midway between P0 and P1; the second
                    // uses P1 and ends at P2.
                    if (j + 1 == cpfx - 1) {
                        spline[2] = ReadPoint(apfx + sizeof(POINTFX) * (j + 1));
                        j += 2;
                    } else {
                        ++j;
                        const POINTFX u = ReadPoint(apfx + sizeof(POINTFX) * (j - 1));
                        const POINTFX v = ReadPoint(apfx + sizeof(POINTFX) * j);
                        spline[2].x = ToFixed(MidPoint(FixedBits(u.x), FixedBits(v.x)));
                        spline[2].y = ToFixed(MidPoint(FixedBits(u.y), FixedBits(v.y)));
                    }
                    if (m_FlatBend > 0.0 && m_SplineDepth >= 1) {
                        // Only a spline that opens the polygon writes its own start point; later
                        // ones continue from a point already stored.
                        ok = AppendFlatSpline(spline, m_PointCount == s);
                    } else {
                        const int room = kMaxPoints - m_PointCount;
                        const int written =
                            room > 0 ? FlattenQSpline(m_pPoints.get() + m_PointCount, spline) : -1;
                        ok = written >= 0;
                        m_PointCount += std::max(written, 0);
                    }
                    a = spline[2];
                }
            }
            // Done for every record type, so that a spline after a line starts where the line
            // ended.
            if (cpfx > 0) {
                before = ReadPoint(apfx + sizeof(POINTFX) * (cpfx - 1));
            }
            c += recordSize;
        }
        // The ring closes at the start's whole-number point, then at its own first point.
        ok = ok && m_PolygonCount < kMaxPolygons &&
             Append(h.pfxStart.x.value, h.pfxStart.y.value) &&
             Append(m_pPoints[s].x, m_pPoints[s].y);
        if (!ok) {
            m_PointCount = s; // this polygon does not fit: it and what follows are dropped
            full = true;
            break;
        }
        // The count includes the two closing points: a triangle starting at A with one line record
        // B, C is stored as B, C, A, B, which is 4.
        m_Counts[m_PolygonCount++] = m_PointCount - s;
        at = end;
    }
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // Raises the glyph so that, after the flip in ScaleInto, the baseline of a horizontal line
    // lies at 1000 minus the descent. With a descent of 200 that is 800 units below the top of the
    // line.
    const double lift = vertical != 0 ? tm.tmHeight - tm.tmDescent : tm.tmDescent;
    for (int i = 0; i < m_PointCount; ++i) {
        m_pPoints[i].x += penX;
        m_pPoints[i].y += penY + lift;
    }
    if (m_PolygonCount == 0) {
        return 0;
    }
    if (m_PolygonHook == 0) {
        EmitPolygons(m_pPoints.get(), m_Counts.data(), m_PolygonCount);
    } else {
        // The hook gets one ring at a time, in glyph units with pen and lift added but without the
        // caller's scale.
        int first = 0;
        for (int p = 0; p < m_PolygonCount; ++p) {
            PolygonHook(m_pPoints.get() + first, m_Counts[p]);
            first += m_Counts[p];
        }
    }
    return m_PolygonCount;
}

// Returns the number of points written at out, or -1 when they do not fit; the caller adds the
// number to m_PointCount. A depth below 1 writes five points of the control polygon split once:
// (0,0), (4,8), (8,0) gives (2,4), (4,4), (6,4), (7,2), (8,0). Otherwise a depth of d yields
// 2^(d-1) pieces with two points each, so the default of 4 writes 16.
int CVectorFont::FlattenQSpline(GlyphPoint* out, const POINTFX pts[3]) {
    if (m_SplineDepth < 1) {
        if (kMaxPoints - m_PointCount < 5) {
            return -1;
        }
        const GlyphPoint a{ToDouble(pts[0].x), ToDouble(pts[0].y)};
        const GlyphPoint b{ToDouble(pts[1].x), ToDouble(pts[1].y)};
        const GlyphPoint c{ToDouble(pts[2].x), ToDouble(pts[2].y)};
        const GlyphPoint m1{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const GlyphPoint m2{(b.x + c.x) / 2, (b.y + c.y) / 2};
        const GlyphPoint mid{(m1.x + m2.x) / 2, (m1.y + m2.y) / 2};
        const GlyphPoint m3{(m2.x + c.x) / 2, (m2.y + c.y) / 2};
        out[0] = m1;
        out[1] = mid;
        out[2] = m2;
        out[3] = m3;
        out[4] = c;
        return 5;
    }
    int count = 0;
    m_Depth = 0;
    if (!SubdivideQSpline(out, &count, pts[0], pts[1], pts[2])) {
        return -1;
    }
    return count;
}

// Halves the curve until m_Depth equals m_SplineDepth, then writes both ends of the piece, so
// inner joints appear twice. The depth must be at least 1, or the equality is never met;
// FlattenQSpline ensures that. The room check adds *count, since m_PointCount does not yet include
// this spline's points.
int CVectorFont::SubdivideQSpline(GlyphPoint* out, int* count, POINTFX a, POINTFX b, POINTFX c) {
    ++m_Depth;
    int result = 1;
    if (m_Depth != m_SplineDepth) {
        const POINTFX ab{Half(a.x, b.x), Half(a.y, b.y)};
        const POINTFX bc{Half(b.x, c.x), Half(b.y, c.y)};
        const POINTFX m{Half(ab.x, bc.x), Half(ab.y, bc.y)};
        result = SubdivideQSpline(out, count, a, ab, m) && SubdivideQSpline(out, count, m, bc, c);
    } else if (m_PointCount + *count + 2 > kMaxPoints) {
        result = 0; // the glyph's point storage is full
    } else {
        out[(*count)++] = GlyphPoint{ToDouble(a.x), ToDouble(a.y)};
        out[(*count)++] = GlyphPoint{ToDouble(c.x), ToDouble(c.y)};
    }
    // Undone on failure as well, so the second half starts at the same level as the first.
    --m_Depth;
    return result;
}

double CVectorFont::DevicePixelsPerUnit() const {
    if (m_pOwner == nullptr || m_pOwner->Work().ExportMode != 0 || m_PolygonHook != 0) {
        return 0.0;
    }
    ElementPage* page = DrawingPage(*m_pOwner);
    if (page == nullptr) {
        return 1.0; // the caller's units are the device's
    }
    // The page's mapping measured over one cell height at the text's place: the larger of its
    // two stretches (turning the text with the element changes neither).
    const double span = std::max(kGlyphHeight * m_Scale, 1.0);
    Point3D o = m_pOwner->Display().LabelTextPos;
    Point3D u{o.x + span, o.y, o.z};
    Point3D v{o.x, o.y + span, o.z};
    page->FileToDevice(o);
    page->FileToDevice(u);
    page->FileToDevice(v);
    const double ux = (u.x - o.x) / span, uy = (u.y - o.y) / span;
    const double vx = (v.x - o.x) / span, vy = (v.y - o.y) / span;
    // These are the sum of the squares and the product of the two stretches, from which the larger
    // one is solved. Stretches of 3 and 2 give sum 13 and det 6, so the root is √(169 − 144) = 5
    // and the result √((13 + 5) / 2) = 3. The max with 0 absorbs a slightly negative difference
    // from rounding.
    const double sum = ux * ux + uy * uy + vx * vx + vy * vy;
    const double det = ux * vy - uy * vx;
    const double largest =
        std::sqrt((sum + std::sqrt(std::max(sum * sum - 4.0 * det * det, 0.0))) / 2.0);
    return std::isfinite(largest) ? largest : 0.0;
}

bool CVectorFont::AppendFlatSpline(const POINTFX pts[3], bool opensPolygon) {
    const double bendX = ToDouble(pts[0].x) - 2.0 * ToDouble(pts[1].x) + ToDouble(pts[2].x);
    const double bendY = ToDouble(pts[0].y) - 2.0 * ToDouble(pts[1].y) + ToDouble(pts[2].y);
    const double bend = std::sqrt(bendX * bendX + bendY * bendY);
    int levels = 0;
    // Each level doubles the pieces and so quadruples the allowed bend. With m_FlatBend 50 and a
    // bend of 300, the limits are 50, 200 and 800, so it stops at 2 levels, or 4 pieces. The depth
    // test caps the default at 3 levels, the 8 pieces of the full subdivision.
    for (double pieces = 1.0; levels + 1 < m_SplineDepth && bend > m_FlatBend * pieces * pieces;
         pieces *= 2.0) {
        ++levels;
    }
    if (opensPolygon && !Append(ToDouble(pts[0].x), ToDouble(pts[0].y))) {
        return false;
    }
    return AppendPieces(pts[0], pts[1], pts[2], levels);
}

// Writes only the end of each piece, in path order, so 2 levels add 4 points and no joint is
// repeated.
bool CVectorFont::AppendPieces(POINTFX a, POINTFX b, POINTFX c, int levels) {
    if (levels == 0) {
        return Append(ToDouble(c.x), ToDouble(c.y));
    }
    const POINTFX ab{Half(a.x, b.x), Half(a.y, b.y)};
    const POINTFX bc{Half(b.x, c.x), Half(b.y, c.y)};
    const POINTFX m{Half(ab.x, bc.x), Half(ab.y, bc.y)};
    return AppendPieces(a, ab, m, levels - 1) && AppendPieces(m, bc, c, levels - 1);
}

std::vector<Point3D> CVectorFont::ScalePoints(const GlyphPoint* points, int count, double scale,
                                              int lineIndex) {
    // A negative count gives an empty list.
    std::vector<Point3D> out(static_cast<size_t>(std::max(count, 0)));
    ScaleInto(points, count, scale, lineIndex, out.data());
    return out;
}

void CVectorFont::ScaleInto(const GlyphPoint* points, int count, double scale, int lineIndex,
                            Point3D* out) {
    const double lineOffset = static_cast<double>(int64_t{lineIndex} * 1000);
    for (int i = 0; i < count; ++i) {
        out[i] = Point3D{points[i].x * scale, (1000.0 - points[i].y + lineOffset) * scale, 0.0};
    }
}

void CVectorFont::EmitPolygons(const GlyphPoint* points, const int* counts, int polygons) {
    int total = 0;
    for (int p = 0; p < polygons; ++p) {
        total += counts[p];
    }
    // One list for every glyph of the object, grown to the largest.
    try {
        m_Placed.resize(static_cast<size_t>(std::max(total, 0)));
    } catch (const std::bad_alloc&) {
        // Without memory for the placed points this glyph is skipped and the line goes on.
        return;
    }
    ScaleInto(points, total, m_Scale, m_LineIndex, m_Placed.data());
    // When Gather accepts the glyph, its points have been copied and the fill waits for a flush;
    // otherwise the glyph is filled at once.
    if (m_pOwner != nullptr && !(m_Gathering && Gather(counts, polygons, total))) {
        m_pOwner->FillPolyPolygon(m_hDC, m_Placed.data(), counts, polygons);
    }
}

// Needs at least one placed point and a non-null owner; Gather and EmitPolygons check these first.
// All four corners are mapped because a turned page can make any of them the outermost.
CVectorFont::PixelBox CVectorFont::DeviceBox(int count) const {
    double x0 = m_Placed[0].x, y0 = m_Placed[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, m_Placed[size_t(i)].x);
        y0 = std::min(y0, m_Placed[size_t(i)].y);
        x1 = std::max(x1, m_Placed[size_t(i)].x);
        y1 = std::max(y1, m_Placed[size_t(i)].y);
    }
    // The corners placed as the owner places the points; the mapping is taken to be affine, and
    // the margin covers what the cut to whole pixels and the pixel centres add.
    ElementPage* page = DrawingPage(*m_pOwner);
    // Starts inside out, so the first corner sets all four sides.
    PixelBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (Point3D corner :
         {Point3D{x0, y0, 0}, Point3D{x1, y0, 0}, Point3D{x0, y1, 0}, Point3D{x1, y1, 0}}) {
        PlaceGlyphPoint(*m_pOwner, page, corner);
        box = {std::min(box.x0, corner.x), std::min(box.y0, corner.y), std::max(box.x1, corner.x),
               std::max(box.y1, corner.y)};
    }
    return {std::floor(box.x0) - 1.0, std::floor(box.y0) - 1.0, std::ceil(box.x1) + 1.0,
            std::ceil(box.y1) + 1.0};
}

// Returns true when the batch has taken over the glyph. A glyph that meets a gathered box, or
// finds the batch full, first sends the batch out and then opens a new one, which keeps the
// drawing order.
bool CVectorFont::Gather(const int* counts, int polygons, int total) {
    if (total <= 0) {
        return false;
    }
    const PixelBox box = DeviceBox(total);
    // A NaN side would make every comparison in Meets false, and the glyph would wrongly pass as
    // separate from all the others.
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) ||
        !std::isfinite(box.y1)) {
        FlushGathered(); // no box to keep it apart by: drawn alone, in its turn
        return false;
    }
    const bool meets = std::any_of(m_GatheredBoxes.begin(), m_GatheredBoxes.end(),
                                   [&](const PixelBox& b) { return b.Meets(box); });
    if (meets || m_GatheredBoxes.size() >= kMaxGathered) {
        FlushGathered();
    }
    // Sizes to return to if one of the three lists cannot grow; they must stay in step, as the
    // counts index into the points.
    const size_t boxes = m_GatheredBoxes.size(), rings = m_GatheredCounts.size(),
                 points = m_GatheredPoints.size();
    try {
        m_GatheredBoxes.push_back(box);
        m_GatheredCounts.insert(m_GatheredCounts.end(), counts, counts + polygons);
        m_GatheredPoints.insert(m_GatheredPoints.end(), m_Placed.begin(), m_Placed.begin() + total);
    } catch (const std::bad_alloc&) {
        // Without room the glyph is drawn by itself, after those gathered before it.
        m_GatheredBoxes.resize(boxes);
        m_GatheredCounts.resize(rings);
        m_GatheredPoints.resize(points);
        FlushGathered();
        return false;
    }
    return true;
}

// Fills all gathered rings in a single call, then empties the lists whether or not there is an
// owner. Calling it with nothing gathered draws nothing.
void CVectorFont::FlushGathered() {
    if (!m_GatheredCounts.empty() && m_pOwner != nullptr) {
        m_pOwner->FillPolyPolygon(m_hDC, m_GatheredPoints.data(), m_GatheredCounts.data(),
                                  static_cast<int>(m_GatheredCounts.size()));
    }
    m_GatheredPoints.clear();
    m_GatheredCounts.clear();
    m_GatheredBoxes.clear();
}

void CVectorFont::PolygonHook(const GlyphPoint* /*points*/, int /*count*/) {}
