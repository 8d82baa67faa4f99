/*
 * Supplies the text services: it creates text formats and turns a run of text into outlines.
 * LayoutText splits the text into lines with BreakLines, then walks each character's glyph shape
 * through a PathSink, which appends the contours to the caller's path. Breaking and drawing take
 * their advances from the same face at the same scale, so a line comes out as wide as it was
 * measured. InstallDWriteTextServices makes these functions available to the factories.
 */
#include "platform/d2d/DWriteText.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "platform/d2d/DWriteTextFormat.h"
#include "platform/gdi/FontFace.h"

namespace {

constexpr char16_t kLineSeparator = 0x2028;

bool IsHardBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == kLineSeparator;
}

// Writes a glyph's contours into the path as filled, closed figures.
class PathSink : public OutlineSink {
public:
    explicit PathSink(D2dPath& path) : m_Path(path) {}
    void Begin(OutlinePoint p) override {
        m_Path.Begin(Pt(p), true);
        // Every call that draws must keep the current point up to date, as QSpline needs the start
        // of its curve and is not given it.
        m_Current = p;
    }
    void Line(OutlinePoint p) override {
        m_Path.LineTo(Pt(p));
        m_Current = p;
    }
    // The last point ends the spline and the others are controls, with an implied end halfway
    // between neighbouring controls. From x = 0, the points 3, 9, 12 give a curve with control 3
    // ending at 6, then one with control 9 ending at 12. Fewer than two points draw nothing.
    void QSpline(const OutlinePoint* pts, size_t n) override {
        for (size_t i = 0; i + 1 < n; ++i) {
            const OutlinePoint c = pts[i];
            const OutlinePoint end = i + 2 == n ? pts[n - 1]
                                                : OutlinePoint{(pts[i].x + pts[i + 1].x) / 2.0,
                                                               (pts[i].y + pts[i + 1].y) / 2.0};
            // Raises the quadratic to an equal cubic, each control lying two thirds of the way
            // from an end to the quadratic's control. For start 0, control 3 and end 6 they are 2
            // and 4.
            const OutlinePoint c1{m_Current.x + 2.0 / 3.0 * (c.x - m_Current.x),
                                  m_Current.y + 2.0 / 3.0 * (c.y - m_Current.y)};
            const OutlinePoint c2{end.x + 2.0 / 3.0 * (c.x - end.x),
                                  end.y + 2.0 / 3.0 * (c.y - end.y)};
            Cubic(c1, c2, end);
        }
    }
    void Cubic(OutlinePoint a, OutlinePoint b, OutlinePoint c) override {
        m_Path.BezierTo(D2D1_BEZIER_SEGMENT{Pt(a), Pt(b), Pt(c)});
        m_Current = c;
    }
    void End() override { m_Path.End(true); }

private:
    static D2D1_POINT_2F Pt(OutlinePoint p) { return D2D1_POINT_2F{float(p.x), float(p.y)}; }
    D2dPath& m_Path;
    OutlinePoint m_Current;
};

struct LineSpan {
    size_t begin;
    size_t end;
};

// Lines of the text: hard breaks, then wraps at the last blank before the width runs out.
std::vector<LineSpan> BreakLines(std::u16string_view text, FontFace& face, double scale,
                                 double width) {
    std::vector<LineSpan> lines;
    size_t start = 0;
    // The test includes the end of the text, so an empty text still gives one empty line.
    while (start <= text.size()) {
        size_t hard = start;
        while (hard < text.size() && !IsHardBreak(text[hard])) {
            ++hard;
        }
        size_t begin = start;
        double x = 0.0;
        size_t blank = std::u16string_view::npos;
        for (size_t i = start; i < hard; ++i) {
            if (text[i] == u' ') {
                blank = i;
            }
            const GlyphShape* shape = face.Shape(face.GlyphIndex(text[i]));
            x += shape != nullptr ? shape->advance * scale : 0.0;
            // Blanks may run past the width without causing a wrap. A word with no blank before it
            // on its line is not split and runs over.
            if (x > width && text[i] != u' ' && blank != std::u16string_view::npos &&
                blank >= begin) {
                // The blank itself belongs to neither line. With advances of 10 and width 45, "ab
                // cd" reaches 50 at the d and splits into "ab" and "cd".
                lines.push_back({begin, blank});
                begin = blank + 1;
                blank = std::u16string_view::npos;
                // The characters after the blank were measured as part of the old line, so the new
                // line's width is added up again through the current one.
                x = 0.0;
                for (size_t j = begin; j <= i; ++j) {
                    const GlyphShape* s = face.Shape(face.GlyphIndex(text[j]));
                    x += s != nullptr ? s->advance * scale : 0.0;
                }
            }
        }
        lines.push_back({begin, hard});
        if (hard >= text.size()) {
            break;
        }
        // A carriage return followed by a line feed is one break, not two.
        start = hard +
                (text[hard] == u'\r' && hard + 1 < text.size() && text[hard + 1] == u'\n' ? 2 : 1);
        // A break at the very end of the text does not open another, empty line.
        if (start >= text.size()) {
            break;
        }
    }
    return lines;
}

