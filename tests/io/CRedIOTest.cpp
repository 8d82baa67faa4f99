#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/resource.h>

#include "io/CRedIO.h"
#include "platform/com/MemoryStream.h"
#include "shared/EngineState.h"
#include "support/FileBytes.h"
#include "support/FileFaultPlan.h"
#include "support/TestFolder.h"
#include "support/TestStream.h"

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Limits the size of files this process may write, so that writes fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_Handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Handler);
    }

private:
    rlimit m_Saved{};
    void (*m_Handler)(int) = nullptr;
};

uint64_t ReadSyscalls() {
    std::ifstream in("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value)
        if (key == "syscr:")
            return value;
    return UINT64_MAX;
}

class CRedIOTest : public ::testing::Test {
protected:
    std::u16string W(const std::string& name) const { return Wide((m_Dir / name).string()); }

    EngineState m_State;
    TestFolder m_Folder{"vm-redio"};
    const fs::path& m_Dir = m_Folder.Dir();
};

TEST_F(CRedIOTest, WritesAndReadsBackALocalFile) {
    const std::string data = Pattern(200000);
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(W("m.xcm").c_str()));
        EXPECT_EQ(io.m_ForReading, 0);
        // Small fields, a piece larger than the buffer, then small fields again.
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_TRUE(io.Write(data.data() + i, 1));
        ASSERT_TRUE(io.Write(data.data() + 1000, 150000));
        for (size_t i = 151000; i < data.size(); i += 4)
            ASSERT_TRUE(io.Write(data.data() + i, 4));
        EXPECT_EQ(io.m_Position, data.size());
        io.Close();
        EXPECT_EQ(m_State.m_LastError, 0);
    }
    EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), data);
    EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"m.xcm"});

    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenRead(W("m.xcm").c_str()));
    EXPECT_EQ(io.m_ForReading, 1);
    std::string back(data.size(), '\0');
    for (size_t i = 0; i < 70000; i += 2)
        ASSERT_TRUE(io.Read(&back[i], 2));
    ASSERT_TRUE(io.Read(&back[70000], 100000));
    ASSERT_TRUE(io.Read(&back[170000], 30000));
    EXPECT_EQ(back, data);
    EXPECT_EQ(io.m_Position, data.size());
    EXPECT_EQ(io.m_BytesDone, 30000u);
    io.Close();
}

TEST_F(CRedIOTest, ShortReadOfAFileBlocksLaterReads) {
    WriteFileBytes(m_Dir / "100.bin", Pattern(100));
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenRead(W("100.bin").c_str()));
    char buffer[136];
    EXPECT_FALSE(io.Read(buffer, 136));
    EXPECT_EQ(m_State.m_LastError, 5);
    const DWORD position = io.m_Position;
    EXPECT_FALSE(io.Read(buffer, 1));
    EXPECT_EQ(io.m_Position, position);
    // The next open starts clean.
    ASSERT_TRUE(io.OpenRead(W("100.bin").c_str()));
    EXPECT_EQ(m_State.m_LastError, 0);
    EXPECT_TRUE(io.Read(buffer, 100));
    EXPECT_EQ(std::string(buffer, 100), Pattern(100));
}

TEST_F(CRedIOTest, ShortReadOfAStreamBlocksLaterReads) {
    TestStream* stream = TestStream::Create(Pattern(100));
    stream->m_MaxPiece = 30; // the stream hands out small pieces
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenStreamRead(stream));
    char buffer[136];
    ASSERT_TRUE(io.Read(buffer, 64));
    EXPECT_EQ(std::string(buffer, 64), Pattern(100).substr(0, 64));
    EXPECT_FALSE(io.Read(buffer, 72));
    EXPECT_EQ(m_State.m_LastError, 5);
    const uint64_t streamPosition = stream->m_Position;
    EXPECT_FALSE(io.Read(buffer, 1));
    EXPECT_EQ(stream->m_Position, streamPosition); // refused without touching the stream
    stream->Release();
}

TEST_F(CRedIOTest, StreamIsReadFromItsStartAndSeeks) {
    const std::string data = Pattern(100);
    TestStream* stream = TestStream::Create(data);
    stream->m_Position = 50; // where the host left it
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenStreamRead(stream));
        EXPECT_EQ(stream->m_References, 2u);
        char first[34], again[34];
        ASSERT_TRUE(io.Read(first, 34));
        EXPECT_EQ(std::string(first, 34), data.substr(0, 34));
        io.Seek(0, 0);
        EXPECT_EQ(io.m_Position, 0u);
        ASSERT_TRUE(io.Read(again, 34));
        EXPECT_EQ(std::string(again, 34), data.substr(0, 34));
        io.Seek(0, 2);
        EXPECT_EQ(io.m_Position, 100u);
        io.Close();
        EXPECT_EQ(stream->m_References, 2u); // bound until the object ends
    }
    EXPECT_EQ(stream->m_References, 1u);
    CRedIO io(&m_State);
    EXPECT_FALSE(io.OpenStreamRead(nullptr));
    stream->Release();
}

