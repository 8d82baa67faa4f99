// The engine's growable wide string, over std::u16string, with the members of the string class
// the engine is written against. Positions and lengths are int; out-of-range positions are
// clamped as that class clamps them, never read past the text.
#pragma once

#include "platform/atl/FormatW.h"
#include "vellmark/ComTypes.h"

#include <string>
#include <string_view>

class CStringW {
public:
    CStringW() = default;
    CStringW(const char16_t* text) { Assign(text); }
    CStringW(const char16_t* text, int length);
    CStringW(std::u16string text) : m_str(std::move(text)) {}
    CStringW(std::u16string_view text) : m_str(text) {}
    CStringW(char16_t ch, int repeat = 1);
    // UTF-8 text (the narrow code page here).
    explicit CStringW(const char* utf8);

    CStringW& operator=(const char16_t* text) {
        Assign(text);
        return *this;
    }
    CStringW& operator=(char16_t ch) {
        m_str.assign(1, ch);
        return *this;
    }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const char16_t* GetString() const { return m_str.c_str(); }
    operator LPCWSTR() const { return m_str.c_str(); }
    const std::u16string& str() const { return m_str; }
    std::u16string_view view() const { return m_str; }

    // 0 for a position outside the text.
    char16_t GetAt(int index) const;
    void SetAt(int index, char16_t ch);
    char16_t operator[](int index) const { return GetAt(index); }
    void SetString(const char16_t* text) { Assign(text); }
    void SetString(const char16_t* text, int length);

    CStringW& operator+=(const CStringW& other) {
        m_str += other.m_str;
        return *this;
    }
    CStringW& operator+=(const char16_t* text);
    CStringW& operator+=(char16_t ch) {
        m_str.push_back(ch);
        return *this;
    }
    CStringW& operator+=(std::u16string_view text) {
        m_str += text;
        return *this;
    }

    int Compare(const char16_t* text) const;
    int CompareNoCase(const char16_t* text) const;

    CStringW Left(int count) const;
    CStringW Right(int count) const;
    CStringW Mid(int first) const;
    CStringW Mid(int first, int count) const;

    // -1 when not found (or start is past the end).
    int Find(char16_t ch, int start = 0) const;
    int Find(const char16_t* sub, int start = 0) const;
    int ReverseFind(char16_t ch) const;
    int FindOneOf(const char16_t* chars) const;

    CStringW& MakeUpper();
    CStringW& MakeLower();
    // Number of replacements made.
    int Replace(char16_t oldCh, char16_t newCh);
    int Replace(const char16_t* oldText, const char16_t* newText);
    int Remove(char16_t ch);
    int Insert(int index, char16_t ch);
    int Insert(int index, const char16_t* text);
    int Delete(int index, int count = 1);

    // Without arguments: white space (space, tab, CR, LF, VT, FF).
    CStringW& Trim();
    CStringW& Trim(char16_t ch);
    CStringW& Trim(const char16_t* chars);
    CStringW& TrimLeft();
    CStringW& TrimLeft(char16_t ch);
    CStringW& TrimLeft(const char16_t* chars);
    CStringW& TrimRight();
    CStringW& TrimRight(char16_t ch);
    CStringW& TrimRight(const char16_t* chars);

    // The next token after start, delimited by any of tokens; start moves past it, or becomes
    // -1 (with an empty result) when no token is left.
    CStringW Tokenize(const char16_t* tokens, int& start) const;

    // A new BSTR with the text (null when out of memory).
    BSTR AllocSysString() const;

    // Room for at least minLength units plus NUL; the text may be written in place until
    // ReleaseBuffer, which takes the length given or, for -1, up to the first NUL.
    char16_t* GetBuffer();
    char16_t* GetBuffer(int minLength);
    char16_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // printf-style, see FormatW.h; an argument may be this string's own text.
    template <class... Args> void Format(const char16_t* fmt, const Args&... args) {
        m_str = FormatW(fmt, args...);
    }
    template <class... Args> void AppendFormat(const char16_t* fmt, const Args&... args) {
        m_str += FormatW(fmt, args...); // made in full before it is appended
    }

    friend CStringW operator+(const CStringW& a, const CStringW& b) {
        return CStringW(a.m_str + b.m_str);
    }
    friend CStringW operator+(const CStringW& a, const char16_t* b) {
        CStringW r(a);
        r += b;
        return r;
    }
    friend CStringW operator+(const char16_t* a, const CStringW& b) {
        CStringW r(a);
        r += b;
        return r;
    }
    friend CStringW operator+(const CStringW& a, char16_t b) {
        CStringW r(a);
        r += b;
        return r;
    }
    friend CStringW operator+(char16_t a, const CStringW& b) {
        CStringW r(a);
        r += b;
        return r;
    }
    friend bool operator==(const CStringW& a, const CStringW& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringW& a, const char16_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char16_t* a, const CStringW& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringW& a, const CStringW& b) { return !(a == b); }
    friend bool operator!=(const CStringW& a, const char16_t* b) { return !(a == b); }
    friend bool operator!=(const char16_t* a, const CStringW& b) { return !(a == b); }
    friend bool operator<(const CStringW& a, const CStringW& b) { return a.m_str < b.m_str; }

private:
    void Assign(const char16_t* text);

    std::u16string m_str;
};

// A CStringW handed to FormatW or Format passes as its text.
inline const char16_t* FormatArg(const CStringW& text) {
    return text.GetString();
}
