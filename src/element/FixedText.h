// Fixed-length UTF-16 fields of records that files and callers see. Every copy into one goes
// through CopyFixedText, which truncates to the field and always ends it with NUL, so no text
// from outside can run over a field or leave it unterminated.
#pragma once

#include <cstddef>
#include <string_view>

// Length of the text in a field of n units: up to the first NUL, at most n.
inline size_t FixedTextLength(const char16_t* field, size_t n) {
    size_t len = 0;
    while (len < n && field[len] != 0)
        ++len;
    return len;
}

template <size_t N> size_t FixedTextLength(const char16_t (&field)[N]) {
    return FixedTextLength(field, N);
}

template <size_t N> std::u16string_view FixedTextView(const char16_t (&field)[N]) {
    return std::u16string_view(field, FixedTextLength(field));
}

// Copies text into a field of n units (n >= 1); the rest of the field is cleared. Returns false
// when the text had to be cut.
inline bool CopyFixedText(char16_t* field, size_t n, std::u16string_view text) {
    if (n == 0)
        return text.empty();
    const size_t len = text.size() < n ? text.size() : n - 1;
    for (size_t i = 0; i < len; ++i)
        field[i] = text[i];
    for (size_t i = len; i < n; ++i)
        field[i] = 0;
    return len == text.size();
}

// A null pointer copies as the empty text; a text stops at its first NUL.
inline bool CopyFixedText(char16_t* field, size_t n, const char16_t* text) {
    if (text == nullptr)
        return CopyFixedText(field, n, std::u16string_view());
    size_t len = 0;
    while (text[len] != 0 && len <= n) // one unit past the field is enough to see a cut
        ++len;
    return CopyFixedText(field, n, std::u16string_view(text, len));
}

template <size_t N> bool CopyFixedText(char16_t (&field)[N], std::u16string_view text) {
    return CopyFixedText(field, N, text);
}

template <size_t N> bool CopyFixedText(char16_t (&field)[N], const char16_t* text) {
    return CopyFixedText(field, N, text);
}

template <size_t N> void ClearFixedText(char16_t (&field)[N]) {
    for (size_t i = 0; i < N; ++i)
        field[i] = 0;
}
