#include "platform/gdi/FontFace.h"

#include "platform/gdi/GdiTypes.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// The one FreeType library of the process, made on first use.
FT_Library Library() {
    struct Holder {
        FT_Library library = nullptr;
        Holder() {
            if (FT_Init_FreeType(&library) != 0) {
                library = nullptr;
            }
        }
        ~Holder() {
            if (library != nullptr) {
                FT_Done_FreeType(library);
            }
        }
    };
    static Holder holder;
    return holder.library;
}

// Glyph outlines kept per face before the cache starts over; a text uses a few dozen.
constexpr size_t kMaxShapes = 8192;

FaceMetrics ReadMetrics(FT_Face face) {
    FaceMetrics m;
    m.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    m.winAscent = face->ascender;
    m.winDescent = -face->descender;
    m.maxAdvance = face->max_advance_width;
    m.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
    m.fixedPitch = FT_IS_FIXED_WIDTH(face) != 0;
    m.underlinePosition = face->underline_position;
    m.underlineThickness = face->underline_thickness;
    m.avgCharWidth = m.unitsPerEm / 2;
    m.strikeoutPosition = m.unitsPerEm / 4;
    m.strikeoutSize = m.underlineThickness;
    const int hheaHeight = face->ascender - face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            m.winAscent = os2->usWinAscent;
            m.winDescent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) {
            m.avgCharWidth = os2->xAvgCharWidth;
        }
        if (os2->usWeightClass > 0) {
            m.weight = os2->usWeightClass;
        }
        if (os2->yStrikeoutSize > 0) {
            m.strikeoutPosition = os2->yStrikeoutPosition;
            m.strikeoutSize = os2->yStrikeoutSize;
        }
    }
    // The leading the face asks for beyond its cell, as GDI's external leading.
    const int lineGap = face->height - hheaHeight;
    m.lineGap = std::max(0, lineGap - ((m.winAscent + m.winDescent) - hheaHeight));
    return m;
}

uint8_t TagOf(char tag) {
    switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON:
        return GlyphShape::On;
    case FT_CURVE_TAG_CONIC:
        return GlyphShape::Conic;
    default:
        return GlyphShape::Cubic;
    }
}

} // namespace

struct FontFace::Handle {
    FT_Face face = nullptr;
    ~Handle() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
};

FontFace* FontFace::Get(const std::string& file, int index) {
    // The library is made before the table so that it outlives the faces at exit.
    FT_Library library = Library();
    // Faces that failed to load stay in the table as null, so a bad file is tried once.
    static std::unordered_map<std::string, std::unique_ptr<FontFace>> faces;
    const std::string key = file + '\n' + std::to_string(index);
    const auto found = faces.find(key);
    if (found != faces.end()) {
        return found->second.get();
    }
    std::unique_ptr<FontFace> made(new FontFace());
    made->m_Handle = std::make_unique<Handle>();
    if (library == nullptr ||
        FT_New_Face(library, file.c_str(), index, &made->m_Handle->face) != 0 ||
        !FT_IS_SCALABLE(made->m_Handle->face)) {
        made.reset();
    } else {
        FT_Select_Charmap(made->m_Handle->face, FT_ENCODING_UNICODE);
        made->m_File = file;
        made->m_Metrics = ReadMetrics(made->m_Handle->face);
    }
    FontFace* result = made.get();
    faces.emplace(key, std::move(made));
    return result;
}

FontFace::~FontFace() = default;

uint32_t FontFace::GlyphIndex(uint32_t character) {
    const auto found = m_Glyphs.find(character);
    if (found != m_Glyphs.end()) {
        return found->second;
    }
    const uint32_t glyph = FT_Get_Char_Index(m_Handle->face, character);
    if (m_Glyphs.size() >= kMaxShapes) {
        m_Glyphs.clear();
    }
    m_Glyphs.emplace(character, glyph);
    return glyph;
}

const GlyphShape* FontFace::Shape(uint32_t glyph) {
    const auto found = m_Shapes.find(glyph);
    if (found != m_Shapes.end()) {
        return &found->second;
    }
    FT_Face face = m_Handle->face;
    if (glyph >= static_cast<uint32_t>(face->num_glyphs) ||
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
            0) {
        return nullptr;
    }
    GlyphShape shape;
    shape.advance = static_cast<int>(face->glyph->advance.x);
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Outline& o = face->glyph->outline;
        shape.points.reserve(static_cast<size_t>(o.n_points));
        shape.tags.reserve(static_cast<size_t>(o.n_points));
        for (int i = 0; i < o.n_points; ++i) {
            shape.points.push_back({double(o.points[i].x), double(o.points[i].y)});
            shape.tags.push_back(TagOf(o.tags[i]));
        }
        int first = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            const int last = o.contours[c];
            if (last >= first && last < o.n_points) {
                shape.contourEnds.push_back(static_cast<uint32_t>(last));
                first = last + 1;
            }
        }
    }
    if (m_Shapes.size() >= kMaxShapes) {
        m_Shapes.clear();
    }
    return &m_Shapes.emplace(glyph, std::move(shape)).first->second;
}

