// Writing and reading a page in the "R360" dialect against the native XML of the same page:
// mixed elements (one in a hundred a 64 × 48 picture) over four authors, written into a text
// stream, then parsed and read into a page. Each iteration does both formats; the iteration
// time is the dialect's, and the counters give both medians, their ratio and the time per
// element, at 1,000, 10,000 and 100,000 elements (10, 100 and 1,000 with VELLMARK_BENCH_TINY=1).
// The dialect reads all entities into one author, who holds at most 32,767 elements: its read
// is measured up to 30,000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "io/CStringWrite.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "shared/EngineState.h"
#include "xml/XmlNode.h"

#include "../tests/support/PackedDibBytes.h"
#include "BenchTiming.h"

namespace {

// Elements go to the authors in turn by i % kAuthors, so the largest written page, 100,000
// elements, puts 25,000 on each and stays under the limit of one author.
constexpr int kAuthors = 4;

// Any value of the variable, even an empty one, selects the small sizes. The division is integral:
// 30000 becomes 300.
int64_t Scaled(int64_t n) {
    return std::getenv("VELLMARK_BENCH_TINY") != nullptr ? n / 100 : n;
}

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> dib = PackedDib24(64, 48);
    // The fill starts behind the header, which has to stay intact for the bytes to remain a valid
    // bitmap.
    for (size_t i = sizeof(BITMAPINFOHEADER); i < dib.size(); ++i)
        dib[i] = static_cast<uint8_t>(i * 7);
    return dib;
}

struct Kind {
    int16_t type, subType, alternative;
};
// Indexed by i modulo the table length. The nine entries share no factor with the four authors, so
// on a large page every author gets every kind.
constexpr Kind kKinds[] = {
    {ELEMENT_POLYLINE, POLYLINE_CLICKED, 1},
    {ELEMENT_POLYLINE, POLYLINE_AREA, 2},
    {ELEMENT_SHAPE, SHAPE_RECTANGLE, 2},
    {ELEMENT_SHAPE, SHAPE_ELLIPSE, 0},
    {ELEMENT_SHAPE, SHAPE_CLOUD, 0},
    {ELEMENT_LINE, LINE_ARROW, 1},
    {ELEMENT_LINE, LINE_DIMENSION_ALIGNED, 0},
    {ELEMENT_TEXT, TEXT_BOX, 0},
    {ELEMENT_FREEHAND, 0, 0},
};

std::unique_ptr<CRedFile> MakePage(EngineState& engine, int64_t elements) {
    auto page = std::make_unique<CRedFile>(&engine);
    for (int a = 0; a < kAuthors; ++a) {
        if (!page->AddUser((u"Author " + std::u16string(1, char16_t(u'A' + a))).c_str()))
            std::abort();
    }
    const std::vector<uint8_t> picture = Picture();
    for (int64_t i = 0; i < elements; ++i) {
        CRedElement* e = nullptr;
        if (!page->GetUser(static_cast<int>(i % kAuthors))->NewElement(&e))
            std::abort();
        // i / 1000 is an integer division, giving rows of 1000 elements: element 2345 has its
        // first corner at (345, 2) and its second at (385, 27).
        e->Box[0] = {double(i % 1000), double(i / 1000), 0.0};
        e->Box[1] = {double(i % 1000) + 40.0, double(i / 1000) + 25.0, 0.0};
        e->Width = 1.5;
        // A picture takes the place of the table entry due at this index and gets no points or
        // text. As 100 is a multiple of kAuthors, the indexes 50, 150, 250 and so on all fall to
        // author 2. A page of 10 elements ends before the first picture.
        if (i % 100 == 50) {
            e->Type = ELEMENT_PICTURE;
            e->SubType = PICTURE_DIB;
            e->SetData(picture.data(), static_cast<uint32_t>(picture.size()));
            continue;
        }
        const Kind& k = kKinds[i % std::size(kKinds)];
        e->Type = k.type;
        e->SubType = k.subType;
        e->Alternative = k.alternative;
        std::vector<Point3D> points;
        for (int p = 0; p < 6; ++p)
            points.push_back({double(i % 1000) + p * 10.25, double(i / 1000) - p * 3.5, 0.0});
        e->SetPoints(points);
        // The longer text holds characters that XML has to escape. With four authors, i % 4 == 0
        // puts all of these texts on author 0.
        e->SetText(i % 4 == 0 ? u"Check the dimension <A> & \"B\" on this sheet" : u"Note", true);
    }
    return page;
}

