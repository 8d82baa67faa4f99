// A whole file read or written at once, for tests that prepare or look at what lies on disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// What the file holds; empty when there is no such file.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file holds (or makes it).
inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
