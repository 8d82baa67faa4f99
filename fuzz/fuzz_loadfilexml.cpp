// Loads arbitrary bytes as a markup file through the interface, as a host's LoadFileXML does:
// the text decoding (byte-order marks, UTF-8, UTF-16, control characters), the parse and the
// page reader, onto a page that already holds an author. What the page then writes as XML must
// read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"

namespace {

// One file per process, rewritten for each input; its folder goes when the process ends.
const std::string& FilePath() {
    static const std::string path = [] {
        static char folder[] = "/tmp/vellmark-fuzz-loadfilexml-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        std::atexit([] {
            std::remove((std::string(folder) + "/markup.xml").c_str());
            rmdir(folder);
        });
        return std::string(folder) + "/markup.xml";
    }();
    return path;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool whole = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FilePath();
    if (!WriteFile(path, data, size))
        std::abort();
    FuzzPage page(FUZZ_PAGE_MAIN);
    page.AddAuthor(u"Before", true);
    const HRESULT hr = FuzzEngine().LoadFileXML(CComBSTR(Utf8ToUtf16(path).c_str()));
    if (hr != S_OK && hr != E_FAIL)
        std::abort();
    FuzzCheckPageReadsBack();
    return 0;
}
