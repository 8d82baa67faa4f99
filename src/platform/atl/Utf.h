// UTF-8 and UTF-16 conversions. Invalid input (stray continuation bytes, overlong or truncated
// sequences, encoded surrogates, lone surrogates in UTF-16) turns into U+FFFD, one per maximal
// invalid part, so nothing is lost silently and nothing is read past the input.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Whether the bytes are well-formed UTF-8 (no replacement would be needed).
bool IsValidUtf8(std::string_view utf8);
// Whether the units are well-formed UTF-16 (every surrogate paired).
bool IsValidUtf16(std::u16string_view utf16);

// One code point at s[*pos], moving *pos past it; an invalid sequence gives U+FFFD, clears
// *valid and moves past its longest valid start (at least one unit). *pos must be inside s.
char32_t DecodeUtf8(std::string_view s, size_t* pos, bool* valid);
char32_t DecodeUtf16(std::u16string_view s, size_t* pos, bool* valid);
// Appends one code point (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);
