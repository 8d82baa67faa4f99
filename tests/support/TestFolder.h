// A fresh, empty folder for one test, named after the test and the process so that tests running
// side by side never share one; removed with all it holds when this goes.
#pragma once

#include <filesystem>
#include <string>

class TestFolder {
public:
    // /tmp/<prefix>-<process id>-<test name>, emptied if a run before left it behind.
    explicit TestFolder(const std::string& prefix);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Dir() const { return m_Dir; }
    // A file's path in the folder as the engine takes it.
    std::u16string PathOf(const std::string& name) const;
    // What a file in the folder holds; empty when there is no such file.
    std::string Read(const std::string& name) const;
    // Replaces what a file in the folder holds.
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_Dir;
};
