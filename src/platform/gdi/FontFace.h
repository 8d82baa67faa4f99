// One installed face, loaded once with FreeType and kept for the life of the process: its
// metrics in font units and the outlines of its glyphs, read unscaled and unhinted and kept per
// glyph, so a text drawn again costs no file or FreeType work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FaceMetrics {
    int unitsPerEm = 2048;
    int winAscent = 0;  // above the baseline, positive
    int winDescent = 0; // below the baseline, positive
    int lineGap = 0;
    int avgCharWidth = 0;
    int maxAdvance = 0;
    int weight = 400;
    bool italic = false;
    bool fixedPitch = false;
    int underlinePosition = 0; // of the underline's centre, negative below the baseline
    int underlineThickness = 0;
    int strikeoutPosition = 0;
    int strikeoutSize = 0;
};

// A point of an outline in font units, y up.
struct OutlinePoint {
    double x = 0.0;
    double y = 0.0;
};

// A glyph's outline as the font holds it: contours of points tagged on the curve, quadratic
// control or cubic control.
struct GlyphShape {
    enum Tag : uint8_t { On = 0, Conic = 1, Cubic = 2 };
    std::vector<OutlinePoint> points;
    std::vector<uint8_t> tags;
    std::vector<uint32_t> contourEnds; // index of each contour's last point
    int advance = 0;                   // font units
    bool Empty() const { return contourEnds.empty(); }
};

class FontFace {
public:
    // The face of a file, loaded on first use and then shared; null when FreeType cannot read it
    // as a scalable face.
    static FontFace* Get(const std::string& file, int index);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FaceMetrics& Metrics() const { return m_Metrics; }
    const std::string& File() const { return m_File; }
    // The glyph of a character; 0 (the missing-glyph shape) when the face has none.
    uint32_t GlyphIndex(uint32_t character);
    // The outline and advance of a glyph; null for an index the face does not have.
    const GlyphShape* Shape(uint32_t glyph);
    // Bytes of one of the font file's tables (tag as FreeType spells it; 0 is the whole file)
    // from offset on, at most size of them: how many were copied, or with no buffer the table's
    // length. GDI_ERROR for a table the face lacks or an offset past its end.
    uint32_t TableData(uint32_t tag, uint32_t offset, void* buffer, uint32_t size);

private:
    FontFace() = default;
    struct Handle;

    std::unique_ptr<Handle> m_Handle;
    std::string m_File;
    FaceMetrics m_Metrics;
    std::unordered_map<uint32_t, uint32_t> m_Glyphs;
    std::unordered_map<uint32_t, GlyphShape> m_Shapes;
};

// The pieces of one closed contour of a shape, mapped by an affine transform, in drawing order
// from an on-curve start point back to it.
struct OutlineTransform {
    double xx = 1.0, xy = 0.0, yx = 0.0, yy = 1.0, dx = 0.0, dy = 0.0; // x' = xx*x + xy*y + dx
    OutlinePoint Apply(OutlinePoint p) const {
        return {xx * p.x + xy * p.y + dx, yx * p.x + yy * p.y + dy};
    }
};

class OutlineSink {
public:
    virtual ~OutlineSink() = default;
    virtual void Begin(OutlinePoint start) = 0;
    virtual void Line(OutlinePoint to) = 0;
    // A run of quadratic controls ending in an on-curve point: controls[0..n-2], end
    // controls[n-1]; between two consecutive controls the curve passes through their midpoint.
    virtual void QSpline(const OutlinePoint* points, size_t count) = 0;
    virtual void Cubic(OutlinePoint c1, OutlinePoint c2, OutlinePoint to) = 0;
    // The contour is closed; the last piece has come back to the start.
    virtual void End() = 0;
};

// Walks every contour of at least two points; contours come out closed.
void WalkShape(const GlyphShape& shape, const OutlineTransform& transform, OutlineSink& sink);
