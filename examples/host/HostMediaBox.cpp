#include "HostMediaBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr char kBinaryMagic[] = "Vantrell Software Markup Format";
constexpr size_t kBinaryHeaderSize = 136;
// The header's fields this host reads.
constexpr size_t kDirectionXAt = 52, kDirectionYAt = 56, kMediaAt = 88;
// Headers are at the start; the XML Header comes before the first author.
constexpr size_t kReadLimit = 1 << 16;

double ReadDouble(const std::vector<char>& bytes, size_t at) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | uint8_t(bytes[at + size_t(i)]);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int32_t ReadInt(const std::vector<char>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return static_cast<int32_t>(v);
}

SHORT Direction(int32_t value) {
    return value < 0 ? SHORT(-1) : SHORT(1);
}

// The number in <tag>number</tag>, if the text holds one.
bool FindXmlNumber(const std::string& text, const char* tag, double& value) {
    const std::string open = std::string("<") + tag + ">";
    const size_t at = text.find(open);
    if (at == std::string::npos)
        return false;
    const char* start = text.c_str() + at + open.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start)
        return false;
    value = v;
    return true;
}

bool IsUsable(const MediaBox& b) {
    return std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) &&
           std::isfinite(b.maxY) && b.maxX - b.minX > 0 && b.maxY - b.minY > 0 &&
           b.maxX - b.minX < 1e12 && b.maxY - b.minY < 1e12;
}

MediaBox FromBinary(const std::vector<char>& bytes) {
    MediaBox box;
    box.directionX = Direction(ReadInt(bytes, kDirectionXAt));
    box.directionY = Direction(ReadInt(bytes, kDirectionYAt));
    box.minX = ReadDouble(bytes, kMediaAt);
    box.minY = ReadDouble(bytes, kMediaAt + 8);
    box.maxX = ReadDouble(bytes, kMediaAt + 24);
    box.maxY = ReadDouble(bytes, kMediaAt + 32);
    return box;
}

MediaBox FromXml(const std::string& text) {
    MediaBox box;
    FindXmlNumber(text, "MediaMinX", box.minX);
    FindXmlNumber(text, "MediaMaxX", box.maxX);
    FindXmlNumber(text, "MediaMinY", box.minY);
    FindXmlNumber(text, "MediaMaxY", box.maxY);
    double direction = 1.0;
    if (FindXmlNumber(text, "DirectionX", direction))
        box.directionX = direction < 0 ? SHORT(-1) : SHORT(1);
    if (FindXmlNumber(text, "DirectionY", direction))
        box.directionY = direction < 0 ? SHORT(-1) : SHORT(1);
    return box;
}

} // namespace

MediaBox ReadMediaBox(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes;
    bytes.reserve(kReadLimit);
    std::istreambuf_iterator<char> it(in), end;
    for (; it != end && bytes.size() < kReadLimit; ++it)
        bytes.push_back(*it);
    MediaBox box;
    if (bytes.size() >= kBinaryHeaderSize &&
        std::memcmp(bytes.data(), kBinaryMagic, sizeof kBinaryMagic) == 0)
        box = FromBinary(bytes);
    else
        box = FromXml(std::string(bytes.begin(), bytes.end()));
    return IsUsable(box) ? box : MediaBox();
}

HostView FitMediaBox(const MediaBox& box, double maxPixels) {
    HostView view;
    view.minX = box.minX;
    view.maxX = box.maxX;
    view.minY = box.minY;
    view.maxY = box.maxY;
    view.directionX = SHORT(-box.directionX);
    view.directionY = box.directionY;
    view.scale = maxPixels / std::max(box.maxX - box.minX, box.maxY - box.minY);
    return view;
}

std::string FileStem(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name.empty() ? std::string("markup") : name;
}
