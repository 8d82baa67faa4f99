/*
 * Builds a folder path from the system temp directory, a prefix, the process id and the test's
 * name, clears it at construction, and resolves plain file names below it.
 */
#include "support/TestFolder.h"

#include "platform/atl/Utf.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The running test's name as one file name: a parameterised test's "Case/0" has a '/'.
std::string TestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // gtest hands back null when no test is running.
    std::string name = test != nullptr ? test->name() : "outside-a-test";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace

TestFolder::TestFolder(const std::string& prefix)
    : m_Dir(std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" + TestName())) {
    // Comes first, since create_directories leaves the contents of an existing folder alone.
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing out of the destructor.
    std::filesystem::remove_all(m_Dir, ignored);
}

std::u16string TestFolder::PathOf(const std::string& name) const {
    return Utf8ToUtf16((m_Dir / name).string());
}

std::string TestFolder::Read(const std::string& name) const {
    return ReadFileBytes(m_Dir / name);
}

void TestFolder::Write(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(m_Dir / name, bytes);
}
