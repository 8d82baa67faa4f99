// PNG bytes from outside (pictures of the R360 dialect): read into a packed DIB, which must be
// one every reader of packed DIBs accepts as it is. Each chunk's checksum is set right before
// reading, so that mutations inside chunks reach the decoder instead of stopping at the check.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sys/GlobalMemory.h"
#include "render/PackedDib.h"
#include "xml/PngPicture.h"

namespace {

uint32_t Big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Rewrites the checksum of every whole chunk after the signature; stops at the first chunk that
// runs past the end.
void FixChecksums(std::vector<uint8_t>& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = Big32(&png[at]);
        if (length > png.size() - at - 12)
            return;
        const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length) + 4);
        uint8_t* out = &png[at + 8 + length];
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + size_t{length};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);
    FixChecksums(png);
    HGLOBAL dib = nullptr;
    if (LoadPngBytesAsDib(png.data(), png.size(), &dib) != S_OK) {
        return 0;
    }
    const void* block = GlobalLock(dib);
    if (!CheckPackedDib(block, GlobalSize(dib), nullptr)) {
        std::abort(); // a DIB its own readers would refuse
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    return 0;
}
