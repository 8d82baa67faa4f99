// GetGlyphOutlineW: a glyph's outline in the rasteriser's native layout, built from the face's
// outline. Quadratic runs are kept as they are; cubic pieces become quadratic ones.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/gdi/TextGlyphOutline.h"

#include "platform/gdi/GdiDc.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/TextFont.h"

namespace {

constexpr double kFixedOne = 65536.0;
// A cubic is cut into quadratic pieces until each strays less than this from it, device units.
constexpr double kCubicTolerance = 1.0 / 16.0;
constexpr int kMaxCubicPieces = 16;

double FixedValue(const FIXED& f) {
    int32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    return v / kFixedOne;
}

int32_t ToFixed(double v) {
    const double scaled = std::nearbyint(v * kFixedOne);
    return static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// Writes the records of one glyph into a byte buffer.
class NativeWriter : public OutlineSink {
public:
    std::vector<uint8_t> bytes;

    void Begin(OutlinePoint start) override {
        m_Polygon = bytes.size();
        m_Start = start;
        m_Record = kNone;
        m_LastLineIsClose = false;
        Put32(0); // cb, set at the end
        Put32(TT_POLYGON_TYPE);
        PutPoint(start);
    }
    void Line(OutlinePoint to) override {
        if (m_Record == kNone || m_RecordType != TT_PRIM_LINE) {
            OpenRecord(TT_PRIM_LINE);
        }
        AddPoint(to);
        m_LastLineIsClose = to.x == m_Start.x && to.y == m_Start.y;
    }
    void QSpline(const OutlinePoint* points, size_t count) override {
        OpenRecord(TT_PRIM_QSPLINE);
        for (size_t i = 0; i < count; ++i) {
            AddPoint(points[i]);
        }
        m_LastLineIsClose = false;
        m_Last = points[count - 1];
    }
    void Cubic(OutlinePoint c1, OutlinePoint c2, OutlinePoint to) override {
        const OutlinePoint p0 = m_Last;
        // How far the best single quadratic strays from the cubic, cut into n pieces: n^-3.
        const double dx = to.x - 3.0 * c2.x + 3.0 * c1.x - p0.x;
        const double dy = to.y - 3.0 * c2.y + 3.0 * c1.y - p0.y;
        const double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
        int n = 1;
        while (n < kMaxCubicPieces && error / (double(n) * n * n) > kCubicTolerance) {
            ++n;
        }
        for (int i = 0; i < n; ++i) {
            const double t0 = double(i) / n;
            const double t1 = double(i + 1) / n;
            const OutlinePoint a = At(p0, c1, c2, to, t0);
            const OutlinePoint b = At(p0, c1, c2, to, t1);
            const OutlinePoint da = Tangent(p0, c1, c2, to, t0, t1 - t0);
            const OutlinePoint db = Tangent(p0, c1, c2, to, t1, t1 - t0);
            // The control where the end tangents of the piece meet, averaged from both ends.
            const OutlinePoint q{((a.x + da.x / 2.0) + (b.x - db.x / 2.0)) / 2.0,
                                 ((a.y + da.y / 2.0) + (b.y - db.y / 2.0)) / 2.0};
            const OutlinePoint pts[2] = {q, i + 1 == n ? to : b};
            QSpline(pts, 2);
        }
    }
    void End() override {
        // The polygon closes by itself: a last straight line back to the start is left out.
        if (m_Record != kNone && m_RecordType == TT_PRIM_LINE && m_LastLineIsClose) {
            DropLastPoint();
        }
        const uint32_t cb = static_cast<uint32_t>(bytes.size() - m_Polygon);
        std::memcpy(bytes.data() + m_Polygon, &cb, sizeof cb);
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    static OutlinePoint At(OutlinePoint p0, OutlinePoint c1, OutlinePoint c2, OutlinePoint p3,
                           double t) {
        const double u = 1.0 - t;
        const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
        return {a * p0.x + b * c1.x + c * c2.x + d * p3.x,
                a * p0.y + b * c1.y + c * c2.y + d * p3.y};
    }
    // The derivative at t scaled to a piece of length h.
    static OutlinePoint Tangent(OutlinePoint p0, OutlinePoint c1, OutlinePoint c2, OutlinePoint p3,
                                double t, double h) {
        const double u = 1.0 - t;
        const double a = 3.0 * u * u, b = 6.0 * u * t, c = 3.0 * t * t;
        return {h * (a * (c1.x - p0.x) + b * (c2.x - c1.x) + c * (p3.x - c2.x)),
                h * (a * (c1.y - p0.y) + b * (c2.y - c1.y) + c * (p3.y - c2.y))};
    }

    void Put32(uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
    }
    void Put16(uint16_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 2);
        std::memcpy(bytes.data() + at, &v, 2);
    }
    void PutPoint(OutlinePoint p) {
        Put32(static_cast<uint32_t>(ToFixed(p.x)));
        Put32(static_cast<uint32_t>(ToFixed(p.y)));
        m_Last = p;
    }
    void OpenRecord(uint16_t type) {
        m_Record = bytes.size();
        m_RecordType = type;
        Put16(type);
        Put16(0);
    }
    void AddPoint(OutlinePoint p) {
        uint16_t count = 0;
        std::memcpy(&count, bytes.data() + m_Record + 2, 2);
        ++count;
        std::memcpy(bytes.data() + m_Record + 2, &count, 2);
        PutPoint(p);
    }
    void DropLastPoint() {
        uint16_t count = 0;
        std::memcpy(&count, bytes.data() + m_Record + 2, 2);
        bytes.resize(bytes.size() - sizeof(POINTFX));
        if (--count == 0) {
            bytes.resize(m_Record);
            m_Record = kNone;
            return;
        }
        std::memcpy(bytes.data() + m_Record + 2, &count, 2);
    }

    size_t m_Polygon = 0;
    size_t m_Record = kNone;
    uint16_t m_RecordType = 0;
    OutlinePoint m_Start;
    OutlinePoint m_Last;
    bool m_LastLineIsClose = false;
};

// The box of the transformed points (controls included).
class BoxSink : public OutlineSink {
public:
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    void Begin(OutlinePoint p) override { Add(p); }
    void Line(OutlinePoint p) override { Add(p); }
    void QSpline(const OutlinePoint* p, size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            Add(p[i]);
        }
    }
    void Cubic(OutlinePoint a, OutlinePoint b, OutlinePoint c) override {
        Add(a);
        Add(b);
        Add(c);
    }
    void End() override {}
    bool Empty() const { return !(x0 <= x1); }

private:
    void Add(OutlinePoint p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

SHORT ToShort(double v) {
    return static_cast<SHORT>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// Font units to device units, y up: scale, slant, the font's turn, then the caller's matrix.
OutlineTransform GlyphSpace(const FontInstance& font, const MAT2& m, double& m11, double& m12,
                            double& m21, double& m22) {
    m11 = FixedValue(m.eM11);
    m12 = FixedValue(m.eM12);
    m21 = FixedValue(m.eM21);
    m22 = FixedValue(m.eM22);
    const double c = std::cos(font.escapement), s = std::sin(font.escapement);
    // Unturned: x' = sx*x + sh*y, y' = sy*y.
    const double sx = font.scale * font.widthScale, sh = font.scale * font.shear, sy = font.scale;
    // Turned counter-clockwise.
    const double a = c * sx, b = c * sh - s * sy, d = s * sx, e = s * sh + c * sy;
    OutlineTransform t;
    t.xx = m11 * a + m21 * d;
    t.xy = m11 * b + m21 * e;
    t.yx = m12 * a + m22 * d;
    t.yy = m12 * b + m22 * e;
    return t;
}

// The outlines built last, by face, glyph and transform: a text asks for each glyph twice (size,
// then bytes), and is measured and drawn again at every repaint.
struct OutlineKey {
    const FontFace* face; // faces live as long as the process
    uint32_t glyph;
    double values[8]; // matrix, escapement, scale, width scale and slant
    bool operator==(const OutlineKey& o) const {
        return face == o.face && glyph == o.glyph &&
               std::equal(std::begin(values), std::end(values), o.values);
    }
};

struct OutlineKeyHash {
    size_t operator()(const OutlineKey& k) const {
        size_t h = std::hash<const void*>()(k.face) ^ k.glyph;
        for (double v : k.values) {
            h = h * 1000003u ^ std::hash<double>()(v);
        }
        return h;
    }
};

struct BuiltOutline {
    GLYPHMETRICS metrics{};
    std::vector<uint8_t> bytes;
};

constexpr size_t kMaxBuiltOutlines = 1024;

BuiltOutline Build(const FontInstance& font, const GlyphShape& shape, const OutlineTransform& t,
                   double m11, double m12, double m21, double m22) {
    BuiltOutline built;
    BoxSink box;
    WalkShape(shape, t, box);
    GLYPHMETRICS& gm = built.metrics;
    if (box.Empty()) {
        gm.gmBlackBoxX = 1;
        gm.gmBlackBoxY = 1;
    } else {
        gm.gmptGlyphOrigin.x = static_cast<LONG>(std::floor(box.x0));
        gm.gmptGlyphOrigin.y = static_cast<LONG>(std::ceil(box.y1));
        gm.gmBlackBoxX = static_cast<UINT>(std::max(1.0, std::ceil(box.x1) - std::floor(box.x0)));
        gm.gmBlackBoxY = static_cast<UINT>(std::max(1.0, std::ceil(box.y1) - std::floor(box.y0)));
    }
    // The advance in whole units, then turned with the glyph.
    const double advance = font.Advance(&shape);
    const double c = std::cos(font.escapement), s = std::sin(font.escapement);
    gm.gmCellIncX = ToShort(m11 * c * advance + m21 * s * advance);
    gm.gmCellIncY = ToShort(m12 * c * advance + m22 * s * advance);
    built.bytes = NativeOutline(shape, t);
    return built;
}

const BuiltOutline& CachedOutline(const FontInstance& font, uint32_t glyph, const GlyphShape& shape,
                                  const OutlineTransform& t, double m11, double m12, double m21,
                                  double m22) {
    static std::unordered_map<OutlineKey, BuiltOutline, OutlineKeyHash> built;
    // The glyph asked for last: a caller takes its size, then its bytes. Entries of the table
    // stay where they are until it is cleared.
    static OutlineKey lastKey{};
    static const BuiltOutline* last = nullptr;
    const OutlineKey key{
        font.face,
        glyph,
        {m11, m12, m21, m22, font.escapement, font.scale, font.widthScale, font.shear}};
    if (last != nullptr && key == lastKey) {
        return *last;
    }
    auto found = built.find(key);
    if (found == built.end()) {
        if (built.size() >= kMaxBuiltOutlines) {
            built.clear();
        }
        found = built.emplace(key, Build(font, shape, t, m11, m12, m21, m22)).first;
    }
    lastKey = key;
    last = &found->second;
    return *last;
}

} // namespace

std::vector<uint8_t> NativeOutline(const GlyphShape& shape, const OutlineTransform& transform) {
    NativeWriter writer;
    WalkShape(shape, transform, writer);
    return std::move(writer.bytes);
}

DWORD GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer,
                       LPVOID pvBuffer, const MAT2* lpmat2) {
    const GdiDc* dc = FindGdiDc(hdc);
    const FontInstance* font = dc != nullptr ? ContextFont(*dc) : nullptr;
    const UINT format = fuFormat & ~static_cast<UINT>(GGO_GLYPH_INDEX | GGO_UNHINTED);
    if (font == nullptr || lpgm == nullptr || lpmat2 == nullptr ||
        (format != GGO_METRICS && format != GGO_NATIVE)) {
        return GDI_ERROR;
    }
    uint32_t glyph = (fuFormat & GGO_GLYPH_INDEX) != 0 ? uChar
                     : uChar <= 0xFFFF                 ? font->face->GlyphIndex(uChar)
                                                       : 0;
    const GlyphShape* shape = font->face->Shape(glyph);
    if (shape == nullptr && (fuFormat & GGO_GLYPH_INDEX) == 0) {
        glyph = 0; // the missing glyph stands for a character the face does not have
        shape = font->face->Shape(glyph);
    }
    if (shape == nullptr) {
        return GDI_ERROR;
    }
    double m11, m12, m21, m22;
    const OutlineTransform t = GlyphSpace(*font, *lpmat2, m11, m12, m21, m22);
    const BuiltOutline& built = CachedOutline(*font, glyph, *shape, t, m11, m12, m21, m22);
    *lpgm = built.metrics;
    const DWORD size = static_cast<DWORD>(built.bytes.size());
    if (format == GGO_METRICS || pvBuffer == nullptr || cjBuffer == 0) {
        return size;
    }
    if (cjBuffer < size) {
        return GDI_ERROR;
    }
    std::memcpy(pvBuffer, built.bytes.data(), size);
    return size;
}
