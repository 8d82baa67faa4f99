// UTF-8 and UTF-16 conversion for names that cross into POSIX (paths, files of the stand-in).
#pragma once

#include <string>
#include <string_view>

// Invalid sequences become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// One code point at utf8[pos]: stores it and returns the bytes taken (1 for an invalid byte,
// stored as U+FFFD). pos must be inside the text.
size_t DecodeUtf8(std::string_view utf8, size_t pos, char32_t& codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);
void AppendUtf16(std::u16string& out, char32_t codePoint);
