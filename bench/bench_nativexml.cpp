// Writing and reading a page as native XML: pages of 10,000 and 100,000 elements (100 and 1,000
// with VELLMARK_BENCH_TINY=1) spread over four authors, written into a text stream, then parsed
// and read into a page. The per-element cost is printed so that its growth with the page shows.
// The same page read from a binary markup file gives the reference: the counter xml_over_binary
// of BM_ReadNativeXmlAgainstBinary is the time of the XML read over that of the binary read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "io/CStringWrite.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"
#include "xml/XmlNode.h"

#include "../tests/support/ScratchFile.h"
#include "BenchTiming.h"
#include "BinaryBenchPage.h"

namespace {

constexpr int kAuthors = 4;

bool Tiny() {
    return std::getenv("VELLMARK_BENCH_TINY") != nullptr;
}

int64_t Small() {
    return Tiny() ? 100 : 10000;
}

int64_t Large() {
    return Tiny() ? 1000 : 100000;
}

// A page of typical elements: polylines of six points with a short label, every fourth one with
// a longer text.
std::unique_ptr<CRedFile> MakePage(EngineState& engine, int64_t elements) {
    auto page = std::make_unique<CRedFile>(&engine);
    for (int a = 0; a < kAuthors; ++a) {
        if (!page->AddUser((u"Author " + std::u16string(1, char16_t(u'A' + a))).c_str()))
            std::abort();
    }
    for (int64_t i = 0; i < elements; ++i) {
        CRedElement* e = nullptr;
        if (!page->GetUser(static_cast<int>(i % kAuthors))->NewElement(&e))
            std::abort();
        e->Type = static_cast<int16_t>(1 + i % 12);
        e->Width = 1.5;
        std::vector<Point3D> points;
        for (int p = 0; p < 6; ++p)
            points.push_back({double(i % 1000) + p * 10.25, double(i / 1000) - p * 3.5, 0.0});
        e->SetPoints(points);
        e->SetText(i % 4 == 0 ? u"Check the dimension <A> & \"B\" on this sheet" : u"Note", true);
    }
    return page;
}

std::u16string WriteText(EngineState& engine, CRedFile& page) {
    CStringWrite out(&engine);
    page.WriteMarkupXml(&out, 0);
    return out.m_Text.str();
}

void BM_WriteNativeXml(benchmark::State& state) {
    EngineState engine;
    auto page = MakePage(engine, state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        CStringWrite out(&engine);
        page->WriteMarkupXml(&out, 0);
        bytes = out.m_Text.str().size() * 2;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["per_element"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetComplexityN(state.range(0));
}

void BM_ReadNativeXml(benchmark::State& state) {
    EngineState engine;
    const std::u16string text = [&] {
        auto source = MakePage(engine, state.range(0));
        return WriteText(engine, *source);
    }();
    for (auto _ : state) {
        CRedFile page(&engine);
        XmlParseOptions options;
        XmlNode root;
        if (root.Load(text.c_str(), text.size(), options) == nullptr || !page.ReadMarkupXml(&root))
            std::abort();
        benchmark::DoNotOptimize(page.m_UserCount);
    }
    state.counters["per_element"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
    state.SetComplexityN(state.range(0));
}

// Each iteration reads the page once from its XML text and once from its binary file; the
// iteration time is the XML read alone.
void BM_ReadNativeXmlAgainstBinary(benchmark::State& state) {
    EngineState engine;
    const ScratchFile file("vm-bench-nativexml", "markup");
    const std::u16string path = file.WidePath();
    const std::u16string text = [&] {
        auto source = MakePage(engine, state.range(0));
        bench_binary::SaveFile(engine, *source, path);
        return WriteText(engine, *source);
    }();
    double xml = 0, binary = 0;
    for (auto _ : state) {
        const double x = SecondsOf([&] {
            CRedFile page(&engine);
            XmlParseOptions options;
            XmlNode root;
            if (root.Load(text.c_str(), text.size(), options) == nullptr ||
                !page.ReadMarkupXml(&root))
                std::abort();
        });
        xml += x;
        state.PauseTiming();
        binary += SecondsOf([&] {
            CRedFile page(&engine);
            CRedIO io(&engine);
            if (!io.OpenRead(path.c_str()) || !page.LoadMarkupFile(path.c_str(), &io, FALSE))
                std::abort();
            io.Close();
        });
        state.ResumeTiming();
        state.SetIterationTime(x);
    }
    state.counters["xml_over_binary"] = binary > 0 ? xml / binary : 0;
    state.SetComplexityN(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(Small())->Arg(Large())->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
    MedianOfRuns(b);
}

BENCHMARK(BM_WriteNativeXml)->Apply(Sizes);
BENCHMARK(BM_ReadNativeXml)->Apply(Sizes);
BENCHMARK(BM_ReadNativeXmlAgainstBinary)->Apply(Sizes)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
