// Fixed-length UTF-16 fields of the engine's records, on top of the one bounded copy of the
// stand-in layer (CopyFixed: never past the field, always NUL-ended, no half surrogate pair at a
// cut). These forms also clear the rest of the field, so that no earlier, longer text stays
// behind the NUL of a field that is stored whole (the face name of the attribute block).
#pragma once

#include "platform/atl/FixedString.h"

#include <cstddef>
#include <string_view>

// Length of the text in a field of n units: up to the first NUL, at most n.
inline size_t FixedTextLength(const char16_t* field, size_t n) {
    return FixedLength(field, n);
}

template <size_t N> size_t FixedTextLength(const char16_t (&field)[N]) {
    return FixedLength(field, N);
}

// The text of a field of n units: up to the first NUL, never past its end. The one view of a
// fixed text; BoundedText and the record arrays have their own forms below and beside it.
inline std::u16string_view FixedTextView(const char16_t* field, size_t n) {
    return std::u16string_view(field, FixedLength(field, n));
}

template <size_t N> std::u16string_view FixedTextView(const char16_t (&field)[N]) {
    return FixedTextView(field, N);
}

// Copies text into a field of n units and clears the rest. Returns false when the text was cut.
inline bool CopyFixedText(char16_t* field, size_t n, std::u16string_view text) {
    const bool whole = CopyFixed(field, n, text);
    if (field != nullptr)
        for (size_t i = FixedLength(field, n); i < n; ++i)
            field[i] = 0;
    return whole;
}

// A null pointer copies as the empty text; a text stops at its first NUL.
inline bool CopyFixedText(char16_t* field, size_t n, const char16_t* text) {
    const bool whole = CopyFixed(field, n, text);
    if (field != nullptr)
        for (size_t i = FixedLength(field, n); i < n; ++i)
            field[i] = 0;
    return whole;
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
