// Saving a page's markup: the naming examples, the merge of two users' sets in a shared file,
// failed reloads and saves that lose nothing, per-author names, streams and http addresses,
// the removal of flagged authors and the selection export.
#include "page/OpenSaveFixture.h"

#include "platform/com/MemoryStream.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

#include <sys/stat.h>

namespace {

struct SaveCase {
    INT fileType;
    INT folderType;
    const char* folderPath;           // below the test folder
    std::vector<std::string> written; // one save after another, each by a new user
};

TEST_F(OpenSaveTest, SavesGoWhereTheNamingRulesSay) {
    const SaveCase cases[] = {
        {0, 0, "", {"hall.XCM", "hall.XCM"}}, {0, 1, "markup", {"markup/hall.XCM"}},
        {3, 0, "", {"hall.dwg.XCM"}},         {3, 1, "sub", {"sub/hall.dwg.XCM"}},
        {0, 2, "fixed", {"fixed/hall.XCM"}},  {1, 0, "", {"hall.000", "hall.001"}},
        {2, 0, "", {"hall.X00", "hall.X01"}}, {1, 1, "per", {"per/hall.000"}},
    };
    for (const SaveCase& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (c.folderType == 2)
            std::filesystem::create_directories(dir / c.folderPath);
        int n = 0;
        for (const std::string& expected : c.written) {
            Viewer v(n++ == 0 ? u"Ann" : u"Bob");
            v.State().m_FileType = c.fileType;
            v.State().m_FolderType = c.folderType;
            const std::string folder =
                c.folderType == 2 ? (dir / c.folderPath).string() : std::string(c.folderPath);
            v.red->put_FolderPath(CComBSTR(Utf8ToUtf16(folder).c_str()));
            v.Open(Path("hall.dwg"));
            v.Add(1);
            EXPECT_EQ(v.red->SaveFile(), S_OK) << expected;
            EXPECT_TRUE(Exists(expected)) << expected;
            LONG changed = 1;
            v.red->get_RedlinesChanged(&changed);
            EXPECT_EQ(changed, 0);
        }
    }
}

TEST_F(OpenSaveTest, FixedFolderWithoutAPathIsRefused) {
    Viewer ann(u"Ann");
    ann.State().m_FolderType = 2;
    ann.Open(Path("hall.dwg"));
    ann.Add(1);
    ann.Page()->RedlinesChanged = 1;
    EXPECT_EQ(ann.red->SaveFile(), E_FAIL);
    EXPECT_EQ(ann.LastError(), 7);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              0);
    EXPECT_EQ(ann.Page()->RedlinesChanged, 1u); // nothing was stored
}

TEST_F(OpenSaveTest, PerAuthorSaveRewritesItsOwnFileAndFailsWithoutAFreeName) {
    Viewer ann(u"Ann");
    ann.State().m_FileType = 1;
    ann.Open(Path("hall.dwg"));
    ann.Add(1);
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    ann.Add(1);
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_TRUE(Exists("hall.000"));
    EXPECT_FALSE(Exists("hall.001"));
    EXPECT_EQ(Stored("hall.000"), "Ann:2");

    for (int i = 1; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "hall.%03d", i);
        Put(name, "");
    }
    Viewer bob(u"Bob");
    bob.State().m_FileType = 1;
    bob.State().m_FolderType = 0;
    bob.red->OpenFile(CComBSTR(Path("hall.dwg").c_str()));
    // Bob's page holds a set of his own only, read from nothing: no name is free for it.
    bob.Page()->AddUser(u"Bob");
    bob.Add(1);
    EXPECT_EQ(bob.red->SaveFile(), E_FAIL);
    EXPECT_EQ(bob.LastError(), 7);
}

