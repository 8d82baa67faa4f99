// Reads every #include line of the engine's sources and fails on one that runs up the layers:
// the public headers at the bottom, then the platform folders in their own order, then the
// engine's layers. A folder missing from the order fails too, so a new one is placed first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top. A folder may include its own headers and those of any folder before it.
const std::vector<std::string> kLayers = {
    "vellmark", // include/vellmark
    "platform/atl",  "platform/com", "platform/sys", "platform/gdi", "platform/d2d",
    "platform/inet", "shared",       "io",           "element",      "render",
    "xml",           "page",         "mouse",        "edit",         "engine",
};

std::optional<size_t> RankOf(const std::string& folder) {
    auto it = std::find(kLayers.begin(), kLayers.end(), folder);
    if (it == kLayers.end())
        return std::nullopt;
    return size_t(it - kLayers.begin());
}

// The layer of a path below src/ or include/: its first folder, or its first two under platform/.
std::string LayerOf(const std::string& path) {
    const size_t first = path.find('/');
    if (first == std::string::npos)
        return std::string();
    std::string folder = path.substr(0, first);
    if (folder != "platform")
        return folder;
    const size_t second = path.find('/', first + 1);
    return second == std::string::npos ? folder : path.substr(0, second);
}

// What is wrong with one include line of a file in the given layer, or empty.
std::string CheckInclude(const std::string& layer, const std::string& included) {
    if (included.find('/') == std::string::npos)
        return std::string(); // beside the including file
    const std::string target = LayerOf(included);
    const std::optional<size_t> from = RankOf(layer);
    const std::optional<size_t> to = RankOf(target);
    if (!from)
        return "folder " + layer + " has no place in the layer order";
    if (!to)
        return "includes " + included + " from a folder with no place in the layer order";
    if (*to > *from)
        return "includes " + included + ", up from " + layer + " to " + target;
    return std::string();
}

struct Finding {
    std::string where;
    std::string what;
};

std::vector<Finding> CheckTree(const fs::path& root, const std::string& prefix = std::string()) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Finding> findings;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp")
            continue;
        const std::string relative = prefix + fs::relative(entry.path(), root).generic_string();
        const std::string layer = LayerOf(relative);
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, kInclude))
                continue;
            const std::string what = CheckInclude(layer, m[1].str());
            if (!what.empty())
                findings.push_back({relative + ":" + std::to_string(number), what});
        }
    }
    return findings;
}

void ExpectNone(const std::vector<Finding>& findings) {
    for (const Finding& f : findings)
        ADD_FAILURE() << f.where << ": " << f.what;
}

} // namespace

TEST(LayerIncludes, TheRuleCatchesWhatRunsUp) {
    const struct {
        const char* layer;
        const char* included;
        bool fine;
    } cases[] = {
        {"page", "shared/EngineState.h", true},
        {"page", "page/CRedUser.h", true},
        {"page", "CRedUser.h", true},
        {"page", "vellmark/IKvRed.h", true},
        {"render", "element/ElementPage.h", true},
        {"engine", "platform/d2d/D2D1.h", true},
        {"platform/gdi", "platform/sys/SystemMetrics.h", true},
        {"page", "engine/CKvRed.h", false},
        {"render", "page/CRedFile.h", false},
        {"xml", "page/CRedFile.h", false},
        {"shared", "element/CRedElement.h", false},
        {"platform/sys", "platform/gdi/Gdi.h", false},
        {"platform/atl", "platform/com/ComBase.h", false},
        {"platform/gdi", "element/Point3D.h", false},
        {"vellmark", "platform/atl/CStringW.h", false},
        {"page", "nowhere/Thing.h", false},
        {"nowhere", "shared/Point3D.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckInclude(c.layer, c.included).empty(), c.fine)
            << c.layer << " including " << c.included;
}

TEST(LayerIncludes, NoSourceIncludesUpTheLayers) {
    ExpectNone(CheckTree(fs::path(VELLMARK_SOURCE_DIR) / "src"));
}

TEST(LayerIncludes, PublicHeadersIncludeOnlyPublicHeaders) {
    ExpectNone(CheckTree(fs::path(VELLMARK_SOURCE_DIR) / "include" / "vellmark", "vellmark/"));
}