TEST_F(CRedIOTest, StreamWriteFailureIsReported) {
    TestStream* stream = TestStream::Create("old content that is longer");
    stream->m_MaxPiece = 3;
    stream->m_Position = 7;
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenStreamWrite(stream));
    ASSERT_TRUE(io.Write("new", 3));
    ASSERT_TRUE(io.Write("-content", 8));
    EXPECT_EQ(stream->m_Data.substr(0, 11), "new-content");
    stream->m_WriteLimit = 12;
    EXPECT_FALSE(io.Write("abc", 3));
    EXPECT_EQ(m_State.m_LastError, 4);
    EXPECT_FALSE(io.Write("d", 1)); // refused from now on
    EXPECT_EQ(io.m_Position, 11u);
    ASSERT_TRUE(io.OpenStreamWrite(stream));
    EXPECT_EQ(m_State.m_LastError, 0);
    io.Close();
    stream->Release();
}

TEST_F(CRedIOTest, SeeksInALocalFile) {
    const std::string data = Pattern(300000);
    WriteFileBytes(m_Dir / "s.bin", data);
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenRead(W("s.bin").c_str()));
    char header[34], again[34];
    ASSERT_TRUE(io.Read(header, 34));
    io.Seek(0, 0);
    EXPECT_EQ(io.m_Position, 0u);
    ASSERT_TRUE(io.Read(again, 34));
    EXPECT_EQ(std::string(again, 34), data.substr(0, 34));
    io.Seek(0, 2);
    EXPECT_EQ(io.m_Position, data.size()); // the room import takes this as the size
    io.Seek(static_cast<DWORD>(-10), 2);
    char tail[10];
    ASSERT_TRUE(io.Read(tail, 10));
    EXPECT_EQ(std::string(tail, 10), data.substr(data.size() - 10));
    io.Seek(200000, 0);
    io.Seek(static_cast<DWORD>(-4), 1);
    char four[4];
    ASSERT_TRUE(io.Read(four, 4));
    EXPECT_EQ(std::string(four, 4), data.substr(199996, 4));
    EXPECT_EQ(io.m_Position, 200000u);
}

// Many buffers' worth, read in pieces of every size, with seeks back and forth across buffers and
// a piece spanning several: every byte comes from where it lies, and reading past the end fails.
TEST_F(CRedIOTest, LongFileReadsInOrderAndSeeks) {
    const std::string data = Pattern(3 * 1024 * 1024 + 17);
    WriteFileBytes(m_Dir / "long.bin", data);
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenRead(W("long.bin").c_str()));
    std::string back(data.size(), '\0');
    size_t at = 0;
    for (const size_t piece : {1, 2, 4, 8, 3, 1000, 600000, 7})
        for (int i = 0; i < 40 && at + piece <= 1200000; ++i, at += piece)
            ASSERT_TRUE(io.Read(&back[at], static_cast<DWORD>(piece)));
    EXPECT_EQ(back.substr(0, at), data.substr(0, at));
    const BYTE* inPlace = io.ReadInPlace(8);
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inPlace), 8), data.substr(at, 8));

    io.Seek(100, 0);
    char some[16];
    ASSERT_TRUE(io.Read(some, 16));
    EXPECT_EQ(std::string(some, 16), data.substr(100, 16));
    io.Seek(2400000, 0);
    std::string span(700000, '\0');
    ASSERT_TRUE(io.Read(span.data(), 700000));
    EXPECT_EQ(span, data.substr(2400000, 700000));
    io.Seek(static_cast<DWORD>(-10), 2);
    char tail[10];
    ASSERT_TRUE(io.Read(tail, 10));
    EXPECT_EQ(std::string(tail, 10), data.substr(data.size() - 10));
    EXPECT_FALSE(io.Read(tail, 1));
    EXPECT_EQ(m_State.m_LastError, 5);
}

