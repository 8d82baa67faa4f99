// Page saves to another path than the page was read from, the current author's set stored once,
// files that cannot be read whole, and every failing file call of every save member in a folder
// that takes new files and in one that refuses them: a failed save answers an error and leaves
// the page and the stored file as they were.
#include "page/OpenSaveFixture.h"

#include "support/FileFaultPlan.h"

#include <cerrno>
#include <functional>

namespace {

class SaveMergeTest : public OpenSaveTest {
protected:
    // hall.XCM holds the sets of Bob (2), Carl (3) and Dan (1), saved one after the other.
    void StoreThreeSets() {
        const std::pair<const char16_t*, int> sets[] = {{u"Bob", 2}, {u"Carl", 3}, {u"Dan", 1}};
        for (const auto& [name, count] : sets) {
            Viewer v(name);
            v.Open(Path("hall.dwg"));
            v.Add(count);
            ASSERT_EQ(v.red->SaveFile(), S_OK);
        }
        ASSERT_EQ(Stored("hall.XCM"), "Bob:2 Carl:3 Dan:1");
    }
    std::set<std::string> StagingLeft() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind("~red", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(SaveMergeTest, SaveAsToANewPathWritesThePagesMarkupAndKeepsThePage) {
    StoreThreeSets();
    Viewer ann(u"Ann");
    ASSERT_EQ(ann.Open(Path("hall.dwg")), S_OK);
    ASSERT_EQ(ann.Authors(), "Bob:2 Carl:3 Dan:1 Ann:0*");

    // The current set is empty: the others are written all the same.
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("new.XCM").c_str())), S_OK);
    EXPECT_EQ(ann.LastError(), 0);
    EXPECT_EQ(Stored("new.XCM"), "Bob:2 Carl:3 Dan:1");
    EXPECT_EQ(ann.Authors(), "Bob:2 Carl:3 Dan:1 Ann:0*");

    ann.Add(1);
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("second.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("second.XCM"), "Bob:2 Carl:3 Dan:1 Ann:1");
    // Saved again there, nothing is stored twice.
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("second.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("second.XCM"), "Bob:2 Carl:3 Dan:1 Ann:1");
    EXPECT_EQ(ann.Authors(), "Bob:2 Carl:3 Dan:1 Ann:1*");

    // A path that holds other sets keeps them beside the page's; a copy of a set the page
    // holds is not stored twice.
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Eve", "eve.dwg", 4));
    std::filesystem::copy_file(dir / "eve.XCM", dir / "mixed.XCM"); // Eve's set alone
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("mixed.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("mixed.XCM"), "Eve:4 Bob:2 Carl:3 Dan:1 Ann:1");
    EXPECT_EQ(ann.Authors(), "Eve:4 Bob:2 Carl:3 Dan:1 Ann:1*");
    std::filesystem::copy_file(dir / "hall.XCM", dir / "copy.XCM");
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("copy.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("copy.XCM"), "Eve:4 Bob:2 Carl:3 Dan:1 Ann:1");

    // A path that cannot be written: an error, and the page is as it was.
    const std::string before = ann.Authors();
    const std::u16string name(FixedTextView(ann.Page()->m_MarkupPath));
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("no/such/folder/x.XCM").c_str())), E_FAIL);
    EXPECT_EQ(ann.LastError(), 7);
    EXPECT_EQ(ann.Authors(), before);
    EXPECT_EQ(std::u16string(FixedTextView(ann.Page()->m_MarkupPath)), name);
    // In a folder closed to new files a new path cannot be made either.
    {
        FileFaultPlan plan;
        plan.CloseFolder(dir.string(), EACCES);
        EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("closed.XCM").c_str())), E_FAIL);
        EXPECT_EQ(ann.Authors(), before);
        EXPECT_FALSE(Exists("closed.XCM"));
        // An existing file there is rewritten in place, merged like any other.
        EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("new.XCM").c_str())), S_OK);
    }
    EXPECT_EQ(Stored("new.XCM"), "Eve:4 Bob:2 Carl:3 Dan:1 Ann:1");
    EXPECT_TRUE(StagingLeft().empty());
}

