// Importing a binary markup file into the current author, against loading the same file into a
// page, and ApplyNew over the current author's elements; both are to grow linearly with the
// element count.
//
// An author holds at most 32,767 elements, so the import goes up to 30,000 (4 authors of 7,500
// in the file) rather than 10^5; BM_Load reads the same files for the comparison. The complexity
// fit that Google Benchmark prints (BigO, RMS) checks the linear growth.
// VELLMARK_BENCH_TINY=1 runs the smallest size only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "../tests/support/ScratchFile.h"
#include "BinaryBenchPage.h"
#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"

namespace {

using namespace bench_binary;

bool Tiny() {
    return std::getenv("VELLMARK_BENCH_TINY") != nullptr;
}

// One saved file per element count, removed at exit.
struct SavedFiles {
    std::map<int64_t, std::unique_ptr<ScratchFile>> files;
    const std::string& Of(EngineState& engine, int64_t elements) {
        auto found = files.find(elements);
        if (found != files.end())
            return found->second->Path();
        auto page = MakePage(engine, static_cast<int>(elements / 4), 1);
        auto file = std::make_unique<ScratchFile>("vm-bench-binary", "markup");
        SaveFile(engine, *page, file->WidePath());
        return files.emplace(elements, std::move(file)).first->second->Path();
    }
};

SavedFiles& Files() {
    static SavedFiles files;
    return files;
}

// A page with one empty author and a media box, as a host opens it.
std::unique_ptr<CRedFile> ImportingPage(EngineState& engine) {
    auto page = std::make_unique<CRedFile>(&engine);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    page->m_MediaMaxX = 2500.0;
    page->m_MediaMaxY = 2500.0;
    page->AddUser(u"Importer");
    return page;
}

void BM_Load(benchmark::State& state) {
    EngineState engine;
    const std::u16string path = Utf8ToUtf16(Files().Of(engine, state.range(0)));
    for (auto _ : state) {
        auto page = LoadFile(engine, path);
        benchmark::DoNotOptimize(page.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_Import(benchmark::State& state) {
    EngineState engine;
    const std::u16string path = Utf8ToUtf16(Files().Of(engine, state.range(0)));
    for (auto _ : state) {
        auto page = ImportingPage(engine);
        if (page->ImportFile(path.c_str()) != 1 ||
            page->GetCurrentUser()->GetElementCount() != state.range(0))
            std::abort();
        benchmark::DoNotOptimize(page.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ApplyNew(benchmark::State& state) {
    EngineState engine;
    auto page = MakePage(engine, static_cast<int>(state.range(0)), 1, 1);
    int round = 0;
    for (auto _ : state) {
        engine.m_Color = static_cast<COLORREF>(++round);
        page->ApplyNewColor();
        page->ApplyNewLayer();
        page->ApplyNewLineSize();
        page->ApplyNewOtherFont();
        benchmark::DoNotOptimize(page->GetCurrentUser()->GetElement(0)->Color);
    }
    state.SetComplexityN(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    if (Tiny()) {
        b->Arg(100);
        return;
    }
    b->Arg(7500)->Arg(15000)->Arg(30000);
}

BENCHMARK(BM_Load)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Import)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ApplyNew)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