// Streams of one owner take the buffers an ended one gave back, but never two at once: two long
// files read side by side each come out whole.
TEST_F(CRedIOTest, StreamsOfOneOwnerReadSideBySide) {
    const std::string first = Pattern(2500000);
    const std::string second = first.substr(1) + "!";
    WriteFileBytes(m_Dir / "a.bin", first);
    WriteFileBytes(m_Dir / "b.bin", second);
    {
        CRedIO earlier(&m_State);
        ASSERT_TRUE(earlier.OpenRead(W("a.bin").c_str()));
        char head[4];
        ASSERT_TRUE(earlier.Read(head, 4));
    }
    ASSERT_NE(m_State.m_pSpareFileBuffers, nullptr);
    CRedIO a(&m_State), b(&m_State);
    ASSERT_TRUE(a.OpenRead(W("a.bin").c_str()));
    ASSERT_TRUE(b.OpenRead(W("b.bin").c_str()));
    std::string backA(first.size(), '\0'), backB(second.size(), '\0');
    for (size_t at = 0; at < first.size(); at += 50000) {
        ASSERT_TRUE(a.Read(&backA[at], 50000));
        ASSERT_TRUE(b.Read(&backB[at], 50000));
    }
    EXPECT_EQ(backA, first);
    EXPECT_EQ(backB, second);
}

TEST_F(CRedIOTest, SeekWhileWritingPatchesEarlierBytes) {
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(W("p.bin").c_str()));
    ASSERT_TRUE(io.Write("0000abcdef", 10));
    io.Seek(0, 0);
    ASSERT_TRUE(io.Write("1234", 4));
    io.Seek(0, 2);
    EXPECT_EQ(io.m_Position, 10u);
    ASSERT_TRUE(io.Write("!", 1));
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "p.bin"), "1234abcdef!");
}

// Many buffers' worth, in pieces of every size, one of them spanning buffers, with a patch of the
// start after a megabyte and more: the file holds every byte where it was written.
TEST_F(CRedIOTest, LongFileKeepsItsOrderAndItsPatches) {
    const std::string data = Pattern(3 * 1024 * 1024 + 17);
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(W("long.bin").c_str()));
    size_t at = 0;
    for (const size_t piece : {1, 2, 4, 8, 3, 1000, 600000, 7})
        for (int i = 0; i < 40 && at + piece <= 1200000; ++i, at += piece)
            ASSERT_TRUE(io.Write(data.data() + at, static_cast<DWORD>(piece)));
    io.Seek(0, 0);
    ASSERT_TRUE(io.Write("HEAD", 4));
    io.Seek(0, 2);
    EXPECT_EQ(io.m_Position, at);
    for (; at < data.size(); at += 4096)
        ASSERT_TRUE(io.Write(data.data() + at,
                             static_cast<DWORD>(std::min<size_t>(4096, data.size() - at))));
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "long.bin"), "HEAD" + data.substr(4));
}

TEST_F(CRedIOTest, SmallReadsCostFewSystemCalls) {
    const std::string data = Pattern(256 * 1024);
    WriteFileBytes(m_Dir / "f.bin", data);
    if (ReadSyscalls() == UINT64_MAX)
        GTEST_SKIP() << "no read counter in /proc/self/io";
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenRead(W("f.bin").c_str()));
    const uint64_t before = ReadSyscalls();
    uint32_t value = 0, sum = 0;
    for (size_t i = 0; i < data.size() / 4; ++i) {
        ASSERT_TRUE(io.Read(&value, 4));
        sum += value;
    }
    const uint64_t calls = ReadSyscalls() - before;
    EXPECT_LT(calls, 16u) << "65536 reads of 4 bytes took " << calls << " system calls";
    EXPECT_NE(sum, 0u);
}

TEST_F(CRedIOTest, OpenFailuresLeaveTheirCodes) {
    CRedIO io(&m_State);
    EXPECT_FALSE(io.OpenRead(W("missing.xcm").c_str()));
    EXPECT_EQ(m_State.m_LastError, 6);
    EXPECT_FALSE(io.OpenWrite(W("no/such/folder/m.xcm").c_str()));
    EXPECT_EQ(m_State.m_LastError, 7);
    EXPECT_FALSE(io.OpenWrite(Wide(m_Dir.string()).c_str())); // a folder
    EXPECT_EQ(m_State.m_LastError, 7);
    // "httpx:" is no address: it is a local path, and no such file exists.
    EXPECT_FALSE(io.OpenRead(u"httpx://127.0.0.1/m.xcm"));
    EXPECT_EQ(m_State.m_LastError, 6);
    EXPECT_EQ(io.m_UrlMode, 0);
    EXPECT_FALSE(io.OpenRead(u""));
    EXPECT_EQ(m_State.m_LastError, 6);
    // Reads and writes without a target fail with their codes.
    CRedIO idle(&m_State);
    m_State.m_LastError = 0;
    char byte = 0;
    EXPECT_FALSE(idle.Read(&byte, 1));
    EXPECT_EQ(m_State.m_LastError, 5);
    m_State.m_LastError = 0;
    EXPECT_FALSE(idle.Write(&byte, 1));
    EXPECT_EQ(m_State.m_LastError, 4);
}