std::u16string WriteR360(EngineState& engine, CRedFile& page) {
    CStringWrite out(&engine);
    page.Write360Markup(&out);
    return out.m_Text.str();
}

std::u16string WriteNative(EngineState& engine, CRedFile& page) {
    CStringWrite out(&engine);
    page.WriteMarkupXml(&out, 0);
    return out.m_Text.str();
}

// Both formats enter through the same two calls, and no argument names the format. Parsing,
// reading and the release of tree and page all fall within the caller's timing. A failed read
// aborts, so that a partial one never counts as a fast time.
void ReadText(EngineState& engine, const std::u16string& text) {
    CRedFile page(&engine);
    XmlParseOptions options;
    XmlNode root;
    if (root.Load(text.c_str(), text.size(), options) == nullptr || !page.ReadMarkupXml(&root))
        std::abort();
}

// Call it after the loop, once all pairs are added: Report has to set ours_ms and theirs_ms before
// they are read here. Milliseconds times 1000 over n gives microseconds per element, so 50 ms for
// 10,000 elements is 5.
void PerElement(benchmark::State& state, const PairTimes& times) {
    times.Report(state, 0.0);
    const double n = double(state.range(0));
    state.counters["ours_us_per_element"] = state.counters["ours_ms"] * 1000.0 / n;
    state.counters["native_us_per_element"] = state.counters["theirs_ms"] * 1000.0 / n;
    state.SetComplexityN(state.range(0));
}

void BM_WriteR360AgainstNative(benchmark::State& state) {
    EngineState engine;
    auto page = MakePage(engine, state.range(0));
    PairTimes times;
    for (auto _ : state) {
        // Both writers run on the same page within one iteration, so a change in machine load
        // touches both sides of the ratio.
        const double ours = SecondsOf([&] { benchmark::DoNotOptimize(WriteR360(engine, *page)); });
        const double theirs =
            SecondsOf([&] { benchmark::DoNotOptimize(WriteNative(engine, *page)); });
        times.Add(ours, theirs);
        state.SetIterationTime(ours);
    }
    PerElement(state, times);
}

void BM_ReadR360AgainstNative(benchmark::State& state) {
    EngineState engine;
    auto page = MakePage(engine, state.range(0));
    // Both texts are made before the loop, which leaves only parsing and reading in the measured
    // time.
    const std::u16string r360 = WriteR360(engine, *page);
    const std::u16string native = WriteNative(engine, *page);
    PairTimes times;
    for (auto _ : state) {
        const double ours = SecondsOf([&] { ReadText(engine, r360); });
        const double theirs = SecondsOf([&] { ReadText(engine, native); });
        times.Add(ours, theirs);
        state.SetIterationTime(ours);
    }
    PerElement(state, times);
}

void WriteSizes(benchmark::internal::Benchmark* b) {
    b->Arg(Scaled(1000))->Arg(Scaled(10000))->Arg(Scaled(100000));
    // Without UseManualTime the library would ignore SetIterationTime and measure the whole loop
    // body, native half included, and the complexity fit would cover both formats together.
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->UseManualTime();
    MedianOfRuns(b);
}

void ReadSizes(benchmark::internal::Benchmark* b) {
    b->Arg(Scaled(1000))->Arg(Scaled(10000))->Arg(Scaled(30000));
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->UseManualTime();
    MedianOfRuns(b);
}

BENCHMARK(BM_WriteR360AgainstNative)->Apply(WriteSizes);
BENCHMARK(BM_ReadR360AgainstNative)->Apply(ReadSizes);

} // namespace

BENCHMARK_MAIN();