// Ann and Bob share hall.XCM; Bob saves while Ann's page is open; Ann's save keeps Bob's new set.
TEST_F(OpenSaveTest, SharedSaveMergesWhatOthersStored) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 1));
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"));
    EXPECT_EQ(ann.Authors(), "Bob:1 Ann:0*");
    ann.Add(2);
    {
        Viewer bob(u"Bob");
        bob.red->put_EditOldRedlines(1);
        bob.Open(Path("hall.dwg"));
        EXPECT_EQ(bob.Authors(), "Bob:1*");
        bob.Add(4);
        ASSERT_EQ(bob.red->SaveFile(), S_OK);
        EXPECT_EQ(Stored("hall.XCM"), "Bob:5");
    }
    ann.sink.names.clear();
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(ann.sink.names.size(), 1u); // the merge asks the host as a load does
    EXPECT_EQ(ann.Authors(), "Bob:5 Ann:2*");
    EXPECT_EQ(Stored("hall.XCM"), "Bob:5 Ann:2");

    // Saving again stores Ann's set once, not once per save.
    ann.Add(1);
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(Stored("hall.XCM"), "Bob:5 Ann:3");
    EXPECT_EQ(ann.Authors(), "Bob:5 Ann:3*");
}

// A user alone on the page still keeps a set another user stored after the page was opened.
TEST_F(OpenSaveTest, SaveAloneKeepsASetStoredMeanwhile) {
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"));
    ann.Add(1);
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 2));
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(Stored("hall.XCM"), "Bob:2 Ann:1");
}

TEST_F(OpenSaveTest, OtherUsersChangedWritesMemoryAsItIs) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 1));
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"));
    ann.Add(1);
    ann.Page()->GetUser(0)->RemoveElement(0, 0);
    ann.Page()->OtherUsersChanged = 1;
    ann.sink.names.clear();
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_TRUE(ann.sink.names.empty());
    EXPECT_EQ(Stored("hall.XCM"), "Ann:1");
}

TEST_F(OpenSaveTest, FailedReloadStopsTheSaveAndLosesNothing) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 40));
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"));
    ann.Add(2);
    // Meanwhile the stored file is cut short.
    const std::string whole = Bytes("hall.XCM");
    const std::string cut = whole.substr(0, whole.size() / 2);
    Put("hall.XCM", cut);
    EXPECT_EQ(ann.red->SaveFile(), E_FAIL);
    EXPECT_EQ(ann.LastError(), 5);
    EXPECT_EQ(Bytes("hall.XCM"), cut);
    EXPECT_EQ(ann.Authors(), "Bob:40 Ann:2*");

    // A host that refuses the file during the merge stops the save the same way.
    Put("hall.XCM", whole);
    ann.sink.refuse = true;
    EXPECT_EQ(ann.red->SaveFile(), E_FAIL);
    EXPECT_EQ(Bytes("hall.XCM"), whole);
    EXPECT_EQ(ann.Authors(), "Bob:40 Ann:2*");

    // A refresh whose save fails keeps the edits instead of reloading over them.
    EXPECT_EQ(ann.red->RefreshFile(), E_FAIL);
    EXPECT_EQ(ann.Authors(), "Bob:40 Ann:2*");
    ann.sink.refuse = false;
    EXPECT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(Stored("hall.XCM"), "Bob:40 Ann:2");
}

TEST_F(OpenSaveTest, StreamHoldsTheCurrentSet) {
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, 1, &stream), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = stream;
    {
        Viewer ann(u"Ann");
        ASSERT_EQ(ann.red->SetMarkupStream(v, CComBSTR(u"doc-7")), S_OK);
        ASSERT_EQ(ann.Load(u"doc-7"), S_OK);
        EXPECT_EQ(ann.Authors(), "Ann:0*");
        ann.Add(3);
        ASSERT_EQ(ann.red->SaveFile(), S_OK);
        EXPECT_EQ(ann.Current()->m_SourcePath[0], 0);
    }
    Viewer bob(u"Bob");
    ASSERT_EQ(bob.red->SetMarkupStream(v, CComBSTR(u"doc-7")), S_OK);
    ASSERT_EQ(bob.Load(u"doc-7"), S_OK);
    EXPECT_EQ(bob.Authors(), "Ann:3 Bob:0*");
    stream->Release();
}

