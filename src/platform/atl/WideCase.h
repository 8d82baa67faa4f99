// Case mapping of UTF-16 units, independent of the process locale: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters; other units map to themselves.
#pragma once

#include <string_view>

char16_t ToUpperW(char16_t c);
char16_t ToLowerW(char16_t c);
// <0, 0, >0 after mapping both texts to lower case, as _wcsicmp does.
int CompareNoCaseW(std::u16string_view a, std::u16string_view b);
