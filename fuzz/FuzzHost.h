// What the fuzz targets that drive the engine as a host share: one engine object for the process,
// pages opened and closed through the interface, and the check that what the engine writes as
// XML is XML it and any standard parser read back.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "xml/XmlTextScan.h"

// The pages the targets use, opened once through the interface by these drawing names: a page
// builds a screen-sized back buffer, too dear to make for every input.
enum FuzzPageSlot { FUZZ_PAGE_MAIN = 0, FUZZ_PAGE_COPY = 1 };
constexpr const char16_t* kFuzzDrawings[] = {u"fuzz.dwg", u"fuzz-copy.dwg"};

// The engine object lives as long as the process, with its pages.
inline CKvRed& FuzzEngine() {
    static CKvRed* engine = [] {
        IKvRed* object = nullptr;
        if (CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object)) != S_OK)
            std::abort();
        auto* red = static_cast<CKvRed*>(object);
        for (const char16_t* drawing : kFuzzDrawings) {
            if (red->OpenFile(CComBSTR(drawing)) != S_OK)
                std::abort();
        }
        return red;
    }();
    return *engine;
}

// One of the pages, made active and emptied as a host would empty it (a document without
// authors put through XmlData), with its handles counted from the start again, so that each
// input meets the same page.
class FuzzPage {
public:
    explicit FuzzPage(FuzzPageSlot slot) {
        CKvRed& engine = FuzzEngine();
        engine.State().m_ActiveFile = slot;
        m_Page = engine.GetActiveFile();
        if (m_Page == nullptr ||
            engine.put_XmlData(CComBSTR(u"<VantrellMarkup><Header/><Users/></VantrellMarkup>")) !=
                S_OK)
            std::abort();
        m_Page->ElementHandleCounter() = kFirstElementHandle;
        m_Page->RedlinesChanged = 0;
    }

    CRedFile& Page() { return *m_Page; }
    // An author, with one element of its own when asked, as a page a host works on has.
    void AddAuthor(const char16_t* name, bool withElement) {
        if (!m_Page->AddUser(name) || !withElement)
            return;
        CRedElement* element = nullptr;
        m_Page->GetCurrentUser()->NewElement(&element);
    }

private:
    CRedFile* m_Page = nullptr;
};

// Host text from fuzz bytes: the first byte chooses UTF-16 little-endian units as they stand
// (lone surrogates and all, as a host may pass them) or UTF-8; the rest is the text.
inline std::u16string FuzzHostText(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    if ((data[0] & 1) == 0)
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

// Every unit of written XML is one XML 1.0 can carry: a surrogate only as half of a pair.
inline bool FuzzCarriesOnlyXmlUnits(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (XmlCannotCarry(c))
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// What the engine writes is XML: every unit one XML can carry, and a document a strict standard
// parser (expat) takes whole.
inline bool FuzzIsXmlText(std::u16string_view text) {
    if (!FuzzCarriesOnlyXmlUnits(text))
        return false;
    const std::string bytes = Utf16ToUtf8(text);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr)
        std::abort();
    const bool wellFormed =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return wellFormed;
}

// The active page written as XML must be XML, and a fresh page must read it back whole: as many
// authors, each with as many elements.
inline void FuzzCheckPageReadsBack() {
    CKvRed& engine = FuzzEngine();
    CRedFile* page = engine.GetActiveFile();
    if (page == nullptr)
        std::abort();
    BSTR xml = nullptr;
    if (engine.get_XmlData(&xml) != S_OK)
        return; // a write gap (no memory) is reported, not hidden
    const std::u16string text(xml, SysStringLen(xml));
    SysFreeString(xml);
    if (!FuzzIsXmlText(text))
        std::abort();
    FuzzPage copy(FUZZ_PAGE_COPY);
    if (engine.put_XmlData(CComBSTR(std::u16string_view(text))) != S_OK)
        std::abort();
    if (copy.Page().m_UserCount != page->m_UserCount)
        std::abort();
    for (int i = 0; i < page->m_UserCount; ++i) {
        if (copy.Page().GetUser(i)->GetElementCount() != page->GetUser(i)->GetElementCount())
            std::abort();
    }
}
