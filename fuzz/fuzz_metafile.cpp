// Metafile bytes from outside (stored pictures, the clipboard): loaded, enumerated, played into
// a small bitmap straight and turned, and played record by record with monochrome recolouring.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/support/GdiTestBitmap.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "render/Pictures.h"
#include "shared/EngineState.h"

namespace {

int CALLBACK Count(HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 1;
}

} // namespace

// fontconfig keeps what it learns of each new face name until exit: not a leak of the player.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), data);
    if (emf == nullptr) {
        return 0;
    }
    int records = 0;
    EnumEnhMetaFile(nullptr, emf, Count, &records, nullptr);
    const GdiTestBitmap target(24, 24, 32);
    const HDC dc = target.Dc();
    const RECT into{0, 0, 23, 23};
    PlayEnhMetaFile(dc, emf, &into);
    static EngineState state;
    state.m_Monochrome = 1;
    state.m_MonoColor = RGB(255, 0, 0);
    DrawEmfRotatedPart(nullptr, dc, emf, 30, RECT{0, 0, 15, 11}, RECT{0, 0, 19, 17}, state);
    DeleteEnhMetaFile(emf);
    return 0;
}
