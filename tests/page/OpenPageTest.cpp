// Opening a page's markup: page properties, the host's say in FileOpen, the sources and naming
// modes, and the choice of the current author.
#include "page/OpenSaveFixture.h"

namespace {

struct DirectionCase {
    SHORT x, y, z;
    INT storedX, storedY, storedZ;
};

TEST(OpenPagePropertiesTest, PropertiesAreReadByTypeAndCleared) {
    const DirectionCase cases[] = {
        {1, 1, 1, -1, 1, -1}, {0, -1, 0, -1, -1, -1}, {-1, 0, -1, 1, 1, 1}};
    for (const DirectionCase& c : cases) {
        Viewer v(u"Ann");
        FakePageContainer* container = FakePageContainer::Create();
        container->Properties[u"DirectionX"] = CComVariant(c.x);
        container->Properties[u"DirectionY"] = CComVariant(c.y);
        container->Properties[u"DirectionZ"] = CComVariant(c.z);
        container->Properties[u"MediaMinX"] = CComVariant(-3.5);
        container->Properties[u"MediaMaxX"] = CComVariant(10.7);
        // Of the wrong type: taken as not given.
        container->Properties[u"MediaMaxY"] = CComVariant(u"800");
        container->Properties[u"OriginalScaling"] = CComVariant(7);
        container->Properties[u"LpiX"] = CComVariant(96.9);
        container->Properties[u"NodeID"] = CComVariant(42);
        v.red->OpenFile(CComBSTR(u"mem.dwg"));
        v.State().m_FileType = 1; // per-author files: nothing to find here
        EXPECT_EQ(v.red->OpenPage(CComBSTR(u"mem.dwg"), CComBSTR(u"Sheet"),
                                  static_cast<IDispatch*>(container)),
                  S_OK);
        CRedFile* page = v.Page();
        EXPECT_EQ(page->m_DirectionX, c.storedX);
        EXPECT_EQ(page->m_DirectionY, c.storedY);
        EXPECT_EQ(page->m_DirectionZ, c.storedZ);
        EXPECT_EQ(page->m_MediaMinX, -3.0);
        EXPECT_EQ(page->m_MediaMaxX, 10.0);
        EXPECT_EQ(page->m_ExtentX, 13.0);
        EXPECT_EQ(page->m_MediaMaxY, 0.0);
        EXPECT_EQ(page->m_OriginalScaling, 1.0);
        EXPECT_EQ(page->m_LpiX, 96);
        EXPECT_EQ(std::u16string(FixedTextView(page->m_PageName)), u"42");
        EXPECT_EQ(std::u16string(FixedTextView(page->m_LayoutName)), u"Sheet");

        // A second OpenPage reads the properties again, with a page name too long for its field.
        container->Properties[u"NodeID"] = CComVariant(std::u16string(600, u'n').c_str());
        container->Properties[u"LpiX"] = CComVariant(300);
        v.red->OpenPage(CComBSTR(u"mem.dwg"), CComBSTR(u"Sheet"),
                        static_cast<IDispatch*>(container));
        EXPECT_EQ(FixedTextLength(page->m_PageName), CRedFile::kNameSize - 1);
        EXPECT_EQ(page->m_LpiX, 300);
        container->Release();
    }
}

TEST(OpenPagePropertiesTest, FilterNameAndDocTypeComeFromTheDocument) {
    Viewer v(u"Ann");
    FakePageContainer* container = FakePageContainer::Create();
    container->DocumentProperties[u"FilterName"] = CComVariant(u"KvFilterDWF");
    container->DocumentProperties[u"DocType"] = CComVariant(3);
    v.red->OpenFile(CComBSTR(u"mem.dwg"));
    v.State().m_FileType = 1;
    v.red->OpenPage(CComBSTR(u"mem.dwg"), CComBSTR(u""), static_cast<IDispatch*>(container));
    EXPECT_EQ(std::u16string(FixedTextView(v.Page()->m_FilterName)), u"KvFilterDWF");
    EXPECT_EQ(v.Page()->m_DocType, 3);
    // A value of another type leaves what the page had.
    container->DocumentProperties[u"DocType"] = CComVariant(u"x");
    v.red->OpenPage(CComBSTR(u"mem.dwg"), CComBSTR(u""), static_cast<IDispatch*>(container));
    EXPECT_EQ(v.Page()->m_DocType, 3);
    container->Release();
}

TEST_F(OpenSaveTest, NewDrawingWithoutMarkupOpensWithAnEmptySetOfTheUser) {
    Viewer ann(u"Ann");
    EXPECT_EQ(ann.Open(Path("hall.dwg")), S_OK);
    EXPECT_EQ(ann.LastError(), 0);
    EXPECT_EQ(ann.Authors(), "Ann:0*");
    ASSERT_EQ(ann.sink.names.size(), 1u);
    EXPECT_EQ(ann.sink.names[0], Path("hall.XCM"));
    LONG ok = 1;
    ann.red->get_Ok2Save(&ok);
    EXPECT_EQ(ok, 0);
    // A markup file named by OpenFileAs that does not exist yet is no error either.
    EXPECT_EQ(ann.Open(Path("b.dwg"), Path("nowhere/b.XCM")), S_OK);
    EXPECT_EQ(ann.Authors(), "Ann:0*");
}

TEST_F(OpenSaveTest, FileOpenMayRenameOrRefuse) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "other.dwg", 2));
    Viewer ann(u"Ann");
    ann.sink.rename = true;
    ann.sink.renameTo = Path("other.XCM");
    EXPECT_EQ(ann.Open(Path("hall.dwg")), S_OK);
    EXPECT_EQ(ann.Authors(), "Bob:2 Ann:0*");
    EXPECT_EQ(std::u16string(FixedTextView(ann.Page()->m_MarkupPath)), Path("other.XCM"));
    // A second OpenPage reads nothing again and does not ask.
    ann.Load(Path("hall.dwg"));
    EXPECT_EQ(ann.sink.names.size(), 1u);

    Viewer carl(u"Carl");
    carl.sink.refuse = true;
    EXPECT_EQ(carl.Open(Path("other.dwg")), S_OK);
    EXPECT_EQ(carl.sink.names.size(), 1u);
    EXPECT_EQ(carl.Page()->m_UserCount, 0);
}