TEST_F(CRedIOTest, FailedWriteKeepsTheOldFile) {
    WriteFileBytes(m_Dir / "shared.xcm", "the markup of Ann and Bob");
    {
        FileSizeLimit limit(100000);
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(W("shared.xcm").c_str()));
        const std::string data = Pattern(1000);
        // Buffers are written behind the writer, so the failure shows a few buffers later.
        BOOL last = 1;
        for (int i = 0; i < 5000 && last; ++i)
            last = io.Write(data.data(), 1000);
        EXPECT_FALSE(last);
        EXPECT_EQ(m_State.m_LastError, 4);
        EXPECT_FALSE(io.Write("x", 1));
        io.Close();
        EXPECT_EQ(m_State.m_LastError, 4);
    }
    EXPECT_EQ(ReadFileBytes(m_Dir / "shared.xcm"), "the markup of Ann and Bob");
    EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"shared.xcm"});
}

TEST_F(CRedIOTest, FailureSeenOnlyAtCloseStillKeepsTheOldFile) {
    WriteFileBytes(m_Dir / "m.xcm", "old");
    FileSizeLimit limit(1000);
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(W("m.xcm").c_str()));
    const std::string data = Pattern(5000);
    EXPECT_TRUE(io.Write(data.data(), 5000)); // still in the buffer
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 4);
    EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), "old");
    EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"m.xcm"});
}

TEST_F(CRedIOTest, RewritingKeepsAccessRightsAndDestructorCloses) {
    WriteFileBytes(m_Dir / "m.xcm", "old");
    fs::permissions(m_Dir / "m.xcm", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::group_write);
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(W("m.xcm").c_str()));
        ASSERT_TRUE(io.Write("new", 3));
        EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), "old"); // readers see the old file until then
    }
    EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), "new");
    EXPECT_EQ(fs::status(m_Dir / "m.xcm").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write);
    EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"m.xcm"});
}

TEST_F(CRedIOTest, ReadOnlyTargetIsRefused) {
    WriteFileBytes(m_Dir / "ro.xcm", "keep");
    fs::permissions(m_Dir / "ro.xcm", fs::perms::owner_read);
    if (::access((m_Dir / "ro.xcm").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore file modes";
    CRedIO io(&m_State);
    EXPECT_FALSE(io.OpenWrite(W("ro.xcm").c_str()));
    EXPECT_EQ(m_State.m_LastError, 7);
    EXPECT_EQ(ReadFileBytes(m_Dir / "ro.xcm"), "keep");
}

TEST_F(CRedIOTest, FileInAFolderClosedToNewFilesIsRewrittenInPlace) {
    fs::create_directory(m_Dir / "closed");
    WriteFileBytes(m_Dir / "closed" / "m.xcm", "old");
    fs::permissions(m_Dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((m_Dir / "closed").c_str(), W_OK) == 0) {
        fs::permissions(m_Dir / "closed", fs::perms::owner_all);
        GTEST_SKIP() << "running with rights that ignore file modes";
    }
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(W("closed/m.xcm").c_str()));
    ASSERT_TRUE(io.Write("new", 3));
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 0);
    EXPECT_FALSE(io.OpenWrite(W("closed/other.xcm").c_str()));
    EXPECT_EQ(m_State.m_LastError, 7);
    fs::permissions(m_Dir / "closed", fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(m_Dir / "closed" / "m.xcm"), "new");
}

TEST_F(CRedIOTest, OwnerlessObjectKeepsItsOwnErrorWord) {
    CRedIO io(nullptr);
    EXPECT_FALSE(io.OpenRead(W("missing").c_str()));
    char byte = 0;
    EXPECT_FALSE(io.Read(&byte, 1));
    EXPECT_EQ(m_State.m_LastError, 0);
}

// ---- Path helpers ----

TEST(CRedIOPathTest, SplitPath) {
    struct Case {
        const char16_t* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {u"D:\\plans\\hall.dwg", "D:", "\\plans", "hall", ".dwg"},
        {u"D:\\hall.dwg", "D:", "", "hall", ".dwg"},
        {u"/srv/plans/hall.dwg", "", "/srv/plans", "hall", ".dwg"},
        {u"/srv\\mixed/a.b.c", "", "/srv\\mixed", "a.b", ".c"},
        {u"plan.dwg", "", "", "plan", ".dwg"},
        {u"noext", "", "", "noext", ""},
        {u"dir.v2/noext", "", "dir.v2", "noext", ""},
        {u"C:rel.dwg", "C:", "", "rel", ".dwg"},
        {u"\\\\server\\share\\f.x", "", "\\\\server\\share", "f", ".x"},
        {u"/folder/", "", "/folder", "", ""},
    };
    EngineState state;
    CRedIO io(&state);
    for (const auto& c : cases) {
        const std::string path = Narrow(c.path);
        ASSERT_TRUE(io.SplitPath(c.path)) << path;
        EXPECT_EQ(Narrow(io.m_Drive), c.drive) << path;
        EXPECT_EQ(Narrow(io.m_Dir), c.dir) << path;
        EXPECT_EQ(Narrow(io.m_Name), c.name) << path;
        EXPECT_EQ(Narrow(io.m_Ext), c.ext) << path;
    }
}