TEST_F(OpenSaveTest, MarkupAtAnHttpAddress) {
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    const std::u16string url = server.WideUrl("/markup/hall.XCM");
    {
        Viewer ann(u"Ann");
        ASSERT_EQ(ann.Open(Path("hall.dwg"), url), S_OK); // not there yet: no error
        ann.Add(2);
        ASSERT_EQ(ann.red->SaveFileAs(CComBSTR(url.c_str())), S_OK);
    }
    std::string body;
    ASSERT_TRUE(server.GetBody("/markup/hall.XCM", body));
    EXPECT_GT(body.size(), 136u);
    Viewer bob(u"Bob");
    ASSERT_EQ(bob.Open(Path("hall.dwg"), url), S_OK);
    EXPECT_EQ(bob.Authors(), "Ann:2 Bob:0*");
    bob.Add(1);
    ASSERT_EQ(bob.red->SaveFileAs(CComBSTR(url.c_str())), S_OK);
    Viewer carl(u"Carl");
    carl.Open(Path("hall.dwg"), url);
    EXPECT_EQ(carl.Authors(), "Ann:2 Bob:1 Carl:0*");

    // An upload the server refuses (both tries) is a failed save; the stored markup stays.
    ASSERT_TRUE(server.GetBody("/markup/hall.XCM", body));
    carl.Add(1);
    server.FailPuts(2);
    EXPECT_EQ(carl.red->SaveFileAs(CComBSTR(url.c_str())), E_FAIL);
    std::string after;
    ASSERT_TRUE(server.GetBody("/markup/hall.XCM", after));
    EXPECT_EQ(after, body);
    EXPECT_EQ(carl.Authors(), "Ann:2 Bob:1 Carl:1*");
}

TEST_F(OpenSaveTest, SaveCurrentUserWritesTheSetAlone) {
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"));
    ann.Add(2);
    EXPECT_EQ(ann.red->SaveCurrentUser(CComBSTR(u"")), E_FAIL);
    EXPECT_EQ(ann.red->SaveCurrentUser(CComBSTR(Path("mine.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("mine.XCM"), "Ann:2");
    EXPECT_EQ(ann.Current()->m_OwnFile, 1);
    EXPECT_EQ(std::u16string(FixedTextView(ann.Current()->m_SourcePath)), Path("mine.XCM"));
    EXPECT_EQ(ann.red->SaveCurrentUser(CComBSTR(Path("no/such/folder/x.XCM").c_str())), E_FAIL);
    EXPECT_EQ(ann.LastError(), 7);
    // The failed save left the author as it was stored.
    EXPECT_EQ(std::u16string(FixedTextView(ann.Current()->m_SourcePath)), Path("mine.XCM"));
}

TEST_F(OpenSaveTest, DeleteUsersRewritesTheSharedFileWithoutTheFlaggedSets) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 1));
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Ann", "hall.dwg", 2));
    EXPECT_EQ(Stored("hall.XCM"), "Bob:1 Ann:2");
    Viewer ann(u"Ann");
    ann.red->put_EditOldRedlines(1);
    ann.Open(Path("hall.dwg"));
    ASSERT_EQ(ann.Authors(), "Bob:1 Ann:2*");
    ann.Page()->GetUser(0)->m_DeleteFlag = 1;
    ann.Page()->DeleteUsers();
    EXPECT_EQ(ann.LastError(), 0);
    EXPECT_EQ(ann.Authors(), "Ann:2*");
    EXPECT_EQ(Stored("hall.XCM"), "Ann:2");

    ann.Current()->m_DeleteFlag = 1;
    ann.Page()->DeleteUsers();
    EXPECT_FALSE(Exists("hall.XCM"));
    EXPECT_EQ(ann.Authors(), "Ann:0*");
}

TEST_F(OpenSaveTest, SelectionExportWithNothingSelectedHoldsAnEmptyBlock) {
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"));
    EXPECT_EQ(ann.Page()->ExportSelectedBinary(Path("sel.XCM").c_str()), 0);
    ann.Add(2);
    EXPECT_EQ(ann.Page()->ExportSelectedBinary(Path("sel.XCM").c_str()), 1);
    const std::string bytes = Bytes("sel.XCM");
    ASSERT_GE(bytes.size(), 136u);
    EXPECT_EQ(bytes[40], 1); // one author's set
    EXPECT_EQ(bytes[44], 1); // one block
    EXPECT_EQ(Stored("sel.XCM"), "Ann:0");
}

} // namespace

