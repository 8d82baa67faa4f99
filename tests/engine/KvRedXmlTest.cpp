/*
 * Checks how markup leaves and enters a page: one element as an XML fragment, the whole page as a
 * string or file, and the selected elements as an XML or binary export. Saved views and a few
 * stored settings are tested as well. Most calls on the engine object work on the page at
 * m_ActiveFile, so a test typically writes from one page, switches the index and reads into
 * another. Texts, names and handles are then compared on the page objects themselves, and files go
 * into the fixture's test folder.
 */
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/EngineObjectTest.h"
#include "support/TestFolder.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// An engine object with pages put straight into its table, as the page members would.
class KvRedXmlTest : public EngineObjectTest {
protected:
    // Appends the page without activating it: the first page of a test sits at index 0, which is
    // already current, and later ones need Activate. The table owns the page through AdoptPage and
    // the returned pointer is only borrowed. The table's limit is not checked.
    CRedFile* OpenPage(const char16_t* pageName) {
        EngineState& s = red->State();
        auto* page = new CRedFile(&s);
        CopyFixedText(page->m_PageName, pageName);
        s.m_Files[s.m_FileCount++] = AdoptPage(page);
        return page;
    }
    // Takes a position in the table, not a name, and does not check it against the page count.
    void Activate(int index) { red->State().m_ActiveFile = index; }

    // The new element stays in the author's list; callers get a borrowed pointer to it.
    static CRedElement* Add(CRedUser* user, int16_t type, const char16_t* text) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = type;
        e->SetText(text, true);
        return e;
    }

    CComBSTR Path(const char* name) const { return CComBSTR(folder.PathOf(name).c_str()); }

    // Must stay declared before dir, because members are initialised in that order and dir refers
    // to this object.
    TestFolder folder{"vellmark-kvredxml"};
    const fs::path& dir = folder.Dir();
};

// With no page open, calls that hand over or take in markup fail. Saving the page, reading the
// rotation and the saved-view calls answer S_OK and do nothing, so S_OK from SaveFileXML does not
// prove that a file exists.
TEST_F(KvRedXmlTest, WithoutAPage) {
    BSTR text = nullptr;
    LONG value = 77;
    EXPECT_EQ(red->SaveFileXML(Path("x.xml")), S_OK);
    EXPECT_FALSE(fs::exists(dir / "x.xml"));
    EXPECT_EQ(red->get_XmlData(&text), E_FAIL);
    EXPECT_EQ(red->put_XmlData(CComBSTR(u"<VantrellMarkup/>")), E_FAIL);
    EXPECT_EQ(red->LoadFileXML(Path("x.xml")), E_FAIL);
    EXPECT_EQ(red->AddElementXML(-1, CComBSTR(u"<R><Entity/></R>"), &value), E_FAIL);
    EXPECT_EQ(red->ExportSelectedItems(Path("x.xml"), KV_FORMAT_XML), E_FAIL);
    EXPECT_EQ(red->get_SavedRotation(&value), S_OK);
    EXPECT_EQ(red->get_SavedViews(&value), S_OK);
    EXPECT_EQ(value, 0);
    value = 77;
    EXPECT_EQ(red->GetSavedViewName(0, &text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(red->DeleteSavedView(CComBSTR(u"a")), S_OK);
}

TEST_F(KvRedXmlTest, ElementFragmentsTravelBetweenPages) {
    CRedFile* first = OpenPage(u"Sheet A");
    first->AddUser(u"Ann");
    // The text holds characters with a meaning in XML and comes back intact only if they are
    // escaped on writing and restored on reading.
    CRedElement* source = Add(first->GetCurrentUser(), 7, u"a <note> & 'quote'");
    // Gives the source a layout name of its own; the copy must still end up with the layout of the
    // page that receives it.
    CopyFixedText(source->Layout, u"Other layout");
    BSTR xml = nullptr;
    ASSERT_EQ(red->get_ElementXML(static_cast<LONG>(source->Handle), &xml), S_OK);
    // Copied with its stored length before the BSTR is freed.
    const std::u16string fragment(xml, SysStringLen(xml));
    SysFreeString(xml);
    // rfind from position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(fragment.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellMarkup>\r\n"
                             u"<Entity>\r\n",
                             0),
              0u);
    // The ending is 30 characters with the line ends: 11 for the entity line and 19 for the root
    // line.
    EXPECT_EQ(fragment.substr(fragment.size() - 30), u"</Entity>\r\n</VantrellMarkup>\r\n");

    CRedFile* second = OpenPage(u"Sheet B");
    second->AddUser(u"Bob");
    Activate(1);
    LONG handle = 0;
    // An author of -1 means the current one; numbers from 0 up are author indexes, as in the
    // second call below.
    ASSERT_EQ(red->AddElementXML(-1, CComBSTR(fragment.c_str()), &handle), S_OK);
    ASSERT_EQ(second->GetCurrentUser()->GetElementCount(), 1);
    const CRedElement* copy = second->GetCurrentUser()->GetElement(0);
    EXPECT_EQ(static_cast<uint32_t>(handle), copy->Handle);
    EXPECT_EQ(copy->Type, 7);
    EXPECT_EQ(std::u16string(copy->GetText()), u"a <note> & 'quote'");
    EXPECT_EQ(Str(copy->View), u"Sheet B"); // the page's names, whatever the record said
    EXPECT_EQ(Str(copy->Layout), Str(second->m_LayoutName));
    EXPECT_EQ(second->RedlinesChanged, 1u);

    // The same fragment again on that page: its handle is taken now.
    LONG again = 0;
    ASSERT_EQ(red->AddElementXML(0, CComBSTR(fragment.c_str()), &again), S_OK);
    EXPECT_NE(again, handle);

    // Deleted elements have no record.
    Activate(0);
    // The element stays in the list when marked, so its handle is still found and the answer is
    // S_OK with an empty root. Only an unknown handle gives E_FAIL.
    source->IsDeleted = 1;
    ASSERT_EQ(red->get_ElementXML(static_cast<LONG>(source->Handle), &xml), S_OK);
    EXPECT_EQ(std::u16string(xml, SysStringLen(xml)),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellMarkup>\r\n"
              u"</VantrellMarkup>\r\n");
    SysFreeString(xml);
    EXPECT_EQ(red->get_ElementXML(0x7FFFFFFF, &xml), E_FAIL);
}

