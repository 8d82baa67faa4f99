// A markup file imported into the current author of a page: the bytes are written to a local
// file and read by the import, which fits what it takes to the page. Whatever is taken must be
// whole, and every caption's parent must be an element of the author.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "MarkupRoundTrip.h"
#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char name[] = "/tmp/vm-fuzz-import-XXXXXX";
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

// One page for the process: a page builds a screen-sized back buffer, too dear for every input.
CRedFile& Page() {
    static EngineState state;
    static std::unique_ptr<CRedFile> page = [] {
        auto made = std::make_unique<CRedFile>(&state);
        made->m_DirectionX = 1;
        made->m_DirectionY = 1;
        made->m_MediaMaxX = 1000.0;
        made->m_MediaMaxY = 800.0;
        made->AddUser(u"Importer");
        return made;
    }();
    return *page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !WriteFile(FilePath(), data, size))
        return 0;
    const std::u16string path(FilePath().begin(), FilePath().end()); // the name is ASCII
    CRedFile& page = Page();
    CRedUser& user = *page.GetCurrentUser();
    while (user.GetElementCount() > 0)
        user.RemoveElement(0, FALSE);
    page.m_pOwner->m_LastError = 0;
    user.ImportFile(path.c_str());
    CheckConsistent(page);
    for (int i = 0; i < user.GetElementCount(); ++i) {
        const CRedElement& e = *user.GetElement(i);
        if (e.Associated != 0 && user.FindElement(e.Associated) == nullptr)
            std::abort();
    }
    return 0;
}
