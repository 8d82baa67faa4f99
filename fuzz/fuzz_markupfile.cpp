// A markup file as a page opens it from disk: the bytes are written to a local file, read through
// the buffered file reader, and a file that holds no binary author set is read again as XML
// markup. Whatever is taken must be whole: every element's lists as long as it says.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../tests/support/ScratchFile.h"
#include "MarkupRoundTrip.h"
#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

namespace {

// One file per fuzzing process, rewritten for every input.
const ScratchFile& File() {
    static const ScratchFile file("vm-fuzz-markup", "markup");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !File().Write(data, size))
        return 0;
    const std::u16string path = File().WidePath();
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    CRedIO io(&state);
    if (!io.OpenRead(path.c_str()))
        return 0;
    page->LoadMarkupFile(path.c_str(), &io, TRUE);
    io.Close();
    CheckConsistent(*page);
    return 0;
}