TEST(CRedIOPathTest, OverlongPathsAreRefusedNotCut) {
    EngineState state;
    CRedIO io(&state);
    const std::u16string longName = u"/d/" + std::u16string(256, u'n') + u".dwg";
    EXPECT_FALSE(io.SplitPath(longName.c_str()));
    EXPECT_EQ(io.m_Name[0], 0);
    const std::u16string longPath =
        u"/" + std::u16string(200, u'd') + u"/" + std::u16string(70, u'n') + u".dwg";
    EXPECT_FALSE(io.SplitPath(longPath.c_str()));
    WCHAR out[MAX_PATH] = u"unchanged";
    EXPECT_FALSE(io.MakeSiblingName(longName.c_str(), out, u"000"));
    EXPECT_EQ(out[0], 0);
    // A result that no longer fits is refused too.
    const std::u16string nearLimit = u"/" + std::u16string(250, u'd') + u"/abc.d";
    EXPECT_FALSE(io.MakeSiblingName(nearLimit.c_str(), out, u"XCMXCMXCM"));
    EXPECT_EQ(out[0], 0);
    WCHAR small[8];
    EXPECT_FALSE(io.MakeSiblingName(u"hall.dwg", small, u"XCM", 8));
    EXPECT_TRUE(io.MakeSiblingName(u"hall.dwg", small, u"XC", 8));
    EXPECT_EQ(std::u16string(small), u"hall.XC");
}

TEST(CRedIOPathTest, MakeSiblingName) {
    struct Case {
        const char16_t* source;
        const char16_t* suffix;
        const char16_t* result;
    } cases[] = {
        {u"D:\\plans\\hall.dwg", u"XCM", u"D:\\plans\\hall.XCM"},
        {u"D:\\plans\\hall.XCM", u"000", u"D:\\plans\\hall.000"},
        {u"/srv/plans/hall.dwg", u"X0A", u"/srv/plans/hall.X0A"},
        {u"hall", u"XCM", u"hall.XCM"},
        {u"/hall.dwg", u"XCM", u"/hall.XCM"},
        {u"a.b.c", u"d", u"a.b.d"},
    };
    EngineState state;
    CRedIO io(&state);
    for (const auto& c : cases) {
        WCHAR out[MAX_PATH];
        ASSERT_TRUE(io.MakeSiblingName(c.source, out, c.suffix));
        EXPECT_EQ(std::u16string(out), c.result);
    }
    WCHAR same[MAX_PATH] = u"D:\\plans\\hall.dwg";
    ASSERT_TRUE(io.MakeSiblingName(same, same, u"INI"));
    EXPECT_EQ(std::u16string(same), u"D:\\plans\\hall.INI");
}

TEST(CRedIOPathTest, GetFileNamePart) {
    struct Case {
        const char16_t* path;
        const char16_t* part;
    } cases[] = {
        {u"C:\\a\\b.dwg", u"b.dwg"},  {u"https://server/p/c.pdf", u"c.pdf"},
        {u"plan.dwg", u"plan.dwg"},   {u"C:plan.dwg", u"plan.dwg"},
        {u"/srv/x\\y.dwg", u"y.dwg"}, {u"folder/", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(GetFileNamePart(c.path)), c.part) << Narrow(c.path);
}

TEST_F(CRedIOTest, MakeUniqueNameFindsTheFirstFreeName) {
    WriteFileBytes(m_Dir / "hall.000", "");
    WriteFileBytes(m_Dir / "hall.001", "");
    CRedIO io(&m_State);
    WCHAR path[MAX_PATH];
    const std::u16string base = W("hall.XCM");
    std::copy(base.c_str(), base.c_str() + base.size() + 1, path);
    ASSERT_TRUE(io.MakeUniqueName(path, 1));
    EXPECT_EQ(std::u16string(path), W("hall.002"));

    static const char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 36; ++i)
        WriteFileBytes(m_Dir / (std::string("hall.X0") + kBase36[i]), "");
    std::copy(base.c_str(), base.c_str() + base.size() + 1, path);
    ASSERT_TRUE(io.MakeUniqueName(path, 2));
    EXPECT_EQ(std::u16string(path), W("hall.X10"));

    // With every name taken the buffer holds the last one tried.
    for (int i = 1; i < 10; ++i)
        for (int j = 0; j < 36; ++j)
            WriteFileBytes(m_Dir / (std::string("hall.X") + char('0' + i) + kBase36[j]), "");
    std::copy(base.c_str(), base.c_str() + base.size() + 1, path);
    EXPECT_FALSE(io.MakeUniqueName(path, 2));
    EXPECT_EQ(std::u16string(path), W("hall.X9Z"));
}