TEST_F(OpenSaveTest, PerAuthorFilesAreEachReadWithoutAsking) {
    for (const char16_t* user : {u"Ann", u"Bob"}) {
        Viewer v(user);
        v.State().m_FileType = user[0] == u'A' ? 1 : 2;
        v.Open(Path("hall.dwg"));
        v.Add(user[0] == u'A' ? 1 : 3);
        ASSERT_EQ(v.red->SaveFile(), S_OK);
    }
    EXPECT_TRUE(Exists("hall.000"));
    EXPECT_TRUE(Exists("hall.X00"));
    Put("hall.dwg", "drawing");
    Put("hall.dwg.bak", "not markup either");
    std::filesystem::create_directory(dir / "hall.d");

    Viewer carl(u"Carl");
    carl.State().m_FileType = 2;
    EXPECT_EQ(carl.Open(Path("hall.dwg")), S_OK);
    EXPECT_TRUE(carl.sink.names.empty());
    EXPECT_EQ(carl.LastError(), 0);
    const std::string authors = carl.Authors();
    EXPECT_NE(authors.find("Ann:1"), std::string::npos) << authors;
    EXPECT_NE(authors.find("Bob:3"), std::string::npos) << authors;
    EXPECT_EQ(carl.Page()->m_UserCount, 3);

    // Mode 0 whose host empties the name reads the per-author files too.
    Viewer dora(u"Dora");
    dora.sink.rename = true;
    dora.sink.renameTo = u"";
    dora.Open(Path("hall.dwg"));
    EXPECT_EQ(dora.Page()->m_UserCount, 3);
}

TEST_F(OpenSaveTest, NamedFileIsReadAloneWhateverTheNamingMode) {
    {
        Viewer bob(u"Bob");
        bob.Open(Path("x.dwg"), Path("named.XCM"));
        bob.Add(2);
        ASSERT_EQ(bob.red->SaveFileAs(CComBSTR(Path("named.XCM").c_str())), S_OK);
        bob.Open(Path("hall.dwg"));
        bob.State().m_FileType = 1;
        bob.Add(1);
        ASSERT_EQ(bob.red->SaveFile(), S_OK);
    }
    Viewer ann(u"Ann");
    ann.State().m_FileType = 2;
    ann.Open(Path("hall.dwg"), Path("named.XCM"));
    EXPECT_TRUE(ann.sink.names.empty());
    EXPECT_EQ(ann.Authors(), "Bob:2 Ann:0*");
}

