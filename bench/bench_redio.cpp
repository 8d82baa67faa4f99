// Reading a local markup file through CRedIO one 4-byte field at a time, against one read() of the
// whole file. The file is 50 MB (1 MB with VELLMARK_BENCH_TINY=1); the ratio of the two is printed
// at the end.
#include <benchmark/benchmark.h>

#include "../tests/support/ScratchFile.h"
#include "BenchTiming.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "io/CRedIO.h"
#include "shared/EngineState.h"

namespace {

size_t FileSize() {
    return std::getenv("VELLMARK_BENCH_TINY") ? size_t(1) << 20 : 50u << 20;
}

// The file the benchmarks read: written once, removed at exit.
struct BenchData {
    ScratchFile file{"vm-bench-redio", "data"};
    BenchData() {
        std::vector<char> data(FileSize());
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 31 + (i >> 12));
        if (!file.Write(data.data(), data.size()))
            std::abort();
    }
};

const std::string& BenchFile() {
    static const BenchData data;
    return data.file.Path();
}

void BM_RedIOFourBytePieces(benchmark::State& state) {
    const std::string& path = BenchFile();
    const std::u16string wide(path.begin(), path.end());
    EngineState engine;
    const size_t pieces = FileSize() / 4;
    for (auto _ : state) {
        CRedIO io(&engine);
        // Readers hold a CRedIO reference: calls go through the virtual table.
        CRedIO* stream = &io;
        benchmark::DoNotOptimize(stream);
        if (!stream->OpenRead(wide.c_str()))
            std::abort();
        uint32_t value = 0, sum = 0;
        for (size_t i = 0; i < pieces; ++i) {
            stream->Read(&value, 4);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
        stream->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_RedIOFourBytePieces)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

// The same reads where the compiler sees the object's type and inlines them.
void BM_RedIOFourBytePiecesInlined(benchmark::State& state) {
    const std::string& path = BenchFile();
    const std::u16string wide(path.begin(), path.end());
    EngineState engine;
    const size_t pieces = FileSize() / 4;
    for (auto _ : state) {
        CRedIO io(&engine);
        if (!io.OpenRead(wide.c_str()))
            std::abort();
        uint32_t value = 0, sum = 0;
        for (size_t i = 0; i < pieces; ++i) {
            io.Read(&value, 4);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
        io.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_RedIOFourBytePiecesInlined)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_OneReadOfTheWholeFile(benchmark::State& state) {
    const std::string& path = BenchFile();
    std::vector<char> buffer(FileSize());
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < buffer.size()) {
            ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
        if (done != buffer.size())
            std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_OneReadOfTheWholeFile)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

// What a reader that loads the whole file first pays: the memory is new for every file.
void BM_OneReadIntoNewMemory(benchmark::State& state) {
    const std::string& path = BenchFile();
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[FileSize()]);
        int fd = open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < FileSize()) {
            ssize_t n = read(fd, buffer.get() + done, FileSize() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.get());
        if (done != FileSize())
            std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize()));
}
BENCHMARK(BM_OneReadIntoNewMemory)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

// Prints as usual and keeps each benchmark's best time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Keep(run.run_name.function_name, run.GetAdjustedRealTime());
    }
    // The fastest repetition: the one least disturbed by other work on the machine.
    void Keep(const std::string& name, double time) {
        auto it = m_Times.find(name);
        if (it == m_Times.end() || time < it->second)
            m_Times[name] = time;
    }
    std::map<std::string, double> m_Times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.m_Times;
    const double whole = t["BM_OneReadOfTheWholeFile"];
    const double fresh = t["BM_OneReadIntoNewMemory"];
    if (whole > 0 && fresh > 0) {
        for (const char* name : {"BM_RedIOFourBytePieces", "BM_RedIOFourBytePiecesInlined"})
            if (t[name] > 0)
                std::printf("%s: %.2f x one read into reused memory, %.2f x into new memory\n",
                            name, t[name] / whole, t[name] / fresh);
    }
    benchmark::Shutdown();
    return 0;
}
