// SVG pictures from outside, drawn through the adapter into a small PNG: any text must load or
// be refused, and whatever is drawn must be a PNG of at most the size asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "xml/SvgPicture.h"

// fontconfig keeps what it learns of each new face name until exit: not a leak of the adapter.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the size of the square, small enough to keep each run short.
    const int32_t side = 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<svg::Document> document = svg::Document::loadFromData(text);
    if (!document)
        return 0;
    const svg::Bitmap bitmap = document->renderToBitmap(side, side, 0xFFFFFFFF);
    if (!bitmap.isNull() && (bitmap.width() != side || bitmap.height() != side))
        std::abort();
    std::vector<uint8_t> png;
    if (ConvertSvgToPngBytes(text.c_str(), side, &png) == 1 &&
        (png.size() < 8 || png[0] != 0x89 || png[1] != 'P'))
        std::abort();
    return 0;
}