TEST_F(CRedIOTest, ExistsAndRemove) {
    WriteFileBytes(m_Dir / "a.xcm", "");
    CRedIO io(&m_State);
    EXPECT_TRUE(io.Exists(W("a.xcm").c_str()));
    EXPECT_TRUE(io.Exists(Wide(m_Dir.string()).c_str())); // folders count
    EXPECT_FALSE(io.Exists(W("b.xcm").c_str()));
    EXPECT_TRUE(io.Remove(W("a.xcm").c_str()));
    EXPECT_FALSE(io.Remove(W("a.xcm").c_str()));
    EXPECT_FALSE(io.Exists(W("a.xcm").c_str()));
}

TEST_F(CRedIOTest, FindFilesListsTheDrawingsFilesInsideItsFolder) {
    for (const char* name : {"hall.dwg", "hall.000", "hall.X0A", "other.000", "hallway.001"})
        WriteFileBytes(m_Dir / name, "x");
    fs::create_directory(m_Dir / "hall.old");
    WriteFileBytes(m_Dir / "hall.\\..\\..\\etc\\passwd", "x");
    fs::create_directory(m_Dir / "sub");
    WriteFileBytes(m_Dir / "sub" / "hall.001", "x");

    CRedIO io(&m_State);
    WCHAR path[MAX_PATH];
    const std::u16string drawing = Wide(m_Dir.string()) + u"\\hall.dwg";
    std::copy(drawing.c_str(), drawing.c_str() + drawing.size() + 1, path);
    std::set<std::u16string> found;
    for (BOOL more = io.FindFiles(1, path); more; more = io.FindFiles(0, path)) {
        found.insert(path);
        io.SplitPath(u"/elsewhere/x.y"); // the caller may split other paths meanwhile
    }
    const std::u16string prefix = Wide(m_Dir.string()) + u"\\";
    EXPECT_EQ(found, (std::set<std::u16string>{prefix + u"hall.dwg", prefix + u"hall.000",
                                               prefix + u"hall.X0A", prefix + u"hall.old"}));
    EXPECT_FALSE(io.FindFiles(0, path));

    const std::u16string none = W("nothing.dwg");
    std::copy(none.c_str(), none.c_str() + none.size() + 1, path);
    EXPECT_FALSE(io.FindFiles(1, path));
}

TEST_F(CRedIOTest, FindFilesNeverLeavesTheFolder) {
    // A drawing path that ends in a separator searches ".*": the folder's own "." and ".."
    // entries and hidden files match, and only plain names are handed out.
    WriteFileBytes(m_Dir / ".hidden", "x");
    CRedIO io(&m_State);
    WCHAR path[MAX_PATH];
    const std::u16string folder = Wide(m_Dir.string()) + u"/";
    std::copy(folder.c_str(), folder.c_str() + folder.size() + 1, path);
    std::set<std::u16string> found;
    for (BOOL more = io.FindFiles(1, path); more; more = io.FindFiles(0, path))
        found.insert(path);
    EXPECT_EQ(found, std::set<std::u16string>{folder + u".hidden"});
}

} // namespace

namespace {

TEST(CRedIOStreamTest, RoundTripThroughAHostMemoryStream) {
    EngineState state;
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const std::string data = Pattern(3000);
    {
        CRedIO io(&state);
        ASSERT_TRUE(io.OpenStreamWrite(stream));
        for (size_t i = 0; i < data.size(); i += 4)
            ASSERT_TRUE(io.Write(data.data() + i, 4));
        io.Close();
        EXPECT_EQ(state.m_LastError, 0);
    }
    CRedIO io(&state);
    ASSERT_TRUE(io.OpenStreamRead(stream)); // the writer left the pointer at the end
    std::string back(data.size(), '\0');
    ASSERT_TRUE(io.Read(&back[0], static_cast<DWORD>(back.size())));
    EXPECT_EQ(back, data);
    io.Seek(0, 2);
    EXPECT_EQ(io.m_Position, data.size());
    char byte;
    EXPECT_FALSE(io.Read(&byte, 1));
    EXPECT_EQ(state.m_LastError, 5);
    stream->Release();
}

} // namespace

