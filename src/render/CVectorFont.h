// Text as geometry: one line of text turned into filled outline polygons from the font's
// TrueType outlines, at a working height of 1000 glyph units scaled to the caller's height, and
// handed to the owner element to fill; and the measure of a line in the same font.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Text.h"
#include "shared/Point3D.h"

class CRedElement;

class CVectorFont {
public:
    // Per glyph: no more polygons and points than these are kept; what does not fit is dropped.
    static constexpr int kMaxPolygons = 100;
    static constexpr int kMaxPoints = 16000;

    struct GlyphPoint {
        double x;
        double y;
    };

    explicit CVectorFont(CRedElement* owner);
    virtual ~CVectorFont();
    CVectorFont(const CVectorFont&) = delete;
    CVectorFont& operator=(const CVectorFont&) = delete;

    // Width and height of one line in the caller's units (whole numbers, cut toward zero).
    void MeasureText(const LOGFONTW* font, const char16_t* text, int* width, int* height);
    // Builds the outlines of one line and hands them to the owner (or to PolygonHook).
    void BuildOutlines(HDC hdc, const LOGFONTW* font, int lineIndex, const char16_t* text);

    // The steps of a glyph. WalkGlyphPolygons reads one glyph's native outline records and
    // returns the number of polygons it emitted: 0 for a buffer whose record sizes do not fit
    // (nothing is emitted then). Polygons beyond the per-glyph limits are dropped.
    int WalkGlyphPolygons(HDC hdc, const void* data, DWORD size, int penX, int penY, BYTE vertical);
    int FlattenQSpline(GlyphPoint* out, const POINTFX pts[3]);
    int SubdivideQSpline(GlyphPoint* out, int* count, POINTFX a, POINTFX b, POINTFX c);
    // Halfway between two 16.16 values, cut toward zero; the sum is taken wide, so points near
    // the ends of the range do not overflow.
    static int MidPoint(int a, int b) {
        return static_cast<int>((static_cast<int64_t>(a) + b) / 2);
    }
    void EmitPolygons(const GlyphPoint* points, const int* counts, int polygons);
    void PolygonHook(const GlyphPoint* points, int count);
    static void MakeIdentityMatrix(MAT2* m);
    static void MakeRotationMatrix(MAT2* m, double degrees);
    static void MakeObliqueMatrix(MAT2* m);
    // The caller-unit points of EmitPolygons: x × scale, (1000 − y + line × 1000) × scale.
    static std::vector<Point3D> ScalePoints(const GlyphPoint* points, int count, double scale,
                                            int lineIndex);

    // The last glyph walked: its points and polygon point counts.
    const GlyphPoint* GlyphPoints() const { return m_pPoints.get(); }
    int GlyphPointCount() const { return m_PointCount; }
    const std::array<int, kMaxPolygons>& GlyphCounts() const { return m_Counts; }
    int GlyphPolygonCount() const { return m_PolygonCount; }

    CRedElement* m_pOwner = nullptr;
    double m_Scale = 0.0;
    HDC m_hDC = nullptr;
    std::unique_ptr<GlyphPoint[]> m_pPoints; // kMaxPoints points, null when it could not be had
    LOGFONTW m_LogFont{};
    int m_LineIndex = 0;
    int m_PolygonHook = 0;
    int m_SplineDepth = 4;

private:
    // Device pixels per caller unit around the text's place; 0 when the outlines go to the host
    // or to the hook, which receive every point of the full subdivision.
    double DevicePixelsPerUnit() const;
    // On a device a spline is split no finer than a quarter pixel needs (never finer than the
    // full depth), through the same midpoint steps; its joints are written once and its start
    // only when it opens the polygon.
    bool AppendFlatSpline(const POINTFX pts[3], bool opensPolygon);
    bool AppendPieces(POINTFX a, POINTFX b, POINTFX c, int levels);
    static void ScaleInto(const GlyphPoint* points, int count, double scale, int lineIndex,
                          Point3D* out);
    // The glyphs of a line drawn on a device go to the owner together, as one poly-polygon,
    // as long as no two of them come near a common pixel: filled apart or together they then
    // colour the same pixels, whatever the fill rule and the raster operation.
    struct PixelBox {
        double x0, y0, x1, y1; // device pixels the glyph may touch, one pixel of margin added
        bool Meets(const PixelBox& o) const {
            return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
        }
    };
    PixelBox DeviceBox(int count) const;
    bool Gather(const int* counts, int polygons, int total);
    void FlushGathered();

    // Copies the caller's record into the working record at 1000 units and makes the font.
    HFONT SetUpFont(const LOGFONTW* font, bool vertical);
    bool Append(double x, double y);

    std::array<int, kMaxPolygons> m_Counts{};
    int m_PolygonCount = 0;
    int m_PointCount = 0;
    int m_Depth = 0; // of the subdivision under way
    // The largest control-point bend, in glyph units, that a spline may have per piece; 0 for
    // the full subdivision.
    double m_FlatBend = 0.0;
    std::vector<Point3D> m_Placed; // the caller-unit points of the glyph being emitted
    bool m_Gathering = false;      // while a line for a device is being built
    std::vector<Point3D> m_GatheredPoints;
    std::vector<int> m_GatheredCounts;
    std::vector<PixelBox> m_GatheredBoxes;
};
