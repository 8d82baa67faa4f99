// Texts as tests compare them: what a fixed-size text field of the engine holds, as a string, and
// UTF-16 text narrowed to ASCII for messages and expected values.
#pragma once

#include "element/BoundedText.h"
#include "shared/FixedText.h"

#include <cstddef>
#include <string>
#include <string_view>

template <size_t N> std::u16string Str(const char16_t (&field)[N]) {
    return std::u16string(FixedTextView(field));
}
template <size_t N> std::u16string Str(const BoundedText<N>& field) {
    return std::u16string(field.View());
}

// Each unit below 0x80 as that character, any other as '?'.
inline std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
