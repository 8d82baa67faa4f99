// Reads a page from arbitrary text (UTF-8) as a host's XML, meant for the "R360" dialect: the
// page holds an author of its own first, which a document that is refused must leave in place.
// A document that is taken is written back in the dialect, must be XML a strict parser takes,
// and must read back into a fresh page with as many elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzHost.h"
#include "io/CStringWrite.h"

// fontconfig keeps what it learns of each new face name until exit (stamps and SVG pictures name
// faces): not a leak of the reader.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// The text as a host hands it to the active page.
bool Read(const std::u16string& text) {
    return FuzzEngine().put_XmlData(CComBSTR(std::u16string_view(text))) == S_OK;
}

int ElementsShown(const CRedFile& page) {
    int count = 0;
    for (int a = 0; a < page.m_UserCount; ++a) {
        const CRedUser* user = page.GetUser(a);
        for (int i = 0; i < user->GetElementCount(); ++i)
            count += user->GetElement(i)->IsDeleted ? 0 : 1;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPage main(FUZZ_PAGE_MAIN);
    main.AddAuthor(u"Before", true);
    CRedFile& page = main.Page();
    const std::u16string text =
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!Read(text)) {
        if (page.m_UserCount != 1 || page.GetUser(0)->GetElementCount() != 1)
            std::abort(); // a refused document changed the page
        return 0;
    }
    EngineState& state = FuzzEngine().State();
    state.m_LastError = 0;
    CStringWrite out(&state);
    page.Write360Markup(&out);
    if (state.m_LastError != 0)
        return 0; // a gap is reported, not hidden
    const std::u16string written = out.m_Text.str();
    if (!FuzzIsXmlText(written))
        std::abort();
    const int shown = ElementsShown(page);
    FuzzPage copy(FUZZ_PAGE_COPY);
    if (shown > CRedUser::kMaxElements)
        return 0;
    if (!Read(written) || copy.Page().m_UserCount != 1 ||
        copy.Page().GetUser(0)->GetElementCount() != shown)
        std::abort();
    return 0;
}