namespace {

// ---- Saving through a staging file ----

std::set<std::string> StagingFiles(const fs::path& dir) {
    std::set<std::string> names;
    for (const std::string& name : Entries(dir))
        if (name.rfind("~red", 0) == 0)
            names.insert(name);
    return names;
}

// Only a folder that refuses new files is rewritten in place; any other failure to create the
// staging file fails the open and leaves the target as it was.
TEST_F(CRedIOTest, StagingFileThatCannotBeMadeLeavesTheTargetAlone) {
    for (const int error : {ENOSPC, EIO, EDQUOT, ENOMEM}) {
        SCOPED_TRACE(error);
        WriteFileBytes(m_Dir / "m.xcm", "the markup of Ann and Bob");
        FileFaultPlan plan;
        plan.CloseFolder(m_Dir.string(), error);
        CRedIO io(&m_State);
        EXPECT_FALSE(io.OpenWrite(W("m.xcm").c_str()));
        EXPECT_EQ(m_State.m_LastError, 7);
        EXPECT_FALSE(io.Write("x", 1));
        io.Close();
        EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), "the markup of Ann and Bob");
        EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"m.xcm"});
    }
}

TEST_F(CRedIOTest, FolderClosedToNewFilesRewritesInPlaceAndRestoresOnFailure) {
    const std::string old = Pattern(70000);
    const std::string next = Pattern(150000).substr(3);
    for (const int closed : {EACCES, EROFS}) {
        SCOPED_TRACE(closed);
        WriteFileBytes(m_Dir / "m.xcm", old);
        {
            FileFaultPlan plan;
            plan.CloseFolder(m_Dir.string(), closed);
            CRedIO io(&m_State);
            ASSERT_TRUE(io.OpenWrite(W("m.xcm").c_str()));
            ASSERT_TRUE(io.Write(next.data(), static_cast<DWORD>(next.size())));
            EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), old); // untouched until Close
            io.Close();
            EXPECT_EQ(m_State.m_LastError, 0);
            EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), next);
        }
        // No file to rewrite: nothing can be written.
        {
            FileFaultPlan plan;
            plan.CloseFolder(m_Dir.string(), closed);
            CRedIO io(&m_State);
            EXPECT_FALSE(io.OpenWrite(W("new.xcm").c_str()));
            EXPECT_EQ(m_State.m_LastError, 7);
        }
        // Every write, flush and close of the rewrite may fail: the old bytes come back (a
        // shorter or a longer old file alike).
        for (const std::string& before : {old, std::string("short")}) {
            for (const FileCall kind : {FileCall::Write, FileCall::Flush, FileCall::Close}) {
                for (int index = 0;; ++index) {
                    WriteFileBytes(m_Dir / "m.xcm", before);
                    FileFaultPlan plan;
                    plan.CloseFolder(m_Dir.string(), closed);
                    plan.FailAt(kind, index, EIO);
                    CRedIO io(&m_State);
                    ASSERT_TRUE(io.OpenWrite(W("m.xcm").c_str()));
                    io.Write(next.data(), static_cast<DWORD>(next.size()));
                    io.Close();
                    if (!plan.fired) {
                        EXPECT_EQ(m_State.m_LastError, 0);
                        break;
                    }
                    SCOPED_TRACE(plan.hit.path);
                    // A failure that leaves the old bytes is reported; so is a close of the
                    // target after the new bytes are on the disk, which then stay. A failed
                    // look (the probe where a link leads) changes nothing.
                    const std::string now = ReadFileBytes(m_Dir / "m.xcm");
                    if (m_State.m_LastError == 0)
                        EXPECT_TRUE(now == next);
                    else
                        EXPECT_TRUE(now == before || (now == next && kind == FileCall::Close &&
                                                      plan.hit.path == (m_Dir / "m.xcm").string()));
                    EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"m.xcm"});
                }
            }
        }
    }
}

// The staging file is on the disk before it takes the target's name, and the folder after.
TEST_F(CRedIOTest, SaveIsFlushedBeforeAndAfterTheRename) {
    WriteFileBytes(m_Dir / "m.xcm", "old");
    FileFaultPlan plan;
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(W("m.xcm").c_str()));
    ASSERT_TRUE(io.Write("new", 3));
    io.Close();
    ASSERT_EQ(m_State.m_LastError, 0);
    std::vector<std::string> order;
    std::string staging;
    for (const auto& c : plan.calls) {
        if (c.call == FileCall::Create && c.path.find("/~red") != std::string::npos)
            staging = c.path;
        if (c.call == FileCall::Flush)
            order.push_back(c.path == staging ? "flush staging" : "flush " + c.path);
        if (c.call == FileCall::Rename)
            order.push_back("rename " + c.path);
    }
    const std::string target = (m_Dir / "m.xcm").string();
    EXPECT_EQ(order, (std::vector<std::string>{"flush staging", "rename " + target,
                                               "flush " + m_Dir.string()}));
}

