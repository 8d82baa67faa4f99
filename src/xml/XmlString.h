// A name or value of an XML node or attribute: a NUL-terminated UTF-16 text kept in the arena of
// the record that holds it, or on the heap for a record of its own. Reads like a constant
// std::u16string; assigning copies the text into the record's storage. The record's arena is
// found through the record itself, so a text costs only its pointer and length. The last bytes of
// a string are free for the record's own small fields (a record declares the string
// [[no_unique_address]] to place them there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xml/XmlArena.h"

inline constexpr char16_t kXmlEmptyText[1] = {0};

class XmlString {
public:
    XmlString() = default;
    // A member of a record whose arena pointer (null for a heap record) is at home, less than
    // 128 bytes from the string.
    explicit XmlString(XmlArena* const* home)
        : m_Back(static_cast<int8_t>(reinterpret_cast<const char*>(this) -
                                     reinterpret_cast<const char*>(home))) {}
    // As above, holding text, which already lies in that arena, NUL-terminated.
    XmlString(XmlArena* const* home, const char16_t* text, uint32_t length)
        : m_Data(text), m_Size(length),
          m_Back(static_cast<int8_t>(reinterpret_cast<const char*>(this) -
                                     reinterpret_cast<const char*>(home))) {}
    ~XmlString() {
        if (!Home() && m_Data != kXmlEmptyText)
            delete[] m_Data;
    }
    XmlString(const XmlString&) = delete;

    XmlString& operator=(const XmlString& other) {
        Assign(other.view());
        return *this;
    }
    XmlString& operator=(std::u16string_view text) {
        Assign(text);
        return *this;
    }
    XmlString& operator=(const std::u16string& text) {
        Assign(text);
        return *this;
    }
    XmlString& operator=(const char16_t* text) {
        Assign(text ? std::u16string_view(text) : std::u16string_view());
        return *this;
    }

    void Assign(std::u16string_view text) { Store(text, false); }
    // As Assign, sharing the copy with an equal short text of the same arena (names repeat).
    void AssignShared(std::u16string_view text) { Store(text, true); }
    // Takes text that already lies in this string's arena, NUL-terminated.
    void Adopt(const char16_t* text, uint32_t length) {
        FreeOwned();
        m_Data = text;
        m_Size = length;
    }

    // As Adopt, for a string of an arena record: it holds nothing of its own to let go.
    void AdoptInArena(const char16_t* text, uint32_t length) {
        m_Data = text;
        m_Size = length;
    }

    const char16_t* c_str() const { return m_Data; }
    const char16_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    size_t length() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    char16_t operator[](size_t i) const { return m_Data[i]; }
    const char16_t* begin() const { return m_Data; }
    const char16_t* end() const { return m_Data + m_Size; }
    size_t find(char16_t c, size_t from = 0) const { return view().find(c, from); }
    std::u16string_view view() const { return {m_Data, m_Size}; }
    std::u16string str() const { return std::u16string(m_Data, m_Size); }
    operator std::u16string_view() const { return view(); }
    operator std::u16string() const { return str(); }

    // The arena the text lies in; null when it is a heap block of this string's own.
    XmlArena* Home() const {
        return m_Back == 0 ? nullptr
                           : *reinterpret_cast<XmlArena* const*>(
                                 reinterpret_cast<const char*>(this) - m_Back);
    }

private:
    void Store(std::u16string_view text, bool shared) {
        XmlArena* home = Home();
        if (!home || text.empty()) {
            StoreOwned(text);
            return;
        }
        const char16_t* copy = shared ? home->Text(text.data(), text.size())
                                      : home->CopyText(text.data(), text.size());
        if (text.size() > UINT32_MAX)
            throw std::bad_alloc();
        m_Data = copy; // the old text stays in the arena until it goes
        m_Size = static_cast<uint32_t>(text.size());
    }
    void StoreOwned(std::u16string_view text);
    void FreeOwned() {
        if (!Home() && m_Data != kXmlEmptyText)
            delete[] m_Data;
        m_Data = kXmlEmptyText;
        m_Size = 0;
    }

    const char16_t* m_Data = kXmlEmptyText;
    uint32_t m_Size = 0;
    int8_t m_Back = 0; // from the record's arena pointer to this string; 0 for no record
};

inline bool operator==(const XmlString& a, const XmlString& b) {
    return a.view() == b.view();
}
inline bool operator==(const XmlString& a, std::u16string_view b) {
    return a.view() == b;
}
inline bool operator==(const XmlString& a, const std::u16string& b) {
    return a.view() == std::u16string_view(b);
}
inline bool operator==(const XmlString& a, const char16_t* b) {
    return b && a.view() == std::u16string_view(b);
}
inline bool operator!=(const XmlString& a, const XmlString& b) {
    return !(a == b);
}
inline bool operator!=(const XmlString& a, std::u16string_view b) {
    return !(a == b);
}
inline bool operator!=(const XmlString& a, const std::u16string& b) {
    return !(a == b);
}
inline bool operator!=(const XmlString& a, const char16_t* b) {
    return !(a == b);
}

inline std::u16string operator+(const XmlString& a, std::u16string_view b) {
    std::u16string s;
    s.reserve(a.size() + b.size());
    s.append(a.view()).append(b);
    return s;
}
inline std::u16string operator+(const XmlString& a, const char16_t* b) {
    return a + std::u16string_view(b);
}
inline std::u16string operator+(const XmlString& a, const XmlString& b) {
    return a + b.view();
}
inline std::u16string operator+(std::u16string_view a, const XmlString& b) {
    std::u16string s;
    s.reserve(a.size() + b.size());
    s.append(a).append(b.view());
    return s;
}
inline std::u16string operator+(const char16_t* a, const XmlString& b) {
    return std::u16string_view(a) + b;
}
inline std::u16string operator+(const std::u16string& a, const XmlString& b) {
    return std::u16string_view(a) + b;
}