// With EditOldRedlines the current set is the user's stored set: saved onto a file that holds
// it, or an earlier form of it, it is stored once.
TEST_F(SaveMergeTest, CurrentSetSavedOntoAFileHoldingItIsStoredOnce) {
    {
        Viewer bob(u"Bob");
        bob.Open(Path("hall.dwg"));
        bob.Add(1);
        ASSERT_EQ(bob.red->SaveFile(), S_OK);
        Viewer ann(u"Ann");
        ann.Open(Path("hall.dwg"));
        ann.Add(2);
        ASSERT_EQ(ann.red->SaveFile(), S_OK);
    }
    std::filesystem::copy_file(dir / "hall.XCM", dir / "copy.XCM");
    Viewer ann(u"Ann");
    ann.red->put_EditOldRedlines(1);
    ASSERT_EQ(ann.Open(Path("hall.dwg")), S_OK);
    ASSERT_EQ(ann.Authors(), "Bob:1 Ann:2*");
    ann.Add(1);
    ASSERT_EQ(ann.red->SaveFileAs(CComBSTR(Path("copy.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("copy.XCM"), "Bob:1 Ann:3");
    EXPECT_EQ(ann.Authors(), "Bob:1 Ann:3*");

    // An earlier save of the set under another stamp: still once.
    ASSERT_EQ(ann.red->SaveFileAs(CComBSTR(Path("one.XCM").c_str())), S_OK);
    ann.Add(1);
    ann.Current()->GetElement(0)->MarkDeleted(u"Ann");
    ASSERT_EQ(ann.red->SaveFileAs(CComBSTR(Path("two.XCM").c_str())), S_OK);
    ann.Add(1);
    ASSERT_EQ(ann.red->SaveFileAs(CComBSTR(Path("one.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("one.XCM"), "Bob:1 Ann:5");
    ASSERT_EQ(ann.red->SaveFile(), S_OK);
    EXPECT_EQ(Stored("hall.XCM"), "Bob:1 Ann:5");

    // Another set of the same user in the file is not taken for it.
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Ann", "other.dwg", 7));
    ASSERT_EQ(ann.red->SaveFileAs(CComBSTR(Path("other.XCM").c_str())), S_OK);
    EXPECT_EQ(Stored("other.XCM"), "Ann:7 Bob:1 Ann:5");
}

// A page whose stored file cannot be read whole keeps what was read and can be saved elsewhere;
// its own file is left alone.
TEST_F(SaveMergeTest, PageOfAFileThatCannotBeReadWholeSavesElsewhere) {
    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 40));
    const std::string whole = Bytes("hall.XCM");
    const std::string cut = whole.substr(0, whole.size() / 2);
    Put("hall.XCM", cut);
    Viewer ann(u"Ann");
    EXPECT_EQ(ann.Open(Path("hall.dwg")), E_FAIL);
    EXPECT_EQ(ann.LastError(), 5);
    const std::string read = ann.Authors();
    ASSERT_EQ(read.rfind("Bob:", 0), 0u);
    ann.Add(1);
    EXPECT_EQ(ann.red->SaveFile(), E_FAIL);
    EXPECT_EQ(Bytes("hall.XCM"), cut);
    EXPECT_EQ(ann.red->SaveFileAs(CComBSTR(Path("rescued.XCM").c_str())), S_OK);
    const std::string bob = read.substr(0, read.find(' '));
    EXPECT_EQ(Stored("rescued.XCM"), bob + " Ann:1");
    EXPECT_EQ(Bytes("hall.XCM"), cut);
}

// Every create, write, flush, close and rename of every save member may fail, in a folder that
// takes new files and in one that refuses them: the answer is then an error, the stored file
// holds what it held (or, when only the folder flush after the rename failed, what the save
// meant to write), the page is as it was, no staging file stays, and a save without faults
// then stores every set once.
TEST_F(SaveMergeTest, EveryFailingFileCallOfEverySaveMemberLosesNothing) {
    struct Member {
        const char* name;
        const char* file; // the file the member writes
        std::function<HRESULT(Viewer&)> save;
        const char* stored; // what the file holds after a save without faults
    };
    const Member members[] = {
        {"SaveFile", "hall.XCM", [](Viewer& v) { return v.red->SaveFile(); }, "Bob:2 Ann:1"},
        {"SaveFileAs", "copy.XCM",
         [&](Viewer& v) { return v.red->SaveFileAs(CComBSTR(Path("copy.XCM").c_str())); },
         "Bob:2 Ann:1"},
        {"RefreshFile", "hall.XCM", [](Viewer& v) { return v.red->RefreshFile(); }, "Bob:2 Ann:1"},
        {"SaveCurrentUser", "mine.XCM",
         [&](Viewer& v) { return v.red->SaveCurrentUser(CComBSTR(Path("mine.XCM").c_str())); },
         "Ann:1"},
    };
    const FileCall kinds[] = {FileCall::Create, FileCall::Write, FileCall::Flush, FileCall::Close,
                              FileCall::Rename};
    for (const bool closedFolder : {false, true}) {
        for (const Member& m : members) {
            for (const FileCall kind : kinds) {
                for (int index = 0;; ++index) {
                    SCOPED_TRACE(std::string(m.name) + (closedFolder ? " closed " : " open ") +
                                 std::to_string(int(kind)) + " #" + std::to_string(index));
                    std::filesystem::remove_all(dir);
                    std::filesystem::create_directories(dir);
                    ASSERT_NO_FATAL_FAILURE(SaveSetOf(u"Bob", "hall.dwg", 2));
                    std::filesystem::copy_file(dir / "hall.XCM", dir / "copy.XCM");
                    Put("mine.XCM", Bytes("hall.XCM"));
                    Viewer ann(u"Ann");
                    ASSERT_EQ(ann.Open(Path("hall.dwg")), S_OK);
                    ann.Add(1);
                    const std::string page = ann.Authors();
                    const std::string old = Bytes(m.file);

                    HRESULT hr = S_OK;
                    bool fired = false;
                    FileFaultPlan::Call hit{kind, {}};
                    {
                        FileFaultPlan plan;
                        if (closedFolder)
                            plan.CloseFolder(dir.string(), EACCES);
                        plan.FailAt(kind, index, kind == FileCall::Write ? ENOSPC : EIO);
                        hr = m.save(ann);
                        fired = plan.fired;
                        hit = plan.hit;
                    }
                    const std::string now = Bytes(m.file);
                    EXPECT_TRUE(StagingLeft().empty());
                    if (!fired) {
                        EXPECT_EQ(hr, S_OK);
                        EXPECT_EQ(Stored(m.file), m.stored);
                        break;
                    }
                    SCOPED_TRACE(hit.path);
                    if (hr == S_OK) {
                        // A fault that did not touch the save (a look at a file) changes nothing.
                        EXPECT_EQ(Stored(m.file), m.stored);
                        continue;
                    }
                    EXPECT_NE(ann.LastError(), 0);
                    const bool folderFlush = kind == FileCall::Flush && hit.path == dir.string();
                    const bool targetClosed =
                        kind == FileCall::Close && hit.path == (dir / m.file).string();
                    // The file holds its old bytes or what the save meant to write: the latter
                    // only when the fault came after the new bytes were in place (or, for a
                    // refresh, in the reload after the save).
                    if (now != old) {
                        EXPECT_TRUE(folderFlush || targetClosed ||
                                    std::string(m.name) == "RefreshFile");
                        EXPECT_EQ(Stored(m.file), m.stored);
                    }
                    EXPECT_EQ(ann.Authors(), page);
                    EXPECT_EQ(m.save(ann), S_OK);
                    EXPECT_EQ(Stored(m.file), m.stored);
                }
            }
        }
    }
}

} // namespace
