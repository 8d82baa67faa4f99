// PNG bytes from outside (pictures of the R360 dialect): read into a packed DIB, which must be
// one every reader of packed DIBs accepts as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sys/GlobalMemory.h"
#include "render/PackedDib.h"
#include "xml/PngPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HGLOBAL dib = nullptr;
    if (LoadPngBytesAsDib(data, size, &dib) != S_OK) {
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
