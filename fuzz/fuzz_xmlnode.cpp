// Feeds arbitrary text to the XML parser. The first byte chooses how the rest becomes UTF-16 (one
// unit per byte, UTF-16LE or UTF-8) and which parse settings apply; the text lives in a buffer of
// exactly its length, with no NUL after it, so any read past its end is caught. A parsed tree is
// also written back and parsed again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/atl/Utf.h"
#include "xml/XmlDocument.h"
#include "xml/XmlNode.h"

namespace {

void Exercise(const char16_t* text, size_t length, uint8_t mode) {
    XmlParseOptions options;
    options.m_ForceParse = (mode & 0x02) != 0;
    options.m_TrimValue = (mode & 0x04) != 0;
    if (mode & 0x08)
        options.m_EscapeChar = 0;
    if (mode & 0x10)
        options.m_pEntities = nullptr;

    XmlNode node;
    if (node.Load(text, length, options)) {
        XmlWriteOptions write;
        write.m_Newline = (mode & 0x20) != 0;
        const std::u16string xml = node.GetXML(write);
        XmlNode again;
        again.Load(xml.c_str(), xml.size(), options);
        (void)node.GetText(write);
        (void)node.Find(u"Entity");
        XmlNode copy;
        copy.CopyBranch(node);
    }
    if (mode & 0x40) {
        XmlDocument document;
        document.LoadDocument(text, length, &options);
        (void)document.GetXML(XmlDefaultWriteOptions);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    size_t length;
    std::unique_ptr<char16_t[]> text;
    if (mode & 0x80) {
        // UTF-8, as markup files are read.
        const std::u16string wide =
            Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
        length = wide.size();
        text = std::make_unique<char16_t[]>(length);
        std::copy(wide.begin(), wide.end(), text.get());
    } else if (mode & 0x01) {
        // Little-endian UTF-16 units.
        length = size / 2;
        text = std::make_unique<char16_t[]>(length);
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    } else {
        // One unit per byte, which keeps markup easy for the fuzzer to find.
        length = size;
        text = std::make_unique<char16_t[]>(length);
        for (size_t i = 0; i < length; ++i)
            text[i] = data[i];
    }
    Exercise(text.get(), length, mode);
    return 0;
}
