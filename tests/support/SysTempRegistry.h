// Points the registry stand-in at a file in a fresh temporary folder for the life of a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempRegistry {
public:
    TempRegistry() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vmreg-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        m_file = (m_folder / "registry.txt").string();
        const char* old = std::getenv("VELLMARK_REGISTRY");
        m_hadOld = old != nullptr;
        if (m_hadOld)
            m_old = old;
        setenv("VELLMARK_REGISTRY", m_file.c_str(), 1);
    }
    ~TempRegistry() {
        if (m_hadOld)
            setenv("VELLMARK_REGISTRY", m_old.c_str(), 1);
        else
            unsetenv("VELLMARK_REGISTRY");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::string& File() const { return m_file; }
    const std::filesystem::path& Folder() const { return m_folder; }

    // The file's bytes; empty when it does not exist.
    std::string Contents() const {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const std::string& text) const {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::filesystem::path m_folder;
    std::string m_file;
    std::string m_old;
    bool m_hadOld = false;
};
