// A markup file as a page opens it from disk: the bytes are written to a local file, read through
// the buffered file reader, and a file that holds no binary author set is read again as XML
// markup. Whatever is taken must be whole: every element's lists as long as it says.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "MarkupRoundTrip.h"
#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

namespace {

// One file per fuzzing process, rewritten for every input.
const std::string& FilePath() {
    static const std::string path = [] {
        char name[] = "/tmp/vm-fuzz-markup-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !WriteFile(FilePath(), data, size))
        return 0;
    const std::u16string path(FilePath().begin(), FilePath().end()); // the name is ASCII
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
