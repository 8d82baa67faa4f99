// What the engine writes as XML must read back: in a standard, strict XML parser (expat), and in
// the engine itself through the members a host calls, with the text as it was.
#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/EngineObjectTest.h"
#include "support/TestFolder.h"
#include "xml/XmlTextScan.h"

namespace fs = std::filesystem;

namespace {

// The texts a host may hand over that XML 1.0 cannot carry as they stand, beside ones it can.
const std::u16string kAwkwardText =
    u"line\vbreak \x01\x08\x0C\x0E\x1F|\xFFFE\xFFFF|\xD800 lone \xDC00|pair \U0001F600|"
    u"tab\t amp & lt < quote \" apos ' back\\slash, coded-looking \\u000B, DEL \x7F end";
// Goes out as a user's name, which expat reports from a name attribute, so it mixes control
// characters with the apostrophe, backslash and ampersand that matter inside an attribute value.
const std::u16string kAwkwardName = u"Ann\vO'Neil \x02 \\ & co";
// The literal is split because a hex escape takes every hex digit that follows: joined up, \x1B
// and the "af" of "after" would be read as the single unit \x1BAF.
const std::u16string kAwkwardCustom = u"before\x1B\x1B"
                                      u"after\x1B";

// What expat saw of a document: whether it was well-formed, and the element texts and the name
// attributes it reported, in document order.
struct StandardView {
    bool wellFormed = false;
    std::string error;
    // An element that closes with no collected text gets no entry here.
    std::vector<std::pair<std::string, std::string>> texts; // element name, its character data
    std::vector<std::string> names;                         // values of name attributes
};

// Parses the whole document in one call. The handlers are captureless lambdas, as expat's C
// callbacks require, so they reach the state through the user data pointer. The encoding given to
// XML_ParserCreate overrides any the document declares, so the bytes passed in must be UTF-8.
StandardView ParseWithExpat(const std::string& bytes) {
    struct State {
        StandardView view;
        std::vector<std::string> open;
        std::string text;
    } state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* s = static_cast<State*>(data);
            s->open.emplace_back(name);
            // One buffer serves all levels, so a start tag drops the text its parent had so far:
            // <a>x<b>y</b>z</a> reports y for b and only z for a.
            s->text.clear();
            // expat passes names and values alternately in one array that ends with a null
            // pointer, hence the step of two.
            for (int i = 0; attributes[i] != nullptr; i += 2) {
                if (std::string_view(attributes[i]) == "name")
                    s->view.names.emplace_back(attributes[i + 1]);
            }
        },
        [](void* data, const XML_Char* name) {
            auto* s = static_cast<State*>(data);
            if (!s->text.empty())
                s->view.texts.emplace_back(name, s->text);
            s->text.clear();
            s->open.pop_back();
        });
    // expat may deliver one run of text in several pieces, for instance around an entity or a line
    // break, so the pieces are appended.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        static_cast<State*>(data)->text.append(text, static_cast<size_t>(length));
    });
    // The final 1 marks the end of input; without it a document that stops with elements still
    // open would not count as an error.
    state.view.wellFormed =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    // The error code and line number belong to the parser, so they are read before it is freed.
    if (!state.view.wellFormed)
        state.view.error = XML_ErrorString(XML_GetErrorCode(parser)) + std::string(" at line ") +
                           std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return state.view;
}

// The engine's own escape removal, as a reader of the standard parser's text applies it.
std::u16string Unescaped(const std::string& utf8) {
    // expat has already turned entities such as &amp; into characters; what is left to undo are
    // the backslash codes.
    const std::u16string text = Utf8ToUtf16(utf8);
    std::u16string out;
    XmlSetString(text.data(), text.data() + text.size(), out, false, u'\\');
    return out;
}

// Gives the first match in the order the elements closed. A missing or empty element yields a
// marker such as "(no Text)", which then shows in the failed comparison.
std::string TextOf(const StandardView& view, std::string_view element) {
    for (const auto& [name, text] : view.texts) {
        if (name == element)
            return text;
    }
    return "(no " + std::string(element) + ")";
}

class XmlReadBackTest : public EngineObjectTest {
protected:
    // A page opened through the interface, active, with one author.
    CRedFile* OpenPage(const char16_t* drawing, const char16_t* author) {
        // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value;
        // callers must check the returned page for null themselves.
        EXPECT_EQ(red->OpenFile(CComBSTR(drawing)), S_OK);
        CRedFile* page = red->GetActiveFile();
        EXPECT_NE(page, nullptr);
        if (page != nullptr) {
            EXPECT_EQ(page->AddUser(author), 1);
        }
        return page;
    }

    // Needs a page that already has a current user, which OpenPage provides through AddUser.
    CRedElement* AddAwkwardElement(CRedFile& page) {
        CRedElement* e = nullptr;
        EXPECT_EQ(page.GetCurrentUser()->NewElement(&e), 1);
        e->Type = 7;
        e->SetText(kAwkwardText, true);
        e->EditAttached().CustomData.emplace(kAwkwardCustom);
        CopyFixedText(e->EditExtra().Hyperlink, u"http://host/a\vb");
        return e;
    }

