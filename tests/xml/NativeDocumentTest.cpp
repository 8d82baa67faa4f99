/*
 * Tests a whole page of markup as XML: authors with their elements, the header in front of them,
 * and the files it is saved to and loaded from. The fixture's Write and Read go through strings in
 * memory, while the file tests place bytes in a temporary folder and load them by path. The two
 * routes differ in line breaks, as a file is decoded as text before it is parsed. Many cases first
 * give the page an author of its own, because the question is whether reading replaced the
 * contents or left them untouched. The last group reads headers alone, without a page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "io/CStringWrite.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/FakePageTransform.h"
#include "support/TestFolder.h"
#include "support/TestText.h"
#include "xml/NativeMarkupDocument.h"
#include "xml/XmlNode.h"

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const std::string& text) {
    return Utf8ToUtf16(text);
}

// All pages of a test share one engine state, so the last error seen there may come from any of
// them.
class NativeDocumentTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedFile> MakePage() { return std::make_unique<CRedFile>(&state); }

    // An element of the author with a type, a text and two points.
    CRedElement* Add(CRedUser& user, int16_t type, const char16_t* text) {
        CRedElement* e = nullptr;
        EXPECT_TRUE(user.NewElement(&e));
        e->Type = type;
        e->SetText(text, true);
        e->SetPoints(std::vector<Point3D>{{1.5, 2.5, 0.0}, {10.0, -4.25, 0.0}});
        return e;
    }

    // A write of the whole page can change it: elements deleted while still new are dropped first.
    // Pointers to such elements must not be used afterwards.
    std::u16string Write(CRedFile& page, BOOL selectedOnly = 0) {
        CStringWrite out(&state);
        EXPECT_EQ(page.WriteMarkupXml(&out, selectedOnly), 1);
        return out.m_Text.str();
    }

    // Returns -1 when the text does not parse, which keeps that apart from the 0 and 1 of
    // ReadMarkupXml.
    int Read(CRedFile& page, const std::u16string& text) {
        XmlParseOptions options;
        XmlNode root;
        if (root.Load(text.c_str(), text.size(), options) == nullptr)
            return -1;
        return page.ReadMarkupXml(&root);
    }

    std::u16string PathOf(const char* name) const { return folder.PathOf(name); }

    EngineState state;
    ScopedPageTransformClass transforms;
    TestFolder folder{"vellmark-native"};
    // Refers into folder, so it has to be declared after it.
    const fs::path& dir = folder.Dir();
};

TEST_F(NativeDocumentTest, PageRoundTripKeepsAuthorsElementsAndMirroredAxes) {
    auto page = MakePage();
    // Different signs on the two axes, so that swapping them in the header would be noticed.
    page->m_DirectionX = -1;
    page->m_DirectionY = 1;
    page->m_OriginalScaling = 2.5;
    page->m_OriginalTranslationX = 10.0;
    page->m_OriginalTranslationY = -20.0;
    page->m_MediaMinX = 1.0;
    page->m_MediaMaxX = 800.0;
    page->m_MediaMinY = 2.0;
    page->m_MediaMaxY = 600.0;
    ASSERT_TRUE(page->AddUser(u"Ann O'Hara & \\Co"));
    // An author without elements still gets a User record, which keeps Bob at index 2 in the copy.
    ASSERT_TRUE(page->AddUser(u"Empty"));
    ASSERT_TRUE(page->AddUser(u"Bob"));
    CRedElement* a1 = Add(*page->GetUser(0), 4, u"first");
    CRedElement* a2 = Add(*page->GetUser(0), 7, u"two\r\nlines");
    CRedElement* b1 = Add(*page->GetUser(2), 9, u"bob's");
    // Noted before writing, to be compared with the handles the copy ends up with.
    const uint32_t handles[] = {a1->Handle, a2->Handle, b1->Handle};

    const std::u16string text = Write(*page);
    // Compares the start of the text up to the year, since the time that follows changes from run
    // to run. In the name the apostrophe and ampersand become entities and the backslash is
    // doubled.
    EXPECT_EQ(text.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrellMarkup>\r\n"
                         u"<Header>\r\n<FileVersion>0xB500</FileVersion>\r\n"
                         u"<Scale>2.5000</Scale>\r\n<OrigoX>10.0000</OrigoX>\r\n"
                         u"<OrigoY>-20.0000</OrigoY>\r\n<MediaMinX>1.0000</MediaMinX>\r\n"
                         u"<MediaMaxX>800.0000</MediaMaxX>\r\n<MediaMinY>2.0000</MediaMinY>\r\n"
                         u"<MediaMaxY>600.0000</MediaMaxY>\r\n<MediaMinZ>0.0000</MediaMinZ>\r\n"
                         u"<MediaMaxZ>0.0000</MediaMaxZ>\r\n<DirectionY>1</DirectionY>\r\n"
                         u"<DirectionX>-1</DirectionX>\r\n</Header>\r\n<Users count='3'>\r\n"
                         u"<User name='Ann O&apos;Hara &amp; \\\\Co'>\r\n<Time year=",
                         0),
              0u);
    EXPECT_NE(text.find(u"<User name='Empty'>\r\n<Time "), std::u16string::npos);
    EXPECT_NE(text.find(u"'/><Entities count='0'>\r\n</Entities>\r\n</User>\r\n"),
              std::u16string::npos);
    // The two closing lines are 10 and 19 units long with their line breaks, 29 together.
    EXPECT_EQ(text.substr(text.size() - 29), u"</Users>\r\n</VantrellMarkup>\r\n");

    auto copy = MakePage();
    // Reading replaces the authors and does not add to them: this one must be gone, leaving 3 and
    // not 4.
    ASSERT_TRUE(copy->AddUser(u"Old"));
    ASSERT_EQ(Read(*copy, text), 1);
    // The values of the header are kept in m_Header, apart from the page's own members of the same
    // meaning.
    EXPECT_EQ(copy->m_Header.DirectionX, -1);
    EXPECT_EQ(copy->m_Header.DirectionY, 1);
    EXPECT_EQ(copy->m_Header.Version, 0xB500);
    EXPECT_EQ(copy->m_Header.Scale, 2.5);
    EXPECT_EQ(copy->m_Header.OrigoY, -20.0);
    EXPECT_EQ(copy->m_Header.MediaMaxX, 800.0);
    EXPECT_EQ(copy->m_Header.MediaMinY, 2.0);
    EXPECT_EQ(copy->m_DirectionX, 0); // the header is not applied to the page
    ASSERT_EQ(copy->m_UserCount, 3);
    EXPECT_EQ(Str(copy->GetUser(0)->m_Name), u"Ann O'Hara & \\Co");
    EXPECT_EQ(Str(copy->GetUser(1)->m_Name), u"Empty");
    EXPECT_EQ(Str(copy->GetUser(2)->m_Name), u"Bob");
    // The last author read becomes the current one.
    EXPECT_EQ(copy->GetCurrentUser(), copy->GetUser(2));
    EXPECT_EQ(copy->Ok2Save, 1u);
    ASSERT_EQ(copy->GetUser(0)->GetElementCount(), 2);
    EXPECT_EQ(copy->GetUser(1)->GetElementCount(), 0);
    ASSERT_EQ(copy->GetUser(2)->GetElementCount(), 1);
    const CRedElement* read[] = {copy->GetUser(0)->GetElement(0), copy->GetUser(0)->GetElement(1),
                                 copy->GetUser(2)->GetElement(0)};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read[i]->Handle, handles[i]);
    EXPECT_EQ(read[1]->Type, 7);
    EXPECT_EQ(std::u16string(read[1]->GetText()), u"two\r\nlines"); // CR LF kept in memory
    EXPECT_EQ(read[2]->Points[1].y, -4.25);
    // The kept handles moved the counter on: a new element gets a handle of its own.
    CRedElement* fresh = Add(*copy->GetUser(1), 1, u"new");
    // The new element goes to the author who had none, yet its handle must differ from those of
    // the others: handles are unique per page, not per author.
    for (uint32_t h : handles)
        EXPECT_NE(fresh->Handle, h);
}

TEST_F(NativeDocumentTest, DeletedAndSelectedElements) {
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"A"));
    CRedUser& user = *page->GetUser(0);
    CRedElement* stored = Add(user, 1, u"stored");
    stored->NoStamp = 0; // as read from a binary file
    stored->IsDeleted = 1;
    CRedElement* kept = Add(user, 2, u"kept");
    CRedElement* gone = Add(user, 3, u"gone"); // deleted while new: purged before writing
    gone->IsDeleted = 1;
    kept->Selected = 1;

    const std::u16string selected = Write(*page, 1);
    // With just the selection written, the count covers the one selected element and not the three
    // the author holds.
    EXPECT_NE(selected.find(u"<Entities count='1'>"), std::u16string::npos);
    EXPECT_EQ(user.GetElementCount(), 3); // no purge in this mode
    EXPECT_NE(selected.find(u"<Text>kept</Text>"), std::u16string::npos);
    EXPECT_EQ(selected.find(u"<Text>stored</Text>"), std::u16string::npos);

    const std::u16string whole = Write(*page);
    // Writing the whole page dropped the element deleted while new. The stored one stays in the
    // list although it is deleted.
    EXPECT_EQ(user.GetElementCount(), 2);
    EXPECT_NE(whole.find(u"<Entities count='2'>"), std::u16string::npos);
    size_t records = 0;
    for (size_t at = whole.find(u"<Entity>"); at != std::u16string::npos;
         at = whole.find(u"<Entity>", at + 1))
        ++records;
    // The count attribute gives the 2 elements held, but the deleted one has no record of its own.
    // Readers can't rely on the two numbers being equal.
    EXPECT_EQ(records, 1u);
}

TEST_F(NativeDocumentTest, DocumentsThatHoldNoMarkupLeaveThePageAsItWas) {
    // In order: no Users, no Header, and a FileVersion that names the other dialect. Each is
    // well-formed XML and is turned down by its content.
    const std::u16string documents[] = {
        u"<VantrellMarkup><Header><FileVersion>0xB500</FileVersion></Header></VantrellMarkup>",
        u"<VantrellMarkup><Users count='1'><User name='X'/></Users></VantrellMarkup>",
        u"<VantrellMarkup><Header><FileVersion>R360</FileVersion></Header><Users/>"
        u"</VantrellMarkup>",
    };
    for (const std::u16string& document : documents) {
        auto page = MakePage();
        ASSERT_TRUE(page->AddUser(u"Mine"));
        Add(*page->GetUser(0), 1, u"keep me");
        EXPECT_EQ(Read(*page, document), 0);
        // The author and element from before must still be there, so the reader has to decide
        // before it clears the page.
        ASSERT_EQ(page->m_UserCount, 1);
        EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
    }
    // Empty Users: a page without authors, read as such.
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"Mine"));
    EXPECT_EQ(Read(*page, u"<VantrellMarkup><Header/><Users count='0'></Users></VantrellMarkup>"),
              1);
    // An empty Users is a valid document, unlike a missing one, and so it does replace the author.
    EXPECT_EQ(page->m_UserCount, 0);
}

TEST_F(NativeDocumentTest, ReaderTakesUsersUpToTheTableLimit) {
    std::u16string text = u"<VantrellMarkup><Header/><Users>";
    // Runs to the limit inclusive, which makes one user more than the table holds. The surplus
    // user is dropped and the read still succeeds.
    for (int i = 0; i <= CRedFile::kMaxUsers; ++i)
        text += u"<User name='u" + Wide(std::to_string(i)) +
                u"'><ENTITIES><Entity><Type>2</Type></Entity></ENTITIES></User>";
    text += u"</Users></VantrellMarkup>";
    auto page = MakePage();
    ASSERT_EQ(Read(*page, text), 1);
    ASSERT_EQ(page->m_UserCount, CRedFile::kMaxUsers);
    // The name carries the user's number, so this shows that the order of the document is kept.
    EXPECT_EQ(Str(page->GetUser(999)->m_Name), u"u999");
    EXPECT_EQ(page->GetUser(999)->GetElement(0)->Type, 2);
}

TEST_F(NativeDocumentTest, FilesSavedAndLoaded) {
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"A"));
    // The accented letter takes two bytes in UTF-8, so the file shows whether text is converted on
    // the way out and in.
    Add(*page->GetUser(0), 7, u"one\r\ntwo \u00E9");
    const std::u16string path = PathOf("page.xml");
    ASSERT_EQ(page->SaveFileXML(path.c_str()), 1);
    EXPECT_EQ(state.m_LastError, 0);

    auto copy = MakePage();
    // S_OK alone does not prove that anything was read, as other tests get it for files that are
    // left aside, so the contents are checked too.
    EXPECT_EQ(copy->LoadFileXML(path.c_str()), S_OK);
    ASSERT_EQ(copy->m_UserCount, 1);
    // The file is read as text: CR LF arrives as LF.
    EXPECT_EQ(std::u16string(copy->GetUser(0)->GetElement(0)->GetText()), u"one\ntwo \u00E9");

    // A file with a byte-order mark of UTF-16.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<VantrellMarkup><Header/><Users><User name='W'/></Users>"
                              "</VantrellMarkup>")) {
        utf16.push_back(c);
        utf16.push_back(0);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(dir / "utf16.xml", std::ios::binary) << utf16;
    EXPECT_EQ(copy->LoadFileXML(PathOf("utf16.xml").c_str()), S_OK);
    // The copy still held the author of the first file, who has been replaced.
    ASSERT_EQ(copy->m_UserCount, 1);
    EXPECT_EQ(Str(copy->GetUser(0)->m_Name), u"W");
}

TEST_F(NativeDocumentTest, FilesThatAreNotMarkupText) {
    struct FileCase {
        const char* name;
        std::string content;
        HRESULT result;
    };
    // A file that is not text, or has another root, gives S_OK without being read. Markup that
    // does not parse or has no header gives E_FAIL. The explicit lengths are needed where the
    // content has a NUL, which would otherwise end the string.
    const FileCase cases[] = {
        {"binary.mrk", std::string("\x01\x02<VantrellMarkup><Header/><Users/>", 33), S_OK},
        {"nul.xml", std::string("<VantrellMarkup>\0<Header/>", 26), S_OK},
        {"other.xml", "<?xml version=\"1.0\"?><Other><Header/><Users/></Other>", S_OK},
        {"broken.xml", "<VantrellMarkup><Header><Users></VantrellMarkup", E_FAIL},
        {"noheader.xml", "<VantrellMarkup><Users/></VantrellMarkup>", E_FAIL},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / c.name, std::ios::binary) << c.content;
        auto page = MakePage();
        ASSERT_TRUE(page->AddUser(u"Mine"));
        Add(*page->GetUser(0), 1, u"keep");
        EXPECT_EQ(page->LoadFileXML(PathOf(c.name).c_str()), c.result);
        // Whatever the result, the page keeps its author and element.
        ASSERT_EQ(page->m_UserCount, 1);
        EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
    }
    auto page = MakePage();
    EXPECT_EQ(page->LoadFileXML(PathOf("missing.xml").c_str()), E_FAIL);
}

TEST_F(NativeDocumentTest, FileTextDecoding) {
    // Tab, CR and LF are the control characters that appear in accepted rows; a vertical tab or
    // escape makes the file not text. Bad UTF-8 becomes U+FFFD, whereas in UTF-16 a lone surrogate
    // such as D83D passes through. An escape spelled out as characters is left for the parser to
    // handle.
    const struct {
        const char* name;
        std::string bytes;
        XmlFileText result;
        std::u16string text;
    } rows[] = {
        {"empty", "", XML_FILE_TEXT, u""},
        {"UTF-8", "<a>\xC3\xA9</a>", XML_FILE_TEXT, u"<a>\u00E9</a>"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF<a/>", XML_FILE_TEXT, u"<a/>"},
        {"CR LF as LF, lone CR kept", "a\r\nb\rc\t", XML_FILE_TEXT, u"a\nb\rc\t"},
        {"coded units are the parser's", "<a>\\u000B</a>", XML_FILE_TEXT, u"<a>\\u000B</a>"},
        {"bad UTF-8 replaced", "<a>\xFF</a>", XML_FILE_TEXT, u"<a>\xFFFD</a>"},
        {"noncharacters are text", "\xEF\xBF\xBE", XML_FILE_TEXT, u"\xFFFE"},
        {"UTF-16", std::string("\xFF\xFE<\0a\0\r\0\n\0\x3D\xD8", 12), XML_FILE_TEXT, u"<a\n\xD83D"},
        {"UTF-16 odd last byte dropped", std::string("\xFF\xFEx\0y", 5), XML_FILE_TEXT, u"x"},
        {"raw vertical tab", "<a>\x0B</a>", XML_FILE_NOT_TEXT, u""},
        {"UTF-16 control", std::string("\xFF\xFEx\0\x1B\0", 6), XML_FILE_NOT_TEXT, u""},
        {"big-endian UTF-16 is not read", std::string("\xFE\xFF\0<", 4), XML_FILE_NOT_TEXT, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes the same file again; opening it for output drops what the row before
        // left.
        std::ofstream(dir / "text.xml", std::ios::binary) << row.bytes;
        // Filled beforehand to show that the old text goes away even when the file is refused.
        std::u16string text = u"old";
        EXPECT_EQ(ReadXmlFileText(PathOf("text.xml").c_str(), text), row.result);
        EXPECT_EQ(text, row.text);
    }
    std::u16string text;
    EXPECT_EQ(ReadXmlFileText(PathOf("missing.xml").c_str(), text), XML_FILE_UNREADABLE);
}

TEST_F(NativeDocumentTest, SaveToATargetThatCannotBeOpened) {
    auto page = MakePage();
    ASSERT_TRUE(page->AddUser(u"A"));
    const std::u16string path = PathOf("no-such-folder/page.xml");
    // Saving does not create folders on the way to its target. The call returns 0 and leaves the
    // reason in the shared state.
    EXPECT_EQ(page->SaveFileXML(path.c_str()), 0);
    EXPECT_EQ(state.m_LastError, 7);
    EXPECT_EQ(page->ExportSelectedXml(path.c_str()), 0);
}

TEST(NativeHeader, ValuesAndDialect) {
    const std::u16string text =
        u"<Header><fileversion>0x1234</fileversion><SCALE>0.5</SCALE><DirectionX>-1</DirectionX>"
        u"<Format>PDFJS</Format><MediaMaxZ>3.25</MediaMaxZ><Unknown>9</Unknown></Header>";
    XmlParseOptions options;
    XmlNode header;
    ASSERT_NE(header.Load(text.c_str(), text.size(), options), nullptr);
    MarkupHeaderInfo info;
    info.Width = 77; // cleared by the reader
    NativeHeaderDialect dialect;
    // Header children match in any case, and those it does not know, like Unknown here, are passed
    // over.
    ReadNativeHeader(header, info, dialect);
    EXPECT_EQ(info.Version, 0x1234);
    EXPECT_EQ(info.Scale, 0.5);
    EXPECT_EQ(info.DirectionX, -1);
    EXPECT_EQ(info.MediaMaxZ, 3.25);
    EXPECT_EQ(info.Width, 0);
    EXPECT_EQ(dialect.FormatCode, 1);
    EXPECT_FALSE(dialect.IsR360);

    const std::u16string r360 = u"<Header><FileVersion>R360</FileVersion></Header>";
    // Loading into the same node again replaces the header that was parsed before.
    ASSERT_NE(header.Load(r360.c_str(), r360.size(), options), nullptr);
    ReadNativeHeader(header, info, dialect);
    EXPECT_TRUE(dialect.IsR360);
    // What follows the R is read as hexadecimal, so R360 gives 0x360. The header's own version is
    // then set to 0xB500, whatever the text says.
    EXPECT_EQ(dialect.R360Version, 0x360u);
    EXPECT_EQ(info.Version, 0xB500);
}

// Only FileVersion tells the dialect: the texts of other header children are the user's.
TEST(NativeHeader, DialectIsToldByFileVersionAlone) {
    // The R must be a capital: r360 is read as a plain hexadecimal number, stops at its first
    // letter and gives 0. C360 starts with a hexadecimal digit and so becomes 0xC360. Remark is
    // tried before and after FileVersion, as the order must not matter.
    const struct {
        const char16_t* header;
        bool r360;
        uint32_t version;
    } rows[] = {
        {u"<Header><FileVersion>0xB500</FileVersion><Remark>Rev B</Remark></Header>", false,
         0xB500},
        {u"<Header><Remark>Rev B</Remark><FileVersion>0xB500</FileVersion></Header>", false,
         0xB500},
        {u"<Header><FileVersion>0xB500</FileVersion><Format>Custom</Format></Header>", false,
         0xB500},
        {u"<Header><Scale>R1</Scale></Header>", false, 0},
        {u"<Header><fileversion>R360</fileversion></Header>", true, 0xB500},
        {u"<Header><FileVersion>r360</FileVersion></Header>", false, 0},
        {u"<Header><FileVersion>C360</FileVersion></Header>", false, 0xC360},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(Utf16ToUtf8(row.header)));
        const std::u16string text = row.header;
        XmlParseOptions options;
        XmlNode header;
        ASSERT_NE(header.Load(text.c_str(), text.size(), options), nullptr);
        // New for each row, so that nothing a former header set can pass for a result of this one.
        MarkupHeaderInfo info;
        NativeHeaderDialect dialect;
        ReadNativeHeader(header, info, dialect);
        EXPECT_EQ(dialect.IsR360, row.r360);
        EXPECT_EQ(info.Version, row.version);
    }
}

TEST_F(NativeDocumentTest, HeaderRemarkStartingWithRIsRead) {
    auto page = MakePage();
    const std::u16string document =
        u"<VantrellMarkup><Header><FileVersion>0xB500</FileVersion><Remark>Rev B</Remark>"
        u"</Header><Users><User name='Ann'><Entities><Entity><Type>7</Type><Text>x</Text>"
        u"</Entity></Entities></User></Users></VantrellMarkup>";
    // Had the remark been taken for the other dialect, the page would have refused the document
    // and returned 0.
    ASSERT_EQ(Read(*page, document), 1);
    ASSERT_EQ(page->m_UserCount, 1);
    EXPECT_EQ(Str(page->GetUser(0)->m_Name), u"Ann");
    EXPECT_EQ(page->GetUser(0)->GetElementCount(), 1);
}

} // namespace
