// XmlNode::Load of a large markup document against pugixml parsing the same document from
// memory. VELLMARK_BENCH_TINY=1 shrinks the document from 20 MB to 200 KB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "xml/XmlNode.h"

namespace {

size_t TargetBytes() {
    const char* tiny = std::getenv("VELLMARK_BENCH_TINY");
    return (tiny && std::strcmp(tiny, "1") == 0) ? 200u * 1024 : 20u * 1024 * 1024;
}

// A native markup document of about the target size: one author holding many Entity records of
// the usual shape (numbers, colours, an escaped text and a point list).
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
                 "<Rotation>0</Rotation>\r\n<Text>Check &amp; revise \\\\ note " +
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

// The document is ASCII, so each byte is one UTF-16 unit.
const std::u16string& Utf16Document() {
    static const std::u16string doc(Utf8Document().begin(), Utf8Document().end());
    return doc;
}

double SecondsOfXmlNode() {
    const std::u16string& text = Utf16Document();
    const auto start = std::chrono::steady_clock::now();
    {
        XmlParseOptions options;
        XmlNode node;
        const char16_t* end = node.Load(text.c_str(), text.size(), options);
        benchmark::DoNotOptimize(end);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double SecondsOfPugixml() {
    const std::string& text = Utf8Document();
    const auto start = std::chrono::steady_clock::now();
    {
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(result.status);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Utf8Document().size()));
}

// Parse and destroy the tree, as every reader of the engine does.
void BM_XmlNodeLoad(benchmark::State& state) {
    Utf16Document();
    for (auto _ : state)
        state.SetIterationTime(SecondsOfXmlNode());
    SetBytes(state);
}
BENCHMARK(BM_XmlNodeLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PugixmlLoad(benchmark::State& state) {
    Utf8Document();
    for (auto _ : state)
        state.SetIterationTime(SecondsOfPugixml());
    SetBytes(state);
}
BENCHMARK(BM_PugixmlLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both parsers in turn within one iteration; "ratio" is XmlNode time over pugixml time.
void BM_XmlNodeOverPugixml(benchmark::State& state) {
    Utf16Document();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += SecondsOfXmlNode();
        theirs += SecondsOfPugixml();
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["MB"] = static_cast<double>(Utf8Document().size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_XmlNodeOverPugixml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
