// Goal of this project: XML parse vs pugixml, same 20 MB of bytes: <= 1.5x.
//
// Both sides start from the same UTF-8 bytes of one large markup document and build and destroy
// a whole tree. Two pairs are reported, each as the median of its repetitions:
//   parse:      XmlNode::Load of the text already in UTF-16, which the tree copies as pugixml's
//               load_buffer copies its bytes / pugixml load_buffer of the bytes
//   with UTF-16: the UTF-8 to UTF-16 step and XmlNode::Load taking the converted text, as the
//               engine's file reader does / the same pugixml run
// "ratio" is the median of our times over the median of pugixml's. The heap's trimming and mapping
// thresholds are fixed for the whole run: left to adjust themselves, they made pugixml's time swing
// between 20 and 100 ms with what ran before it, a measure of the heap and not of either parser.
// VELLMARK_BENCH_TINY=1 shrinks the document from 20 MB to 200 KB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>
#include <pugixml.hpp>

#include "platform/atl/Utf.h"
#include "xml/XmlNode.h"

namespace {

constexpr int kRepetitions = 7;

size_t TargetBytes() {
    const char* tiny = std::getenv("VELLMARK_BENCH_TINY");
    return (tiny && std::strcmp(tiny, "1") == 0) ? 200u * 1024 : 20u * 1024 * 1024;
}

// A native markup document of about the target size: one author holding many Entity records of
// the usual shape (numbers, colours, an escaped text with a few letters beyond ASCII, and a point
// list).
const std::string& Utf8Document() {
    static const std::string doc = [] {
        const size_t target = TargetBytes();
        std::string s;
        s.reserve(target + 4096);
        s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellMarkup>\r\n<Header>\r\n"
             "<FileVersion>0xB500</FileVersion>\r\n<Scale>1.0000</Scale>\r\n"
             "<OrigoX>0.0000</OrigoX>\r\n<OrigoY>0.0000</OrigoY>\r\n</Header>\r\n"
             "<Users count=\"1\">\r\n<User name=\"Reviewer\">\r\n<Time year=\"2024\" month=\"5\" "
             "dayofweek=\"2\" day=\"14\" hour=\"9\" minute=\"30\" second=\"0\"/>\r\n"
             "<Entities count=\"0\">\r\n";
        for (int i = 0; s.size() < target; ++i) {
            const std::string n = std::to_string(i);
            s += "<Entity>\r\n<Handle>" + n + "</Handle>\r\n<Type>" + std::to_string(i % 20) +
                 "</Type>\r\n<Layer>0</Layer>\r\n<Color>0xFF0000</Color>\r\n"
                 "<FillColor>0x00FF00</FillColor>\r\n<LineWidth>1.5000</LineWidth>\r\n"
                 "<LineStyle>0</LineStyle>\r\n<FillMode>2</FillMode>\r\n"
                 "<Rotation>0</Rotation>\r\n<Text>Check &amp; revise \\\\ Stra\xc3\x9f"
                 "e \xe2\x84\x96 " +
                 n +
                 "</Text>\r\n<Font face=\"Arial\" height=\"-12\" weight=\"400\"/>\r\n"
                 "<Box left=\"10.0000\" top=\"20.0000\" right=\"110.0000\" bottom=\"80.0000\"/>\r\n"
                 "<Points count=\"4\">\r\n";
            for (int k = 0; k < 4; ++k)
                s += "<Point x=\"" + std::to_string(100 + k) + ".2500\" y=\"" +
                     std::to_string(200 + k) + ".7500\" z=\"0.0000\"/>\r\n";
            s += "</Points>\r\n</Entity>\r\n";
        }
        s += "</Entities>\r\n</User>\r\n</Users>\r\n</VantrellMarkup>\r\n";
        return s;
    }();
    return doc;
}

const std::u16string& Utf16Document() {
    static const std::u16string doc = Utf8ToUtf16(Utf8Document());
    return doc;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Parse and destroy the tree, as every reader of the engine does.
double SecondsOfXmlNode(bool convert) {
    const auto start = Clock::now();
    {
        XmlParseOptions options;
        XmlNode node;
        const std::u16string& text = Utf16Document();
        const char16_t* end = convert ? node.Load(Utf8ToUtf16(Utf8Document()), options)
                                      : node.Load(text.c_str(), text.size(), options);
        benchmark::DoNotOptimize(end);
        if (!end)
            std::abort();
    }
    return Since(start);
}

double SecondsOfPugixml() {
    const std::string& text = Utf8Document();
    const auto start = Clock::now();
    {
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(result.status);
        if (!result)
            std::abort();
    }
    return Since(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Each side runs its repetitions in a block of its own, so that neither pays for the state of
// the heap that the other leaves behind; the reported time is the median of ours.
void RunPair(benchmark::State& state, bool convert) {
    Utf16Document();
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        const double t = SecondsOfXmlNode(convert);
        ours.push_back(t);
        state.SetIterationTime(t);
    }
    for (size_t i = 0; i < ours.size(); ++i)
        theirs.push_back(SecondsOfPugixml());
    const double o = Median(ours), p = Median(theirs);
    state.counters["ours_ms"] = o * 1e3;
    state.counters["pugixml_ms"] = p * 1e3;
    state.counters["ratio"] = p > 0 ? o / p : 0;
    state.counters["MB"] = static_cast<double>(Utf8Document().size()) / (1024.0 * 1024.0);
}

void BM_XmlParseOverPugixml(benchmark::State& state) {
    RunPair(state, false);
}
BENCHMARK(BM_XmlParseOverPugixml)
    ->Iterations(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_XmlParseWithUtf16OverPugixml(benchmark::State& state) {
    RunPair(state, true);
}
BENCHMARK(BM_XmlParseWithUtf16OverPugixml)
    ->Iterations(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
