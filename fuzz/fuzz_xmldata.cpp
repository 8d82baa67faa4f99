// Puts arbitrary host text into a page through the XmlData property, as a host does, onto a page
// that already holds an author; what the page then writes as XML must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = FuzzHostText(data, size);
    FuzzPage page(FUZZ_PAGE_MAIN);
    page.AddAuthor(u"Before", true);
    const HRESULT hr = FuzzEngine().put_XmlData(CComBSTR(std::u16string_view(text)));
    if (hr != S_OK && hr != E_FAIL)
        std::abort();
    FuzzCheckPageReadsBack();
    return 0;
}
