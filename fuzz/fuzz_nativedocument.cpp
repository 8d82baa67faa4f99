// Reads a page from arbitrary native XML text (UTF-8), as the property put of XmlData does: the
// text is parsed, read into a page that already holds an author, written back and read again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "element/CRedElement.h"
#include "io/CStringWrite.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "xml/XmlNode.h"

namespace {

void ReadInto(CRedFile& page, const std::u16string& text) {
    XmlParseOptions options;
    XmlNode root;
    if (root.Load(text.c_str(), text.size(), options) != nullptr)
        page.ReadMarkupXml(&root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EngineState state;
    state.m_LastError = 0;
    CRedFile page(&state);
    if (page.AddUser(u"Before")) {
        CRedElement* element = nullptr;
        if (page.GetCurrentUser()->NewElement(&element))
            element->Handle = kFirstElementHandle + 3;
    }
    ReadInto(page, Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
    CStringWrite out(&state);
    page.WriteMarkupXml(&out, 0);
    CRedFile again(&state);
    ReadInto(again, out.m_Text.str());
    return 0;
}