TEST_F(OpenSaveTest, EditOldRedlinesChoosesTheEarliestSetOfTheUser) {
    {
        // A shared file with the sets of ann (2021), Ann (2019) and Bob, written as they are.
        Viewer bob(u"Bob");
        bob.Open(Path("hall.dwg"));
        CRedFile* page = bob.Page();
        page->AddUser(u"ann");
        page->GetCurrentUser()->m_TimeStamp = SYSTEMTIME{2021, 5, 0, 1, 10, 0, 0, 0};
        bob.Add(1);
        page->AddUser(u"Ann");
        page->GetCurrentUser()->m_TimeStamp = SYSTEMTIME{2019, 5, 0, 1, 10, 0, 0, 0};
        bob.Add(2);
        page->m_CurrentUser = 0;
        bob.Add(3);
        page->OtherUsersChanged = 1;
        ASSERT_EQ(bob.red->SaveFileAs(CComBSTR(Path("hall.XCM").c_str())), S_OK);
    }
    EXPECT_EQ(Stored("hall.XCM"), "Bob:3 ann:1 Ann:2");

    Viewer on(u"Ann");
    on.red->put_EditOldRedlines(1);
    on.Open(Path("hall.dwg"));
    EXPECT_EQ(on.Authors(), "Bob:3 ann:1 Ann:2*");
    LONG ok = 0;
    on.red->get_Ok2Save(&ok);
    EXPECT_EQ(ok, 1);

    Viewer off(u"Ann");
    off.Open(Path("hall.dwg"));
    EXPECT_EQ(off.Authors(), "Bob:3 ann:1 Ann:2 Ann:0*");
}

TEST_F(OpenSaveTest, RoomDescriptionBesideTheDrawingIsOfferedWithAnEmptyName) {
    Put("hall.dwg.INI", "[Rooms]\n");
    Viewer ann(u"Ann");
    EXPECT_EQ(ann.Open(Path("hall.dwg")), S_OK);
    ASSERT_EQ(ann.sink.names.size(), 1u);
    EXPECT_EQ(ann.sink.names[0], u"");
    // Nothing is imported yet; later saves write where the naming rules say.
    EXPECT_EQ(std::u16string(FixedTextView(ann.Page()->m_MarkupPath)), Path("hall.XCM"));
    EXPECT_EQ(ann.Authors(), "Ann:0*");
}

TEST_F(OpenSaveTest, CutFileGivesAnErrorAndKeepsWhatWasRead) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 50));
    const std::string whole = Bytes("hall.XCM");
    for (size_t cut : {size_t(10), size_t(136), whole.size() / 2}) {
        Put("hall.XCM", whole.substr(0, cut));
        Viewer ann(u"Ann");
        EXPECT_EQ(ann.Open(Path("hall.dwg")), E_FAIL) << cut;
        EXPECT_EQ(ann.LastError(), 5) << cut;
        EXPECT_EQ(ann.Current()->GetElementCount(), 0) << cut;
    }
}

} // namespace

