// Loads arbitrary bytes as a markup file through the interface, as a host's LoadFileXML does:
// the text decoding (byte-order marks, UTF-8, UTF-16, control characters), the parse and the
// page reader, onto a page that already holds an author. What the page then writes as XML must
// read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../tests/support/ScratchFile.h"
#include "FuzzHost.h"

namespace {

// One file per process, rewritten for each input; its folder goes when the process ends.
const ScratchFile& File() {
    static const ScratchFile file("vellmark-fuzz-loadfilexml", "markup.xml");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!File().Write(data, size))
        std::abort();
    FuzzPage page(FUZZ_PAGE_MAIN);
    page.AddAuthor(u"Before", true);
    const HRESULT hr = FuzzEngine().LoadFileXML(CComBSTR(File().WidePath().c_str()));
    if (hr != S_OK && hr != E_FAIL)
        std::abort();
    FuzzCheckPageReadsBack();
    return 0;
}
