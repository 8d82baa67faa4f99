// A file of a program's own in a fresh folder under /tmp, for fuzz targets and benchmarks that
// hand the engine a path: rewritten at will, and removed with its folder when this goes. Made
// without the test support library, so it is all inline.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class ScratchFile {
public:
    // The file is <folder>/<name>, the folder /tmp/<prefix>-XXXXXX; no folder made aborts.
    ScratchFile(const std::string& prefix, const std::string& name) {
        std::string folder = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        m_Folder = folder;
        m_Path = folder + "/" + name;
    }
    ~ScratchFile() {
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return m_Path; }
    // The path as the engine takes it (the name is ASCII).
    std::u16string WidePath() const { return std::u16string(m_Path.begin(), m_Path.end()); }
    // Replaces what the file holds; false when it could not be written whole.
    bool Write(const void* data, size_t size) const {
        FILE* file = std::fopen(m_Path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool whole = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && whole;
    }

private:
    std::string m_Folder;
    std::string m_Path;
};