// Every create, write, flush, close and rename of a save may fail: the target then holds its
// old bytes (or, when only the folder flush after the rename failed, the new ones), the failure
// is reported and no staging file stays.
TEST_F(CRedIOTest, EveryFailingCallOfASaveIsReportedAndKeepsTheOldFile) {
    // Three pieces: the first two are written behind the writer, the last at Close.
    const std::string next = Pattern(2500000);
    for (const FileCall kind :
         {FileCall::Create, FileCall::Write, FileCall::Flush, FileCall::Close, FileCall::Rename}) {
        for (int index = 0;; ++index) {
            WriteFileBytes(m_Dir / "m.xcm", "old");
            FileFaultPlan plan;
            plan.FailAt(kind, index, kind == FileCall::Write ? ENOSPC : EIO);
            CRedIO io(&m_State);
            const BOOL opened = io.OpenWrite(W("m.xcm").c_str());
            io.Write(next.data(), static_cast<DWORD>(next.size()));
            io.Close();
            if (!plan.fired) {
                EXPECT_TRUE(opened);
                EXPECT_EQ(m_State.m_LastError, 0);
                EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), next);
                break;
            }
            SCOPED_TRACE(std::to_string(int(kind)) + " " + plan.hit.path);
            // Success means the new bytes are in place; a failure leaves the old ones, but for a
            // folder flush after the rename, which is reported with the new bytes in place.
            const std::string now = ReadFileBytes(m_Dir / "m.xcm");
            if (m_State.m_LastError == 0)
                EXPECT_TRUE(now == next);
            else
                EXPECT_TRUE(now == "old" || (now == next && kind == FileCall::Flush &&
                                             plan.hit.path == m_Dir.string()));
            // Failures that matter are reported: the staging file's own calls.
            if (plan.hit.path.find("/~red") != std::string::npos || kind == FileCall::Rename ||
                kind == FileCall::Write) {
                EXPECT_NE(m_State.m_LastError, 0);
            }
            EXPECT_EQ(Entries(m_Dir), std::set<std::string>{"m.xcm"});
        }
    }
}

TEST_F(CRedIOTest, SaveOverASymbolicLinkReplacesTheFileItLeadsTo) {
    fs::create_directory(m_Dir / "real");
    WriteFileBytes(m_Dir / "real" / "m.xcm", "old");
    fs::create_symlink(m_Dir / "real" / "m.xcm", m_Dir / "link.xcm");
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(W("link.xcm").c_str()));
    ASSERT_TRUE(io.Write("new", 3));
    io.Close();
    ASSERT_EQ(m_State.m_LastError, 0);
    EXPECT_TRUE(fs::is_symlink(m_Dir / "link.xcm"));
    EXPECT_EQ(ReadFileBytes(m_Dir / "real" / "m.xcm"), "new");
    EXPECT_EQ(Entries(m_Dir / "real"), std::set<std::string>{"m.xcm"});
}

// A staging file that a killed save left is removed by the next save of that target; one that
// a live save holds, and those of other targets, stay.
TEST_F(CRedIOTest, StaleStagingFilesOfTheTargetAreRemoved) {
    WriteFileBytes(m_Dir / "m.xcm", "old");
    WriteFileBytes(m_Dir / "other.xcm", "other");
    CRedIO live(&m_State);
    ASSERT_TRUE(live.OpenWrite(W("m.xcm").c_str()));
    const std::set<std::string> held = StagingFiles(m_Dir);
    ASSERT_EQ(held.size(), 1u);
    const std::string name = *held.begin(); // "~red" + 8 + 8 + ".tmp"
    ASSERT_EQ(name.size(), 24u);
    const std::string stale = name.substr(0, 12) + "deadbeef.tmp";
    WriteFileBytes(m_Dir / stale, Pattern(1000));
    CRedIO other(&m_State);
    ASSERT_TRUE(other.OpenWrite(W("other.xcm").c_str()));
    other.Close();
    EXPECT_TRUE(fs::exists(m_Dir / stale)); // another target's save leaves it

    CRedIO next(&m_State);
    ASSERT_TRUE(next.OpenWrite(W("m.xcm").c_str()));
    EXPECT_FALSE(fs::exists(m_Dir / stale));
    EXPECT_TRUE(fs::exists(m_Dir / name)); // held by the live save
    ASSERT_TRUE(next.Write("next", 4));
    next.Close();
    ASSERT_TRUE(live.Write("live", 4));
    live.Close();
    EXPECT_EQ(m_State.m_LastError, 0);
    EXPECT_EQ(ReadFileBytes(m_Dir / "m.xcm"), "live");
    EXPECT_EQ(Entries(m_Dir), (std::set<std::string>{"m.xcm", "other.xcm"}));
}

} // namespace
