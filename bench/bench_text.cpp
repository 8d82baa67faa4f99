// A text element drawn as glyph outlines (vector font, native outline buffers, flattening and
// the glyph fill through the drawing stand-in) 1,000 times, against FreeType rendering the same
// glyphs of the same face straight into a coverage buffer. The engine keeps the outlines it has
// built per face and glyph, so FreeType keeps its loaded outlines too and only renders them per
// draw. Goal: the outlines within 1.5 times FreeType's time. The "ratio" counter gives the
// outlines' median time over FreeType's; every row printed is the median of several runs.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "platform/gdi/FontMatch.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "shared/EngineState.h"

#include "../tests/support/GdiTestBitmap.h"
#include "BenchTiming.h"

namespace {

bool Tiny() {
    const char* tiny = std::getenv("VELLMARK_BENCH_TINY");
    return tiny != nullptr && std::strcmp(tiny, "1") == 0;
}

struct Setup {
    int width = 1200;
    int height = 200;
    LONG fontHeight = -48;
    std::u16string text = u"Revision 7: check the pump room walls";
    int draws = 1000;
};

const Setup& TheSetup() {
    static const Setup setup = [] {
        Setup s;
        if (Tiny()) {
            s.width = 200;
            s.height = 60;
            s.text = u"Rev 7";
            s.draws = 10;
        }
        return s;
    }();
    return setup;
}

// The element drawn onto a 24-bit bitmap.
class OutlineScene {
public:
    OutlineScene() {
        const Setup& s = TheSetup();
        m_Element.Color = RGB(200, 0, 0);
        m_Element.Display().LabelTextPos = Point3D{10, 10, 0};
        m_Font.lfHeight = s.fontHeight;
        const std::u16string_view face = u"Arial";
        std::copy(face.begin(), face.end(), m_Font.lfFaceName);
    }
    void Draw() {
        double width = 0, height = 0;
        m_Element.DrawTextOutlines(1, m_Bitmap.Dc(), TheSetup().text.c_str(), &m_Font, &width,
                                   &height);
        benchmark::DoNotOptimize(width);
    }

private:
    EngineState m_State;
    CRedElement m_Element{nullptr, &m_State, nullptr};
    LOGFONTW m_Font{};
    GdiTestBitmap m_Bitmap{TheSetup().width, TheSetup().height, 24, true};
};

// FreeType alone: the same face, the glyphs' outlines loaded once and kept, rendered and copied
// into a coverage buffer on every draw.
class FreeTypeScene {
public:
    FreeTypeScene() {
        const Setup& s = TheSetup();
        m_Coverage.assign(size_t(s.width) * size_t(s.height), 0);
        FontRequest request;
        request.family = u"Arial";
        FontFile file;
        if (FT_Init_FreeType(&m_Library) != 0 || !MatchFontFile(request, file) ||
            FT_New_Face(m_Library, file.path.c_str(), file.index, &m_Face) != 0) {
            m_Face = nullptr;
            return;
        }
        FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(-s.fontHeight));
        m_Baseline = 10 + int(m_Face->size->metrics.ascender >> 6);
        for (char16_t c : s.text) {
            Outline o;
            if (FT_Load_Char(m_Face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
                FT_Get_Glyph(m_Face->glyph, &o.glyph) == 0) {
                o.advance = int(m_Face->glyph->advance.x >> 6);
            }
            m_Outlines.push_back(o);
        }
    }
    ~FreeTypeScene() {
        for (Outline& o : m_Outlines) {
            if (o.glyph != nullptr) {
                FT_Done_Glyph(o.glyph);
            }
        }
        if (m_Face != nullptr) {
            FT_Done_Face(m_Face);
        }
        if (m_Library != nullptr) {
            FT_Done_FreeType(m_Library);
        }
    }
    FreeTypeScene(const FreeTypeScene&) = delete;
    FreeTypeScene& operator=(const FreeTypeScene&) = delete;

    void Draw() {
        int penX = 10;
        for (const Outline& o : m_Outlines) {
            FT_Glyph rendered = o.glyph;
            if (rendered != nullptr &&
                FT_Glyph_To_Bitmap(&rendered, FT_RENDER_MODE_MONO, nullptr, 0) == 0) {
                Copy(*reinterpret_cast<FT_BitmapGlyph>(rendered), penX);
                FT_Done_Glyph(rendered);
            }
            penX += o.advance;
        }
        benchmark::DoNotOptimize(m_Coverage.data());
    }

private:
    struct Outline {
        FT_Glyph glyph = nullptr;
        int advance = 0;
    };

    void Copy(const FT_BitmapGlyphRec& g, int penX) {
        const Setup& s = TheSetup();
        const FT_Bitmap& b = g.bitmap;
        for (unsigned y = 0; y < b.rows; ++y) {
            const int row = m_Baseline - g.top + int(y);
            if (row < 0 || row >= s.height) {
                continue;
            }
            for (unsigned x = 0; x < b.width; ++x) {
                const int col = penX + g.left + int(x);
                const bool on = (b.buffer[y * unsigned(b.pitch) + x / 8] >> (7 - x % 8)) & 1;
                if (on && col >= 0 && col < s.width) {
                    m_Coverage[size_t(row) * size_t(s.width) + size_t(col)] = 0xFF;
                }
            }
        }
    }

    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    int m_Baseline = 0;
    std::vector<Outline> m_Outlines;
    std::vector<uint8_t> m_Coverage;
};

template <class Scene> double Seconds(Scene& scene, int draws) {
    return SecondsOf([&] {
        for (int i = 0; i < draws; ++i) {
            scene.Draw();
        }
    });
}

constexpr double kGoal = 1.5;

void BM_TextOutlines(benchmark::State& state) {
    OutlineScene scene;
    for (auto _ : state) {
        scene.Draw();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FreeTypeGlyphs(benchmark::State& state) {
    FreeTypeScene scene;
    for (auto _ : state) {
        scene.Draw();
    }
    state.SetItemsProcessed(state.iterations());
}

// 1,000 draws of each, timed in turn: median milliseconds per draw and their ratio.
void BM_TextOutlineRatio(benchmark::State& state) {
    OutlineScene outlines;
    FreeTypeScene reference;
    const int draws = TheSetup().draws;
    PairTimes times;
    for (auto _ : state) {
        const double ours = Seconds(outlines, draws);
        times.Add(ours, Seconds(reference, draws));
    }
    times.Report(state, kGoal, 1000.0 / draws);
}

} // namespace

BENCHMARK(BM_TextOutlines)->Unit(benchmark::kMicrosecond)->Apply(MedianOfRuns);
BENCHMARK(BM_FreeTypeGlyphs)->Unit(benchmark::kMicrosecond)->Apply(MedianOfRuns);
BENCHMARK(BM_TextOutlineRatio)->Iterations(5)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

BENCHMARK_MAIN();