namespace {

// The address's own password, escaped in it, opens and saves: the load, the merge read and the
// upload all send it decoded.
TEST_F(OpenSaveTest, MarkupAtAnAddressWithAnEscapedPassword) {
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    const std::string port = std::to_string(server.Port());
    const std::string address = "http://ann:pa%3Ass@127.0.0.1:" + port + "/markup/hall.XCM";
    const std::u16string url(address.begin(), address.end());
    for (const char16_t* user : {u"Ann", u"Bob"}) {
        Viewer v(user);
        ASSERT_EQ(v.Open(Path("hall.dwg"), url), S_OK);
        v.Add(1);
        ASSERT_EQ(v.red->SaveFileAs(CComBSTR(url.c_str())), S_OK);
    }
    Viewer carl(u"Carl");
    ASSERT_EQ(carl.Open(Path("hall.dwg"), url), S_OK);
    EXPECT_EQ(carl.Authors(), "Ann:1 Bob:1 Carl:0*");
    const auto requests = server.Requests();
    EXPECT_GE(server.CountRequests("PUT"), 2);
    for (const auto& request : requests)
        EXPECT_EQ(request.Credentials(), "ann:pa:ss") << request.method;
}

// A server that stops answering ends the open and the save with a failure instead of holding
// the host's thread (the limit made short here).
TEST_F(OpenSaveTest, StalledServerFailsTheOpenAndTheSave) {
    ScopedEnvironment timeout("VELLMARK_HTTP_TIMEOUT", "1");
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.SlowDrip("/drip.XCM", 100000);
    Viewer ann(u"Ann");
    ann.Open(Path("hall.dwg"), server.WideUrl("/drip.XCM"));
    EXPECT_NE(ann.LastError(), 0);
    server.Silence("/silent.XCM");
    ann.Add(1);
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(server.WideUrl("/silent.XCM").c_str())), E_FAIL);
    EXPECT_EQ(ann.Authors(), "Ann:1*");
}

// The removal rewrites the shared file in one piece: a rewrite that fails leaves it whole.
TEST_F(OpenSaveTest, FailedRewriteOfTheSharedFileLeavesItAsItWas) {
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    const std::u16string url = server.WideUrl("/shared.XCM");
    for (const char16_t* user : {u"Bob", u"Ann"}) {
        Viewer v(user);
        v.Open(Path("hall.dwg"), url);
        v.Add(user[0] == u'B' ? 1 : 2);
        ASSERT_EQ(v.red->SaveFileAs(CComBSTR(url.c_str())), S_OK);
    }
    std::string before;
    ASSERT_TRUE(server.GetBody("/shared.XCM", before));
    Viewer ann(u"Ann");
    ann.red->put_EditOldRedlines(1);
    ann.Open(Path("hall.dwg"), url);
    ASSERT_EQ(ann.Authors(), "Bob:1 Ann:2*");
    ann.Page()->GetUser(0)->m_DeleteFlag = 1;
    server.FailPuts(2);
    ann.Page()->DeleteUsers();
    EXPECT_NE(ann.LastError(), 0);
    std::string after;
    ASSERT_TRUE(server.GetBody("/shared.XCM", after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(ann.Authors(), "Ann:2*");
}

} // namespace