HRESULT CreateFormat(const WCHAR* family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                     DWRITE_FONT_STRETCH stretch, FLOAT size, const WCHAR* locale,
                     IDWriteTextFormat** textFormat) {
    DWriteTextFormat* format =
        DWriteTextFormat::Create(family, weight, style, stretch, size, locale);
    if (format == nullptr) {
        return E_FAIL;
    }
    *textFormat = format;
    return S_OK;
}

HRESULT LayoutText(const WCHAR* text, UINT32 length, IDWriteTextFormat* textFormat,
                   const D2D1_RECT_F& rect, D2D1_DRAW_TEXT_OPTIONS /*options*/,
                   DWRITE_MEASURING_MODE /*measuringMode*/, D2dPath& outlines) {
    // Only formats of this class carry a face to draw with; null or another implementation's
    // format is refused.
    const auto* format = dynamic_cast<const DWriteTextFormat*>(textFormat);
    if (format == nullptr || format->Face() == nullptr || (text == nullptr && length != 0)) {
        return E_INVALIDARG;
    }
    FontFace& face = *format->Face();
    const FaceMetrics& m = face.Metrics();
    // Font units to target units. At size 20 with 1000 units per em the scale is 0.02, so ascent
    // 800, descent 200 and gap 50 give an ascent of 16 and a line height of 21; from top 10 the
    // baselines fall at 26 and 47.
    const double scale = double(format->Size()) / m.unitsPerEm;
    const double ascent = m.winAscent * scale;
    const double lineHeight = (m.winAscent + m.winDescent + m.lineGap) * scale;
    const double width = double(rect.right) - double(rect.left);
    const std::u16string_view all(text != nullptr ? text : u"", length);
    // Set on the caller's path as a whole; with this rule contours that overlap in the same
    // direction stay filled.
    outlines.fillMode = D2D1_FILL_MODE_WINDING;
    PathSink sink(outlines);
    const std::vector<LineSpan> lines = BreakLines(all, face, scale, width);
    for (size_t k = 0; k < lines.size(); ++k) {
        const double baseline = rect.top + ascent + double(k) * lineHeight;
        double x = rect.left;
        for (size_t i = lines[k].begin; i < lines[k].end; ++i) {
            const GlyphShape* shape = face.Shape(face.GlyphIndex(all[i]));
            // A character without a shape takes no room, matching the zero advance BreakLines
            // counts for it.
            if (shape == nullptr) {
                continue;
            }
            OutlineTransform t;
            t.xx = scale;
            t.xy = scale * format->Shear();
            // Negative because font outlines count upwards from the baseline and the target counts
            // downwards.
            t.yy = -scale;
            t.dx = x;
            t.dy = baseline;
            WalkShape(*shape, t, sink);
            x += shape->advance * scale;
        }
    }
    return S_OK;
}

// Has static storage, so the pointer handed to SetDWriteTextServices stays valid while the program
// runs.
const DWriteTextServices kServices{&CreateFormat, &LayoutText};

} // namespace

const DWriteTextServices& DWriteTextStandIn() {
    return kServices;
}

void InstallDWriteTextServices() {
    SetDWriteTextServices(&kServices);
}