namespace {

OutlinePoint Mid(OutlinePoint a, OutlinePoint b) {
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

// Feeds the points after the start to the sink, ending with the start itself.
class ContourFeeder {
public:
    ContourFeeder(OutlineSink& sink, const OutlineTransform& t) : m_Sink(sink), m_T(t) {}

    void Add(OutlinePoint p, uint8_t tag) {
        const OutlinePoint q = m_T.Apply(p);
        if (tag == GlyphShape::Conic) {
            m_Run.push_back(q);
            return;
        }
        if (tag == GlyphShape::Cubic) {
            m_Cubic.push_back(q);
            return;
        }
        if (m_Cubic.size() >= 2) {
            m_Sink.Cubic(m_Cubic[0], m_Cubic[1], q);
        } else if (!m_Run.empty() || !m_Cubic.empty()) {
            // A lone cubic control is taken as a quadratic one.
            m_Run.insert(m_Run.end(), m_Cubic.begin(), m_Cubic.end());
            m_Run.push_back(q);
            m_Sink.QSpline(m_Run.data(), m_Run.size());
        } else {
            m_Sink.Line(q);
        }
        m_Run.clear();
        m_Cubic.clear();
    }

private:
    OutlineSink& m_Sink;
    const OutlineTransform& m_T;
    std::vector<OutlinePoint> m_Run;
    std::vector<OutlinePoint> m_Cubic;
};

void WalkContour(const GlyphShape& shape, size_t first, size_t last, const OutlineTransform& t,
                 OutlineSink& sink) {
    const size_t n = last - first + 1;
    const auto& pts = shape.points;
    const auto& tags = shape.tags;
    size_t start = n; // offset of the on-curve start, n when it is implied
    for (size_t k = 0; k < n; ++k) {
        const size_t i = first + k;
        if (tags[i] == GlyphShape::On) {
            start = i - first;
            break;
        }
    }
    OutlinePoint startPoint;
    if (start < n) {
        startPoint = pts[first + start];
    } else if (tags[first] == GlyphShape::Conic && tags[last] == GlyphShape::Conic) {
        startPoint = Mid(pts[first], pts[last]);
    } else {
        return; // a contour of cubic controls only has no start
    }
    sink.Begin(t.Apply(startPoint));
    ContourFeeder feed(sink, t);
    const size_t steps = start < n ? n - 1 : n;
    const size_t from = start < n ? start + 1 : 0;
    for (size_t k = 0; k < steps; ++k) {
        const size_t i = first + (from + k) % n;
        feed.Add(pts[i], tags[i]);
    }
    feed.Add(startPoint, GlyphShape::On);
    sink.End();
}

} // namespace

void WalkShape(const GlyphShape& shape, const OutlineTransform& transform, OutlineSink& sink) {
    size_t first = 0;
    for (uint32_t end : shape.contourEnds) {
        const size_t last = end;
        if (last < shape.points.size() && last >= first + 1) {
            WalkContour(shape, first, last, transform, sink);
        }
        first = last + 1;
    }
}

uint32_t FontFace::TableData(uint32_t tag, uint32_t offset, void* buffer, uint32_t size) {
    FT_ULong length = 0;
    if (m_Handle == nullptr || m_Handle->face == nullptr ||
        FT_Load_Sfnt_Table(m_Handle->face, tag, 0, nullptr, &length) != 0)
        return GDI_ERROR;
    if (buffer == nullptr || size == 0)
        return static_cast<uint32_t>(length);
    if (offset >= length)
        return GDI_ERROR;
    // FreeType copies the whole rest of the table; take it into a buffer of that size first.
    std::vector<FT_Byte> rest(length - offset);
    FT_ULong restLength = rest.size();
    if (FT_Load_Sfnt_Table(m_Handle->face, tag, static_cast<FT_Long>(offset), rest.data(),
                           &restLength) != 0)
        return GDI_ERROR;
    const uint32_t copied = static_cast<uint32_t>(std::min<FT_ULong>(restLength, size));
    std::memcpy(buffer, rest.data(), copied);
    return copied;
}
