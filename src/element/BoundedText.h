// A text with the limit of a fixed-length UTF-16 field that holds only what it carries: an empty
// text costs one null pointer, any other the units of its text and a NUL. Assigning cuts exactly
// as a copy into the fixed field does (never more than N - 1 units, no half surrogate pair at a
// cut, nothing after the first NUL), so files and callers that see the field see the same text.
#pragma once

#include "shared/FixedText.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

// The storage of every limit; the limit is given to each change.
class BoundedTextStorage {
public:
    BoundedTextStorage() = default;
    BoundedTextStorage(const BoundedTextStorage& other) { Take(other.View()); }
    BoundedTextStorage& operator=(const BoundedTextStorage& other) {
        if (this != &other)
            Take(other.View());
        return *this;
    }
    BoundedTextStorage(BoundedTextStorage&&) noexcept = default;
    BoundedTextStorage& operator=(BoundedTextStorage&&) noexcept = default;

    // Always NUL-ended; the empty text when nothing is held.
    const char16_t* c_str() const { return m_Units ? m_Units.get() : u""; }
    operator const char16_t*() const { return c_str(); }
    std::u16string_view View() const { return m_Units ? std::u16string_view(m_Units.get()) : u""; }
    size_t size() const { return View().size(); }
    bool empty() const { return !m_Units; }

    // Copies text cut to capacity units (NUL included). False when the text was cut (or, out of
    // memory, not kept at all).
    bool Assign(std::u16string_view text, size_t capacity) {
        if (capacity == 0) {
            Clear();
            return text.empty();
        }
        size_t n = text.size() < capacity ? text.size() : capacity - 1;
        const bool whole = n == text.size();
        if (!whole && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n;
        const size_t nul = text.substr(0, n).find(u'\0');
        return Take(text.substr(0, nul == std::u16string_view::npos ? n : nul)) && whole;
    }
    // A null pointer is the empty text; a text stops at its first NUL.
    bool Assign(const char16_t* text, size_t capacity) {
        if (text == nullptr)
            return Assign(std::u16string_view(), capacity);
        size_t n = 0;
        while (n <= capacity && text[n] != 0)
            ++n;
        return Assign(std::u16string_view(text, n), capacity);
    }
    void Clear() { m_Units.reset(); }

private:
    // Out of memory, the text is left empty and false is returned: copies never throw.
    bool Take(std::u16string_view text) {
        if (text.empty()) {
            m_Units.reset();
            return true;
        }
        std::unique_ptr<char16_t[]> units(new (std::nothrow) char16_t[text.size() + 1]);
        if (!units) {
            m_Units.reset();
            return false;
        }
        text.copy(units.get(), text.size());
        units[text.size()] = 0;
        m_Units = std::move(units);
        return true;
    }

    std::unique_ptr<char16_t[]> m_Units;
};

template <size_t N> class BoundedText : public BoundedTextStorage {
public:
    static constexpr size_t kCapacity = N; // units of the fixed field, NUL included
};

// The forms of the fixed-field helpers for bounded texts.
inline bool CopyFixedText(BoundedTextStorage& field, size_t n, std::u16string_view text) {
    return field.Assign(text, n);
}
inline bool CopyFixedText(BoundedTextStorage& field, size_t n, const char16_t* text) {
    return field.Assign(text, n);
}
template <size_t N> bool CopyFixedText(BoundedText<N>& field, std::u16string_view text) {
    return field.Assign(text, N);
}
template <size_t N> bool CopyFixedText(BoundedText<N>& field, const char16_t* text) {
    return field.Assign(text, N);
}
template <size_t N> void ClearFixedText(BoundedText<N>& field) {
    field.Clear();
}
template <size_t N> size_t FixedTextLength(const BoundedText<N>& field) {
    return field.size();
}
template <size_t N> std::u16string_view FixedTextView(const BoundedText<N>& field) {
    return field.View();
}
template <size_t N> bool CopyFixed(BoundedText<N>& field, std::u16string_view text) {
    return field.Assign(text, N);
}
template <size_t N> bool CopyFixed(BoundedText<N>& field, const char16_t* text) {
    return field.Assign(text, N);
}
