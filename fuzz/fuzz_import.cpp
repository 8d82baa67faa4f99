// A markup file imported into the current author of a page: the bytes are written to a local
// file and read by the import, which fits what it takes to the page. Whatever is taken must be
// whole, and every caption's parent must be an element of the author.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/support/ScratchFile.h"
#include "MarkupRoundTrip.h"
#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

namespace {

// One file for the process, rewritten for every input.
const ScratchFile& File() {
    static const ScratchFile file("vm-fuzz-import", "markup");
    return file;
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
    if (size == 0 || !File().Write(data, size))
        return 0;
    const std::u16string path = File().WidePath();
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