    // The count of one user also shows that loading replaced the author the target page was opened
    // with. A failed ASSERT ends only this helper, not the calling test.
    static void ExpectAwkward(const CRedFile& page) {
        ASSERT_EQ(page.m_UserCount, 1);
        EXPECT_EQ(std::u16string(FixedTextView(page.GetUser(0)->m_Name)), kAwkwardName);
        ASSERT_EQ(page.GetUser(0)->GetElementCount(), 1);
        const CRedElement* e = page.GetUser(0)->GetElement(0);
        EXPECT_EQ(std::u16string(e->GetText()), kAwkwardText);
        ASSERT_TRUE(e->Attached().CustomData.has_value());
        EXPECT_EQ(*e->Attached().CustomData, kAwkwardCustom);
        EXPECT_EQ(std::u16string(FixedTextView(e->Extra().Hyperlink)), u"http://host/a\vb");
    }

    // The standard parser takes the document, and its texts are the engine's, escaped.
    static void ExpectStandardReadable(const std::string& bytes) {
        const StandardView view = ParseWithExpat(bytes);
        ASSERT_TRUE(view.wellFormed) << view.error;
        EXPECT_EQ(Unescaped(TextOf(view, "Text")), kAwkwardText);
        EXPECT_EQ(Unescaped(TextOf(view, "CustomData")), kAwkwardCustom);
        ASSERT_FALSE(view.names.empty());
        // Relies on the user's name being the first name attribute in the document.
        EXPECT_EQ(Unescaped(view.names[0]), kAwkwardName);
    }

    CComBSTR Path(const char* name) const { return CComBSTR(folder.PathOf(name).c_str()); }
    std::string Bytes(const char* name) const { return folder.Read(name); }

    TestFolder folder{"vellmark-readback"};
};

TEST_F(XmlReadBackTest, SavedFileReadsBackInAStandardParserAndInTheEngine) {
    CRedFile* page = OpenPage(u"a.dwg", kAwkwardName.c_str());
    ASSERT_NE(page, nullptr);
    AddAwkwardElement(*page);
    ASSERT_EQ(red->SaveFileXML(Path("page.xml")), S_OK);
    ExpectStandardReadable(Bytes("page.xml"));

    // The reading page starts with a different author and no element, so the checks cannot pass on
    // data left from the first page.
    OpenPage(u"b.dwg", u"Someone else");
    ASSERT_EQ(red->LoadFileXML(Path("page.xml")), S_OK);
    ExpectAwkward(*red->GetActiveFile());
}

TEST_F(XmlReadBackTest, XmlDataReadsBackInAStandardParserAndInTheEngine) {
    CRedFile* page = OpenPage(u"a.dwg", kAwkwardName.c_str());
    ASSERT_NE(page, nullptr);
    AddAwkwardElement(*page);
    BSTR xml = nullptr;
    ASSERT_EQ(red->get_XmlData(&xml), S_OK);
    // Copied by its stored length before the BSTR is freed.
    const std::u16string text(xml, SysStringLen(xml));
    SysFreeString(xml);
    ExpectStandardReadable(Utf16ToUtf8(text));

    OpenPage(u"b.dwg", u"Someone else");
    ASSERT_EQ(red->put_XmlData(CComBSTR(std::u16string_view(text))), S_OK);
    ExpectAwkward(*red->GetActiveFile());
}

TEST_F(XmlReadBackTest, ElementFragmentReadsBackInAStandardParserAndInTheEngine) {
    CRedFile* page = OpenPage(u"a.dwg", u"Ann");
    ASSERT_NE(page, nullptr);
    const CRedElement* source = AddAwkwardElement(*page);
    BSTR xml = nullptr;
    ASSERT_EQ(red->get_ElementXML(static_cast<LONG>(source->Handle), &xml), S_OK);
    const std::u16string fragment(xml, SysStringLen(xml));
    SysFreeString(xml);
    // Checked directly rather than with ExpectStandardReadable, which would look for the awkward
    // author name, while the author here is plain "Ann".
    const StandardView view = ParseWithExpat(Utf16ToUtf8(fragment));
    ASSERT_TRUE(view.wellFormed) << view.error;
    EXPECT_EQ(Unescaped(TextOf(view, "Text")), kAwkwardText);

    CRedFile* other = OpenPage(u"b.dwg", u"Bob");
    LONG handle = 0;
    ASSERT_EQ(red->AddElementXML(-1, CComBSTR(std::u16string_view(fragment)), &handle), S_OK);
    // The fragment must land with the current user of the page opened last, which had no elements
    // before.
    ASSERT_EQ(other->GetCurrentUser()->GetElementCount(), 1);
    EXPECT_EQ(std::u16string(other->GetCurrentUser()->GetElement(0)->GetText()), kAwkwardText);
}

} // namespace
