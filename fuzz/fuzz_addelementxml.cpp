// Adds an element from arbitrary host text through AddElementXML, as a host does, to one of the
// authors of a page (the first byte of the text picks which, bad indexes included). The element's
// own fragment (ElementXML) must then be XML that adds the same element again, and the page as a
// whole must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzHost.h"

namespace {

std::u16string_view TextOf(const CRedElement* element) {
    const char16_t* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const LONG author = static_cast<LONG>(data[0] % 4) - 1; // -1 the current author, 0 to 2
    const std::u16string text = FuzzHostText(data + 1, size - 1);
    FuzzPage page(FUZZ_PAGE_MAIN);
    page.AddAuthor(u"First", true);
    page.AddAuthor(u"Second", false);
    CKvRed& engine = FuzzEngine();
    LONG handle = 0;
    if (engine.AddElementXML(author, CComBSTR(std::u16string_view(text)), &handle) != S_OK)
        return 0;
    const CRedElement* added = engine.FindElement(static_cast<DWORD>(handle));
    if (added == nullptr)
        std::abort();
    if (added->IsDeleted) {
        FuzzCheckPageReadsBack(); // a deleted element has no fragment of its own
        return 0;
    }
    BSTR xml = nullptr;
    if (engine.get_ElementXML(handle, &xml) != S_OK)
        std::abort();
    const std::u16string fragment(xml, SysStringLen(xml));
    SysFreeString(xml);
    if (!FuzzIsXmlText(fragment))
        std::abort();
    LONG again = 0;
    if (engine.AddElementXML(author, CComBSTR(std::u16string_view(fragment)), &again) != S_OK)
        std::abort();
    if (TextOf(engine.FindElement(static_cast<DWORD>(again))) != TextOf(added))
        std::abort();
    FuzzCheckPageReadsBack();
    return 0;
}
