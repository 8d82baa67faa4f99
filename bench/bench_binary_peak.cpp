// Peak memory and time of loading one large binary markup file, measured by hand in a process of
// its own (the writing happens in another), so that the peak is the load's alone:
//
//   bench_binary_peak write FILE ELEMENTS   a page of ELEMENTS elements of 10 points on average
//   /usr/bin/time -v bench_binary_peak load FILE
//
// Goal of this project: a page of 10^6 elements of 10 points each loads in under 1.5 GB, and in
// linear time (compare the load time of 10^5 and 10^6 elements). Without arguments it writes and
// loads a small page, so that it keeps running in CI.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/ScratchFile.h"
#include "BinaryBenchPage.h"

namespace {

using namespace bench_binary;

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

void Write(const std::string& path, long elements) {
    EngineState engine;
    constexpr long kPerAuthor = 25000;
    const long authors = std::max(4L, (elements + kPerAuthor - 1) / kPerAuthor);
    auto page = MakePage(engine, int(elements / authors), 1, int(authors));
    SaveFile(engine, *page, Wide(path));
}

void Load(const std::string& path) {
    EngineState engine;
    const auto start = std::chrono::steady_clock::now();
    auto page = LoadFile(engine, Wide(path));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("loaded %lld elements in %.3f s\n", static_cast<long long>(ElementCount(*page)),
                seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "write") {
        Write(argv[2], std::atol(argv[3]));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "load") {
        Load(argv[2]);
        return 0;
    }
    const ScratchFile file("vm-bench-binary", "markup");
    Write(file.Path(), 100);
    Load(file.Path());
    return 0;
}
