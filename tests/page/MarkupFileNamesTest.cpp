#include "page/MarkupFileNames.h"

#include "platform/atl/Utf.h"
#include "platform/sys/Files.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct NamingCase {
    INT fileType;
    INT folderType;
    const char16_t* folderPath;
    const char16_t* drawing;
    const char16_t* expected; // nullptr: the settings give no path
};

// The naming examples for D:\plans\hall.dwg with the extension XCM, loading and saving alike,
// and the cases where a point or a missing folder used to give the wrong name.
const NamingCase kNamingCases[] = {
    {0, 0, u"", u"D:\\plans\\hall.dwg", u"D:\\plans\\hall.XCM"},
    {0, 1, u"markup", u"D:\\plans\\hall.dwg", u"D:\\plans\\markup\\hall.XCM"},
    {0, 2, u"E:\\markup", u"D:\\plans\\hall.dwg", u"E:\\markup\\hall.XCM"},
    {3, 0, u"", u"D:\\plans\\hall.dwg", u"D:\\plans\\hall.dwg.XCM"},
    {3, 1, u"markup", u"D:\\plans\\hall.dwg", u"D:\\plans\\markup\\hall.dwg.XCM"},
    {3, 2, u"E:\\markup", u"D:\\plans\\hall.dwg", u"E:\\markup\\hall.dwg.XCM"},
    // Per-author modes: the base path whose siblings are the author files.
    {1, 0, u"", u"D:\\plans\\hall.dwg", u"D:\\plans\\hall.XCM"},
    {2, 1, u"markup", u"D:\\plans\\hall.dwg", u"D:\\plans\\markup\\hall.XCM"},
    {2, 2, u"E:\\markup", u"D:\\plans\\hall.dwg", u"E:\\markup\\hall.XCM"},
    // Only the file name's extension changes: a point in a folder name stays.
    {0, 0, u"", u"D:\\pl.ans\\hall", u"D:\\pl.ans\\hall.XCM"},
    {0, 0, u"", u"/srv/v1.2/hall.dwg", u"/srv/v1.2/hall.XCM"},
    {0, 0, u"", u"D:\\plans\\hall.tar.dwg", u"D:\\plans\\hall.tar.XCM"},
    {0, 0, u"", u"hall.dwg", u"hall.XCM"},
    // A subfolder joins with the drawing path's own separator.
    {0, 1, u"markup", u"/srv/plans/hall.dwg", u"/srv/plans/markup/hall.XCM"},
    {0, 1, u"markup\\", u"D:\\plans\\hall.dwg", u"D:\\plans\\markup\\hall.XCM"},
    {0, 1, u"", u"D:\\plans\\hall.dwg", u"D:\\plans\\hall.XCM"},
    // A fixed folder that is not named would write at the root: no path.
    {0, 2, u"", u"D:\\plans\\hall.dwg", nullptr},
    {1, 2, u"", u"D:\\plans\\hall.dwg", nullptr},
    {0, 7, u"x", u"D:\\plans\\hall.dwg", nullptr},
    {0, 0, u"", u"", nullptr},
};

TEST(MarkupFileNamesTest, NamingAndLocationTable) {
    for (const NamingCase& c : kNamingCases) {
        MarkupNaming naming;
        naming.FileType = c.fileType;
        naming.FolderType = c.folderType;
        naming.Extension = u"XCM";
        naming.FolderPath = c.folderPath;
        std::u16string path;
        const bool made = MarkupBasePath(naming, c.drawing, path);
        const std::string label = Utf16ToUtf8(c.drawing) + " mode " + std::to_string(c.fileType) +
                                  " folder " + std::to_string(c.folderType);
        if (c.expected == nullptr) {
            EXPECT_FALSE(made) << label;
            EXPECT_TRUE(path.empty()) << label;
        } else {
            EXPECT_TRUE(made) << label;
            EXPECT_EQ(Utf16ToUtf8(path), Utf16ToUtf8(c.expected)) << label;
        }
    }
}

TEST(MarkupFileNamesTest, PerAuthorSuffixes) {
    EXPECT_EQ(PerAuthorSuffix(1, 0), u"000");
    EXPECT_EQ(PerAuthorSuffix(1, 42), u"042");
    EXPECT_EQ(PerAuthorSuffix(1, 999), u"999");
    EXPECT_EQ(PerAuthorSuffix(1, 1000), u"");
    EXPECT_EQ(PerAuthorSuffix(2, 0), u"X00");
    EXPECT_EQ(PerAuthorSuffix(2, 10), u"X0A");
    EXPECT_EQ(PerAuthorSuffix(2, 36), u"X10");
    EXPECT_EQ(PerAuthorSuffix(2, 359), u"X9Z");
    EXPECT_EQ(PerAuthorSuffix(2, 360), u"");
}

class ReserveTest : public ::testing::Test {
protected:
    std::u16string Path(const std::string& name) const { return folder.PathOf(name); }
    void Touch(const std::string& name) const { folder.Write(name, "x"); }

    TestFolder folder{"markup-names"};
    const std::filesystem::path& dir = folder.Dir();
};

TEST_F(ReserveTest, TakesTheFirstFreeNameAndCreatesIt) {
    Touch("hall.000");
    std::u16string path;
    ASSERT_EQ(ReservePerAuthorFile(Path("hall.XCM"), 1, path), RESERVE_TAKEN);
    EXPECT_EQ(path, Path("hall.001"));
    EXPECT_TRUE(std::filesystem::exists(dir / "hall.001"));
    // The name is taken now: the next saver gets the one after it.
    ASSERT_EQ(ReservePerAuthorFile(Path("hall.XCM"), 1, path), RESERVE_TAKEN);
    EXPECT_EQ(path, Path("hall.002"));
}

TEST_F(ReserveTest, ModeTwoSkipsTheFirstThirtySix) {
    for (int i = 0; i < 36; ++i)
        Touch("hall." + Utf16ToUtf8(PerAuthorSuffix(2, i)));
    std::u16string path;
    ASSERT_EQ(ReservePerAuthorFile(Path("hall.dwg"), 2, path), RESERVE_TAKEN);
    EXPECT_EQ(path, Path("hall.X10"));
}

TEST_F(ReserveTest, NoFreeNameAndNoFolderAreFailures) {
    for (int i = 0; i < 360; ++i)
        Touch("hall." + Utf16ToUtf8(PerAuthorSuffix(2, i)));
    std::u16string path;
    EXPECT_EQ(ReservePerAuthorFile(Path("hall.XCM"), 2, path), RESERVE_NONE_FREE);
    EXPECT_EQ(ReservePerAuthorFile(Path("missing/hall.XCM"), 1, path), RESERVE_FAILED);
}

TEST_F(ReserveTest, SubfolderIsMadeOneLevelDeep) {
    MarkupNaming naming;
    naming.FolderType = 1;
    naming.FolderPath = u"markup";
    naming.Extension = u"XCM";
    std::u16string target;
    ASSERT_TRUE(MarkupBasePath(naming, Path("hall.dwg"), target));
    EnsureMarkupFolder(naming, target);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "markup"));
}

} // namespace