TEST_F(KvRedXmlTest, AddedElementIsFoundByTheHandleAnswered) {
    CRedFile* page = OpenPage(u"P");
    page->AddUser(u"Ann");
    // Handles a record may carry but that are awkward to take over: zero, 268435456 (0x10000000),
    // and -5, which is 0xFFFFFFFB as an unsigned number. Whatever the record says, the answered
    // handle must find the element.
    for (const char16_t* stored : {u"0", u"268435456", u"-5"}) {
        SCOPED_TRACE(Utf16ToUtf8(stored));
        const std::u16string xml =
            std::u16string(u"<VantrellMarkup><Entity><Type>7</Type><Handle>") + stored +
            u"</Handle></Entity></VantrellMarkup>";
        LONG handle = 0;
        ASSERT_EQ(red->AddElementXML(-1, CComBSTR(xml.c_str()), &handle), S_OK);
        const CRedElement* found = red->FindElement(static_cast<DWORD>(handle));
        ASSERT_NE(found, nullptr);
        EXPECT_NE(found->Handle, 0u);
    }
}

TEST_F(KvRedXmlTest, FragmentsThatMakeNoElement) {
    CRedFile* page = OpenPage(u"P");
    LONG handle = 0;
    const CComBSTR good(u"<VantrellMarkup><Entity><Type>3</Type></Entity></VantrellMarkup>");
    EXPECT_EQ(red->AddElementXML(-1, good, &handle), E_FAIL); // no current author
    page->AddUser(u"Ann");
    // One call of AddElementXML with its author argument, its fragment and the expected result.
    struct Case {
        LONG user;
        const char16_t* xml;
        HRESULT result;
    };
    // The last two rows use a good fragment, so only the author index can be at fault: the page
    // has one author, which makes 1 too high, and -2 is below the special -1. These rows point
    // into the buffer of "good", which must outlive the table.
    const Case cases[] = {
        {-1, u"<Entity><Type>3</Type></Entity>", E_FAIL}, // the record without a root
        {-1, u"not markup", E_FAIL},
        {-1, u"", E_FAIL},
        {1, good, E_INVALIDARG},
        {-2, good, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(red->AddElementXML(c.user, CComBSTR(c.xml), &handle), c.result)
            << static_cast<int>(c.user);
        // Checked after every row, so a refusal that still added an element is noticed at once.
        EXPECT_EQ(page->GetCurrentUser()->GetElementCount(), 0);
    }
    EXPECT_EQ(red->AddElementXML(-1, good, nullptr), E_POINTER);
    EXPECT_EQ(red->AddElementXML(0, good, &handle), S_OK);
    EXPECT_EQ(page->GetCurrentUser()->GetElement(0)->Type, 3);
}

TEST_F(KvRedXmlTest, PageAsTextAndAsFile) {
    CRedFile* page = OpenPage(u"P");
    page->AddUser(u"Ann");
    // The line break is the point here: CR LF survives the trip through a string, but comes back
    // as LF alone from the file.
    Add(page->GetCurrentUser(), 4, u"one\r\ntwo");
    BSTR text = nullptr;
    ASSERT_EQ(red->get_XmlData(&text), S_OK);
    const CComBSTR document(text);
    SysFreeString(text);

    CRedFile* other = OpenPage(u"Q");
    other->AddUser(u"Old");
    Activate(1);
    // Texts that hold no markup leave the page as it was and say so.
    for (const char16_t* bad :
         {u"no markup here", u"<VantrellMarkup><Header/></VantrellMarkup>", u"<Users/>"}) {
        EXPECT_EQ(red->put_XmlData(CComBSTR(bad)), E_FAIL);
        ASSERT_EQ(other->m_UserCount, 1);
        EXPECT_EQ(Str(other->GetUser(0)->m_Name), u"Old");
    }
    // The page's content is replaced, not merged: Old is gone and Ann is the only author.
    ASSERT_EQ(red->put_XmlData(document), S_OK);
    ASSERT_EQ(other->m_UserCount, 1);
    EXPECT_EQ(Str(other->GetUser(0)->m_Name), u"Ann");
    EXPECT_EQ(std::u16string(other->GetUser(0)->GetElement(0)->GetText()), u"one\r\ntwo");

    ASSERT_EQ(red->SaveFileXML(Path("page.xml")), S_OK);
    // A missing folder is not created; the save fails.
    EXPECT_EQ(red->SaveFileXML(Path("missing/page.xml")), E_FAIL);
    Activate(0);
    // Removes the only author, so the one found after loading must come from the file.
    page->DeleteUser(0);
    ASSERT_EQ(red->LoadFileXML(Path("page.xml")), S_OK);
    ASSERT_EQ(page->m_UserCount, 1);
    EXPECT_EQ(std::u16string(page->GetUser(0)->GetElement(0)->GetText()), u"one\ntwo");
    EXPECT_EQ(red->LoadFileXML(Path("missing.xml")), E_FAIL);
}

TEST_F(KvRedXmlTest, ExportOfTheSelection) {
    CRedFile* page = OpenPage(u"P");
    page->AddUser(u"Ann");
    Add(page->GetCurrentUser(), 4, u"left out");
    // Only this element is selected, so the entity count must be 1 and the other text must not
    // appear anywhere in the file.
    Add(page->GetCurrentUser(), 5, u"exported")->Selected = 1;
    ASSERT_EQ(red->ExportSelectedItems(Path("sel.xml"), KV_FORMAT_XML), S_OK);
    std::ifstream in(dir / "sel.xml", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find("<Entities count='1'>"), std::string::npos);
    EXPECT_NE(saved.find("<Text>exported</Text>"), std::string::npos);
    EXPECT_EQ(saved.find("left out"), std::string::npos);
    // A number cast to the enum that is neither the XML nor the binary format.
    EXPECT_EQ(red->ExportSelectedItems(Path("sel.xml"), static_cast<KV_EXPORT_FORMATS>(2)), E_FAIL);

    // The binary export holds the header and one block of the selected elements; a page read
    // from it finds just those.
    ASSERT_EQ(red->ExportSelectedItems(Path("sel.xcm"), KV_FORMAT_XCM), S_OK);
    // The new page is not activated, so red keeps exporting from P while the file is read directly
    // into this page object.
    CRedFile* reader = OpenPage(u"Q");
    CRedIO io(reader->m_pOwner);
    const std::u16string selPath = Utf8ToUtf16((dir / "sel.xcm").string());
    ASSERT_TRUE(io.OpenRead(selPath.c_str()));
    EXPECT_GT(reader->LoadMarkupFile(selPath.c_str(), &io, FALSE), 0);
    io.Close();
    ASSERT_EQ(reader->m_UserCount, 1);
    ASSERT_EQ(reader->GetUser(0)->GetElementCount(), 1);
    EXPECT_EQ(std::u16string(reader->GetUser(0)->GetElement(0)->GetText()), u"exported");
    EXPECT_EQ(red->ExportSelectedItems(Path("none/sel.xml"), KV_FORMAT_XML), E_FAIL);
}

TEST_F(KvRedXmlTest, BinaryExportOfAnEmptyAuthorWritesNothing) {
    CRedFile* page = OpenPage(u"P");
    page->AddUser(u"Ann");
    // The author has no elements, so the export fails and must not leave an empty file behind.
    EXPECT_EQ(red->ExportSelectedItems(Path("empty.xcm"), KV_FORMAT_XCM), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.xcm"));
}

TEST_F(KvRedXmlTest, SavedViewsAndRotation) {
    OpenPage(u"P");
    ASSERT_EQ(red->AddSavedView(CComBSTR(u"Plan A"), 1, 2, 1.5, 90.0, 10.0, 20.0), S_OK);
    // Names that differ only in case may stand side by side. Lookups ignore case and take the
    // first match: "PLAN A" finds the view with layout 1 and page 2, and deleting "Plan a" removes
    // that same view, leaving "plan a" at index 0.
    ASSERT_EQ(red->AddSavedView(CComBSTR(u"plan a"), 3, 4, 2.5, 0.0, 0.0, 0.0), S_OK);
    LONG count = 0;
    ASSERT_EQ(red->get_SavedViews(&count), S_OK);
    EXPECT_EQ(count, 2);
    LONG layout = 0, pageIndex = 0;
    double scale = 0, rotation = 0, left = 0, top = 0;
    BSTR user = nullptr;
    DATE saved = 0;
    ASSERT_EQ(red->GetSavedViewInfo(CComBSTR(u"PLAN A"), &layout, &pageIndex, &scale, &rotation,
                                    &left, &top, &user, &saved),
              S_OK);
    EXPECT_EQ(layout, 1);
    EXPECT_EQ(pageIndex, 2);
    EXPECT_EQ(scale, 1.5);
    EXPECT_EQ(top, 20.0);
    EXPECT_GT(saved, 0.0);
    // The user name is handed to the caller, who has to free it.
    SysFreeString(user);
    EXPECT_EQ(red->GetSavedViewInfo(CComBSTR(u"none"), &layout, &pageIndex, &scale, &rotation,
                                    &left, &top, &user, &saved),
              E_FAIL);
    ASSERT_EQ(red->DeleteSavedView(CComBSTR(u"Plan a")), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(red->GetSavedViewName(0, &name), S_OK);
    EXPECT_EQ(std::u16string(name), u"plan a");
    SysFreeString(name);
    EXPECT_EQ(red->GetSavedViewName(1, &name), E_FAIL);
    EXPECT_EQ(red->GetSavedViewName(-1, &name), E_FAIL);
    EXPECT_EQ(red->DeleteSavedView(CComBSTR(u"gone")), E_FAIL);
    // One view is left, and i from 1 to 98 adds 98 more, which makes 99. That is the limit, so the
    // next one is refused. The repeated name shows that names need not be unique.
    for (int i = 1; i < 99; ++i)
        ASSERT_EQ(red->AddSavedView(CComBSTR(u"v"), 0, 0, 1, 0, 0, 0), S_OK);
    EXPECT_EQ(red->AddSavedView(CComBSTR(u"v"), 0, 0, 1, 0, 0, 0), E_FAIL);

    LONG rotationValue = 0;
    ASSERT_EQ(red->put_SavedRotation(270), S_OK);
    ASSERT_EQ(red->get_SavedRotation(&rotationValue), S_OK);
    EXPECT_EQ(rotationValue, 270);
    ASSERT_EQ(red->put_ExportTextEntities(1), S_OK);
    ASSERT_EQ(red->get_ExportTextEntities(&rotationValue), S_OK);
    EXPECT_EQ(rotationValue, 1);
}

} // namespace
