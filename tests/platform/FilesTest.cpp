/*
 * Checks a set of Win32 style file calls against a real POSIX folder. The tests build names as
 * UTF-16, pass them through the calls and then look at the outcome from the other side, with
 * std::filesystem, stat or the file's bytes. The fixture gives its tests a TestFolder to work in,
 * while the path conversion is tested alone and without a disk. Handles and names go through
 * create, use and close or delete, and several tests repeat the last step to see a used-up handle
 * or name refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "platform/sys/Files.h"
#include "support/FileBytes.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Widens byte by byte without decoding UTF-8, so it is right for ASCII alone; the test folder's
// path has to be ASCII too.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
// Drops the upper byte of each unit, so it too suits ASCII alone. A WCHAR array passed here is
// converted up to its first null, so it must be terminated.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

class FilesTest : public ::testing::Test {
protected:
    std::u16string W(const std::string& name) const { return Wide((m_Dir / name).string()); }

    TestFolder m_Folder{"vm-files"};
    // Bound by calling m_Folder.Dir(), so m_Folder must stay declared above it: members are
    // initialised in that order.
    const fs::path& m_Dir = m_Folder.Dir();
};

TEST(PosixPathTest, ConvertsNamesAndRefusesBrokenUtf16) {
    struct Case {
        std::u16string wide;
        bool ok;
        std::string posix;
    } cases[] = {
        {u"C:\\plans\\hall.dwg", true, "C:/plans/hall.dwg"},
        {u"/tmp/a\\b/c", true, "/tmp/a/b/c"},
        {u"/tmp/\u00e4\u20ac", true, "/tmp/\xc3\xa4\xe2\x82\xac"},
        {u"/tmp/\U0001F600", true, "/tmp/\xf0\x9f\x98\x80"},
        {std::u16string(u"/tmp/") + char16_t(0xD800) + u"x", false, ""},
        {std::u16string(u"/tmp/") + char16_t(0xDC00), false, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(PosixPathFromWide(c.wide.c_str(), out), c.ok) << c.posix;
        if (c.ok) {
            EXPECT_EQ(out, c.posix);
        }
    }
}

TEST_F(FilesTest, ReadWriteSeekAndSizeThroughHandles) {
    const std::u16string name = W("data.bin");
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_TRUE(CloseHandle(h));
    // A handle that was closed is refused, never followed.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));

    h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buffer[16] = {};
    // Asking for 16 bytes with 4 left still succeeds; done carries the short count, and the string
    // is built from it.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "6789");
    // The read left the position at 10, and 10 - 20 lies before the start of the file.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(CloseHandle(h));

    EXPECT_EQ(
        CreateFileW(W("missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileW(W("").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE); // a folder is not a file
    EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, BackslashesSeparateFolders) {
    fs::create_directory(m_Dir / "sub");
    WriteFileBytes(m_Dir / "sub" / "a.txt", "abc");
    const std::u16string name = Wide(m_Dir.string()) + u"\\sub\\a.txt";
    EXPECT_EQ(GetFileAttributesW(name.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW((Wide(m_Dir.string()) + u"\\sub").c_str()),
              FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(W("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileW(name.c_str()));
    EXPECT_FALSE(DeleteFileW(name.c_str()));
    EXPECT_TRUE(CreateDirectoryW(W("made").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(W("made").c_str(), nullptr));
    EXPECT_FALSE(DeleteFileW(W("made").c_str()));
}

TEST_F(FilesTest, MoveAndReplace) {
    WriteFileBytes(m_Dir / "old", "old");
    WriteFileBytes(m_Dir / "new", "new");
    EXPECT_FALSE(MoveFileExW(W("new").c_str(), W("old").c_str(), 0));
    EXPECT_EQ(ReadFileBytes(m_Dir / "old"), "old");
    EXPECT_TRUE(MoveFileExW(W("new").c_str(), W("moved").c_str(), 0));
    EXPECT_FALSE(fs::exists(m_Dir / "new"));

    // The replaced file's access rights stay with the name.
    ::chmod((m_Dir / "old").c_str(), 0640);
    ::chmod((m_Dir / "moved").c_str(), 0600);
    // After this, old has the bytes that travelled from new through moved, but still mode 0640
    // instead of the 0600 of moved. The two modes differ so that the check can tell which one
    // survived.
    EXPECT_TRUE(ReplaceFileW(W("old").c_str(), W("moved").c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(ReadFileBytes(m_Dir / "old"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((m_Dir / "old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(ReplaceFileW(W("absent").c_str(), W("old").c_str(), nullptr, 0, nullptr, nullptr));

    WriteFileBytes(m_Dir / "x", "x");
    EXPECT_TRUE(MoveFileExW(W("x").c_str(), W("old").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFileBytes(m_Dir / "old"), "x");
}

TEST_F(FilesTest, TemporaryNamesAreUniqueAndPrivate) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", m_Dir.c_str(), 1);
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    EXPECT_EQ(Narrow(folder), m_Dir.string() + "/");
    EXPECT_EQ(length, m_Dir.string().size() + 1);
    // folder is used again in the loop, so the refused call has to leave its text alone.
    EXPECT_GT(GetTempPathW(2, folder), 2u); // too small: the size needed

    std::set<std::u16string> names;
    for (int i = 0; i < 20; ++i) {
        WCHAR name[MAX_PATH] = {};
        // With 0 as the number, each call picks a free name and creates the file, so later calls
        // cannot return it again. Three characters of the prefix are used: redundant becomes red.
        ASSERT_NE(GetTempFileNameW(folder, u"redundant", 0, name), 0u);
        names.insert(name);
        const std::string posix = Narrow(name);
        EXPECT_EQ(fs::path(posix).filename().string().substr(0, 3), "red");
        EXPECT_EQ(fs::path(posix).extension().string(), ".TMP");
        struct stat st {};
        // lstat does not follow links, so a symbolic link under this name would fail the regular
        // file check.
        ASSERT_EQ(::lstat(posix.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(names.size(), 20u);
    WCHAR name[MAX_PATH] = {};
    EXPECT_EQ(GetTempFileNameW(folder, u"../", 0, name), 0u); // a prefix never leaves the folder
    char narrow[MAX_PATH] = {};
    ASSERT_NE(GetTempFileNameA(m_Dir.c_str(), "kvr", 0, narrow), 0u);
    EXPECT_TRUE(fs::exists(narrow));
    EXPECT_EQ(_wremove(Wide(narrow).c_str()), 0);
    EXPECT_FALSE(fs::exists(narrow));

    // TMPDIR belongs to the whole process. An unset variable is put back as unset, since an empty
    // value is not the same.
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(FilesTest, FindListsMatchingNamesOfOneFolderOnly) {
    for (const char* name :
         {"hall.dwg", "hall.000", "Hall.X0A", "hall", "hallway.000", "other.000"})
        WriteFileBytes(m_Dir / name, "x");
    fs::create_directory(m_Dir / "hall.dir");
    // A name with a backslash cannot be a Windows name: it would turn into a path elsewhere.
    WriteFileBytes(m_Dir / "hall.x\\..\\..\\escape", "x");

    WIN32_FIND_DATAW data = {};
    // Case is ignored, so Hall.X0A matches, and a trailing .* also accepts hall, which has no dot.
    // hallway.000 drops out because w stands where the dot should be.
    const std::u16string pattern = Wide(m_Dir.string()) + u"\\hall.*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::set<std::string> found;
    // FindFirstFileW has already filled data with the first match, so the entry is read before
    // asking for the next.
    do {
        found.insert(Narrow(data.cFileName));
        if (Narrow(data.cFileName) == "hall.dir") {
            EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        }
        if (Narrow(data.cFileName) == "hall.000") {
            EXPECT_EQ(data.nFileSizeLow, 1u);
        }
    } while (FindNextFileW(find, &data));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(found,
              (std::set<std::string>{"hall.dwg", "hall.000", "Hall.X0A", "hall", "hall.dir"}));

    EXPECT_EQ(FindFirstFileW(W("none.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(W("absent/x.*").c_str(), &data), INVALID_HANDLE_VALUE);
    HANDLE one = FindFirstFileW(W("?ther.0*").c_str(), &data);
    ASSERT_NE(one, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Narrow(data.cFileName), "other.000");
    EXPECT_FALSE(FindNextFileW(one, &data));
    FindClose(one);
}

TEST_F(FilesTest, RuntimeStreamOpen) {
    FILE* f = _wfopen(W("t.bin").c_str(), u"wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite("abc", 1, 3, f), 3u);
    EXPECT_EQ(std::fclose(f), 0);
    // The t of a Windows mode string must be accepted here too.
    f = _wfopen(W("t.bin").c_str(), u"rt");
    ASSERT_NE(f, nullptr);
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 4, f), 3u);
    std::fclose(f);
    EXPECT_EQ(_wfopen(W("no/such").c_str(), u"rb"), nullptr);
}

} // namespace
