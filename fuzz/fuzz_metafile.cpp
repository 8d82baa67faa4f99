// Metafile bytes from outside (stored pictures, the clipboard): loaded, enumerated, played into
// a small bitmap straight and turned, and played record by record with monochrome recolouring.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {40, 24, 24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT into{0, 0, 23, 23};
    PlayEnhMetaFile(dc, emf, &into);
    static EngineState state;
    state.m_Monochrome = 1;
    state.m_MonoColor = RGB(255, 0, 0);
    DrawEmfRotatedPart(nullptr, dc, emf, 30, RECT{0, 0, 15, 11}, RECT{0, 0, 19, 17}, state);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    return 0;
}
