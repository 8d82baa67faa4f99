// The one bounded copy into fixed-length UTF-16 fields: it never writes past the field and
// always ends it with NUL, cutting the text when it does not fit. A cut never leaves the first
// half of a surrogate pair at the end.
#pragma once

#include <cstddef>
#include <string_view>

// Copies src (null: the empty text; it ends at its first NUL) into dst of capacity units,
// capacity including the NUL. Answers true when the whole text fit. With capacity 0 nothing is
// written.
inline bool CopyFixed(char16_t* dst, size_t capacity, std::u16string_view src) {
    if (dst == nullptr || capacity == 0)
        return src.empty();
    size_t n = src.size() < capacity ? src.size() : capacity - 1;
    const bool whole = n == src.size();
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    // The cut is judged on the copy, which lies inside the field, rather than by indexing the
    // source at the field's end: the source may be shorter than the field.
    if (!whole && n > 0 && dst[n - 1] >= 0xD800 && dst[n - 1] <= 0xDBFF)
        --n;
    dst[n] = 0;
    return whole;
}

inline bool CopyFixed(char16_t* dst, size_t capacity, const char16_t* src) {
    if (src == nullptr)
        return CopyFixed(dst, capacity, std::u16string_view());
    // Looks no further than one unit past what fits: enough to know whether the text was cut.
    size_t n = 0;
    while (n <= capacity && src[n] != 0)
        ++n;
    return CopyFixed(dst, capacity, std::u16string_view(src, n));
}

template <size_t N> bool CopyFixed(char16_t (&dst)[N], const char16_t* src) {
    return CopyFixed(dst, N, src);
}

template <size_t N> bool CopyFixed(char16_t (&dst)[N], std::u16string_view src) {
    return CopyFixed(dst, N, src);
}

// The length of the text in a field: up to its first NUL, at most capacity.
inline size_t FixedLength(const char16_t* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n] != 0)
        ++n;
    return n;
}
