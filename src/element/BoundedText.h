// A text with the limit of a fixed-length UTF-16 field that holds only what it carries: an empty
// text costs one null pointer, any other its length, a count of holders and its units and a NUL.
// Assigning cuts exactly as a copy into the fixed field does (never more than N - 1 units, no half
// surrogate pair at a cut, nothing after the first NUL), so files and callers that see the field
// see the same text.
#pragma once

#include "shared/FixedText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

// The storage of every limit; the limit is given to each change. A stored text is never changed
// in place, so copies share it (the elements of one author mostly carry the same names): a copy
// costs a count, never an allocation, and cannot fail.
class BoundedTextStorage {
public:
    BoundedTextStorage() = default;
    BoundedTextStorage(const BoundedTextStorage& other) noexcept : m_Rep(other.m_Rep) { Hold(); }
    BoundedTextStorage& operator=(const BoundedTextStorage& other) noexcept {
        Share(other);
        return *this;
    }
    BoundedTextStorage(BoundedTextStorage&& other) noexcept : m_Rep(other.m_Rep) {
        other.m_Rep = nullptr;
    }
    BoundedTextStorage& operator=(BoundedTextStorage&& other) noexcept {
        if (this != &other) {
            Release();
            m_Rep = other.m_Rep;
            other.m_Rep = nullptr;
        }
        return *this;
    }
    ~BoundedTextStorage() { Release(); }

    // Always NUL-ended; the empty text when nothing is held.
    const char16_t* c_str() const { return m_Rep ? Units(m_Rep) : u""; }
    operator const char16_t*() const { return c_str(); }
    std::u16string_view View() const {
        return m_Rep ? std::u16string_view(Units(m_Rep), m_Rep->size) : u"";
    }
    size_t size() const { return m_Rep ? m_Rep->size : 0; }
    bool empty() const { return !m_Rep; }

    // Copies text cut to capacity units (NUL included). False when the text was cut (or, out of
    // memory, not kept at all).
    bool Assign(std::u16string_view text, size_t capacity) {
        bool whole = true;
        return Take(Cut(text, capacity, whole)) && whole;
    }
    // The same, sharing like's stored text when the cut text is the same.
    bool Assign(std::u16string_view text, size_t capacity, const BoundedTextStorage& like) {
        bool whole = true;
        const std::u16string_view cut = Cut(text, capacity, whole);
        if (cut == like.View()) {
            Share(like);
            return whole;
        }
        return Take(cut) && whole;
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
    void Clear() {
        Release();
        m_Rep = nullptr;
    }

private:
    // The units follow the header in the same allocation. Copies never leave the engine that
    // made them, and all of its calls come on one thread, so the count takes no atomic step.
    struct Rep {
        uint32_t refs;
        uint32_t size;
    };
    static const char16_t* Units(const Rep* rep) {
        return reinterpret_cast<const char16_t*>(rep + 1);
    }

    // The text as a fixed field of capacity units keeps it: at most capacity - 1 units, no half
    // surrogate pair at a cut, nothing from the first NUL on.
    static std::u16string_view Cut(std::u16string_view text, size_t capacity, bool& whole) {
        if (capacity == 0) {
            whole = text.empty();
            return {};
        }
        size_t n = text.size() < capacity ? text.size() : capacity - 1;
        whole = n == text.size();
        if (!whole && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n;
        const size_t nul = text.substr(0, n).find(u'\0');
        return text.substr(0, nul == std::u16string_view::npos ? n : nul);
    }

    void Hold() const {
        if (m_Rep)
            ++m_Rep->refs;
    }
    void Release() {
        if (m_Rep && --m_Rep->refs == 0) {
            m_Rep->~Rep();
            ::operator delete(m_Rep);
        }
    }
    void Share(const BoundedTextStorage& other) {
        if (m_Rep == other.m_Rep)
            return;
        other.Hold();
        Release();
        m_Rep = other.m_Rep;
    }

    // Out of memory, the text is left empty and false is returned: copies never throw.
    bool Take(std::u16string_view text) {
        if (text == View())
            return true; // also when text lies in the stored units
        Rep* rep = nullptr;
        if (!text.empty()) {
            void* bytes =
                ::operator new(sizeof(Rep) + (text.size() + 1) * sizeof(char16_t), std::nothrow);
            if (bytes == nullptr) {
                Clear();
                return false;
            }
            rep = new (bytes) Rep{1, static_cast<uint32_t>(text.size())};
            char16_t* units = reinterpret_cast<char16_t*>(rep + 1);
            text.copy(units, text.size());
            units[text.size()] = 0;
        }
        Release();
        m_Rep = rep;
        return true;
    }

    Rep* m_Rep = nullptr;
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