namespace {

TEST_F(OpenSaveTest, FileListReadsEveryNameInOrder) {
    for (const char16_t* user : {u"Bob", u"Carl"}) {
        Viewer v(user);
        v.Open(Path("x.dwg"));
        v.Add(user[0] == u'B' ? 1 : 2);
        const std::string file = user[0] == u'B' ? "a.XCM" : "b.XCM";
        ASSERT_EQ(v.red->SaveCurrentUser(CComBSTR(Path(file).c_str())), S_OK);
    }
    Put("notes.txt", "plain text");
    Viewer ann(u"Ann");
    ann.State().m_FileType = 1;
    const std::u16string list =
        Path("a.XCM") + u";;" + Path("notes.txt") + u";" + Path("b.XCM") + u";" + Path("gone.XCM");
    ASSERT_EQ(ann.red->OpenFileList(CComBSTR(Path("hall.dwg").c_str()), CComBSTR(list.c_str())),
              S_OK);
    EXPECT_EQ(ann.Load(Path("hall.dwg")), S_OK);
    EXPECT_EQ(ann.Authors(), "Bob:1 Carl:2 Ann:0*");
    EXPECT_TRUE(ann.sink.names.empty());
}

TEST_F(OpenSaveTest, FileListKeepsEarlierSetsWhenAnXmlFileFollows) {
    {
        Viewer bob(u"Bob");
        bob.Open(Path("x.dwg"));
        bob.Add(1);
        ASSERT_EQ(bob.red->SaveCurrentUser(CComBSTR(Path("a.XCM").c_str())), S_OK);
    }
    {
        Viewer carl(u"Carl");
        carl.Open(Path("y.dwg"));
        carl.Add(2);
        ASSERT_EQ(carl.red->SaveFileXML(CComBSTR(Path("b.xml").c_str())), S_OK);
    }
    Viewer ann(u"Ann");
    ann.State().m_FileType = 1;
    const std::u16string list = Path("a.XCM") + u";" + Path("b.xml");
    ASSERT_EQ(ann.red->OpenFileList(CComBSTR(Path("hall.dwg").c_str()), CComBSTR(list.c_str())),
              S_OK);
    EXPECT_EQ(ann.Load(Path("hall.dwg")), S_OK);
    EXPECT_EQ(ann.Authors(), "Bob:1 Carl:2 Ann:0*");
}

TEST_F(OpenSaveTest, DeleteUsersRemovesAnAuthorsOwnFile) {
    {
        Viewer bob(u"Bob");
        bob.State().m_FileType = 1;
        bob.Open(Path("hall.dwg"));
        bob.Add(1);
        ASSERT_EQ(bob.red->SaveFile(), S_OK);
    }
    ASSERT_TRUE(Exists("hall.000"));
    Viewer ann(u"Ann");
    ann.State().m_FileType = 1;
    ann.Open(Path("hall.dwg"));
    ASSERT_EQ(ann.Authors(), "Bob:1 Ann:0*");
    ann.Page()->GetUser(0)->m_DeleteFlag = 1;
    ann.Page()->DeleteUsers();
    EXPECT_FALSE(Exists("hall.000"));
    EXPECT_EQ(ann.Authors(), "Ann:0*");
}

} // namespace

namespace {

// An XML markup file where the naming rules look for markup is read as XML, however short, and
// the next save stores its sets (once) in the binary format.
TEST_F(OpenSaveTest, XmlMarkupFileUnderTheNamingRulesIsLoaded) {
    {
        Viewer carl(u"Carl");
        carl.Open(Path("hall.dwg"));
        carl.Add(3);
        ASSERT_EQ(carl.Page()->SaveFileXML(Path("written.xml").c_str()), 1);
    }
    const std::string tiny = "<VantrellMarkup><Header></Header><Users><User name='Zed'>"
                             "</User></Users></VantrellMarkup>";
    ASSERT_LT(tiny.size(), 136u);
    struct Case {
        std::string bytes;
        const char* authors;
    };
    const Case cases[] = {
        {Bytes("written.xml"), "Carl:3 Ann:0*"},
        {"\xEF\xBB\xBF" + Bytes("written.xml"), "Carl:3 Ann:0*"},
        {tiny, "Zed:0 Ann:0*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authors);
        Put("hall.XCM", c.bytes);
        Viewer ann(u"Ann");
        ASSERT_EQ(ann.Open(Path("hall.dwg")), S_OK);
        EXPECT_EQ(ann.Authors(), c.authors);
    }

    Put("hall.XCM", Bytes("written.xml"));
    Viewer ann(u"Ann");
    ASSERT_EQ(ann.Open(Path("hall.dwg")), S_OK);
    ann.Add(1);
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(Bytes("hall.XCM").substr(0, 8), "Vantrell");
    EXPECT_EQ(Stored("hall.XCM"), "Carl:3 Ann:1");
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(ann.Authors(), "Carl:3 Ann:1*");

    // XML markup that does not parse is not taken for no markup: the save leaves it alone.
    const std::string broken = "<VantrellMarkup><Header></Header><Users><User name='Zed'>";
    Put("hall.XCM", broken);
    Viewer bob(u"Bob");
    EXPECT_EQ(bob.Open(Path("hall.dwg")), E_FAIL);
    EXPECT_EQ(bob.LastError(), 5);
    bob.Add(1);
    EXPECT_EQ(bob.red->SaveFile(), E_FAIL);
    EXPECT_EQ(Bytes("hall.XCM"), broken);
}

} // namespace
