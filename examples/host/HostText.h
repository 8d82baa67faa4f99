// The host's own text conversions between its UTF-8 (paths, the console) and the engine's UTF-16.
// Invalid input turns into U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::u16string Wide(std::string_view utf8);
std::string Narrow(std::u16string_view utf16);
