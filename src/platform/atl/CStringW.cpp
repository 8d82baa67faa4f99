#include "platform/atl/CStringW.h"
#include "platform/atl/Utf.h"
#include "platform/atl/WideCase.h"
#include "vellmark/OleAuto.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kWhiteSpace = u" \t\r\n\v\f";

std::u16string_view ViewOf(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

CStringW::CStringW(const char16_t* text, int length) {
    SetString(text, length);
}

CStringW::CStringW(char16_t ch, int repeat) {
    if (repeat > 0)
        m_str.assign(static_cast<size_t>(repeat), ch);
}

CStringW::CStringW(const char* utf8) {
    if (utf8 != nullptr)
        m_str = Utf8ToUtf16(utf8);
}

void CStringW::Assign(const char16_t* text) {
    m_str.assign(ViewOf(text));
}

void CStringW::SetString(const char16_t* text, int length) {
    if (text == nullptr || length <= 0) {
        m_str.clear();
        return;
    }
    m_str.assign(text, static_cast<size_t>(length));
}

char16_t CStringW::GetAt(int index) const {
    if (index < 0 || index >= GetLength())
        return 0;
    return m_str[static_cast<size_t>(index)];
}

void CStringW::SetAt(int index, char16_t ch) {
    if (index >= 0 && index < GetLength())
        m_str[static_cast<size_t>(index)] = ch;
}

CStringW& CStringW::operator+=(const char16_t* text) {
    m_str += ViewOf(text);
    return *this;
}

int CStringW::Compare(const char16_t* text) const {
    const int c = view().compare(ViewOf(text));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CStringW::CompareNoCase(const char16_t* text) const {
    return CompareNoCaseW(m_str, ViewOf(text));
}

CStringW CStringW::Left(int count) const {
    return CStringW(view().substr(0, static_cast<size_t>(Clamp(count, 0, GetLength()))));
}

CStringW CStringW::Right(int count) const {
    const int n = Clamp(count, 0, GetLength());
    return CStringW(view().substr(static_cast<size_t>(GetLength() - n)));
}

CStringW CStringW::Mid(int first) const {
    return Mid(first, GetLength());
}

CStringW CStringW::Mid(int first, int count) const {
    const int start = Clamp(first, 0, GetLength());
    const int n = Clamp(count, 0, GetLength() - start);
    return CStringW(view().substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

int CStringW::Find(char16_t ch, int start) const {
    if (start < 0 || start > GetLength())
        return -1;
    const size_t pos = m_str.find(ch, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CStringW::Find(const char16_t* sub, int start) const {
    if (sub == nullptr || start < 0 || start > GetLength())
        return -1;
    const size_t pos = m_str.find(ViewOf(sub), static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CStringW::ReverseFind(char16_t ch) const {
    const size_t pos = m_str.rfind(ch);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CStringW::FindOneOf(const char16_t* chars) const {
    const size_t pos = m_str.find_first_of(ViewOf(chars));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CStringW& CStringW::MakeUpper() {
    for (char16_t& c : m_str)
        c = ToUpperW(c);
    return *this;
}

CStringW& CStringW::MakeLower() {
    for (char16_t& c : m_str)
        c = ToLowerW(c);
    return *this;
}

int CStringW::Replace(char16_t oldCh, char16_t newCh) {
    int count = 0;
    for (char16_t& c : m_str)
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    return count;
}

int CStringW::Replace(const char16_t* oldText, const char16_t* newText) {
    const std::u16string_view from = ViewOf(oldText);
    const std::u16string_view to = ViewOf(newText);
    if (from.empty())
        return 0;
    std::u16string out;
    int count = 0;
    size_t pos = 0;
    for (size_t hit; (hit = m_str.find(from, pos)) != std::u16string::npos;
         pos = hit + from.size()) {
        out.append(m_str, pos, hit - pos);
        out += to;
        ++count;
    }
    if (count > 0) {
        out.append(m_str, pos, std::u16string::npos);
        m_str.swap(out);
    }
    return count;
}

int CStringW::Remove(char16_t ch) {
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CStringW::Insert(int index, char16_t ch) {
    m_str.insert(static_cast<size_t>(Clamp(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CStringW::Insert(int index, const char16_t* text) {
    m_str.insert(static_cast<size_t>(Clamp(index, 0, GetLength())), ViewOf(text));
    return GetLength();
}

int CStringW::Delete(int index, int count) {
    const int start = Clamp(index, 0, GetLength());
    const int n = Clamp(count, 0, GetLength() - start);
    m_str.erase(static_cast<size_t>(start), static_cast<size_t>(n));
    return GetLength();
}

CStringW& CStringW::TrimLeft(const char16_t* chars) {
    const size_t pos = m_str.find_first_not_of(ViewOf(chars));
    m_str.erase(0, pos == std::u16string::npos ? m_str.size() : pos);
    return *this;
}

CStringW& CStringW::TrimRight(const char16_t* chars) {
    const size_t pos = m_str.find_last_not_of(ViewOf(chars));
    m_str.erase(pos == std::u16string::npos ? 0 : pos + 1);
    return *this;
}

CStringW& CStringW::Trim(const char16_t* chars) {
    return TrimRight(chars).TrimLeft(chars);
}
CStringW& CStringW::Trim() {
    return Trim(kWhiteSpace.data());
}
CStringW& CStringW::TrimLeft() {
    return TrimLeft(kWhiteSpace.data());
}
CStringW& CStringW::TrimRight() {
    return TrimRight(kWhiteSpace.data());
}

CStringW& CStringW::Trim(char16_t ch) {
    const char16_t set[2] = {ch, 0};
    return Trim(set);
}
CStringW& CStringW::TrimLeft(char16_t ch) {
    const char16_t set[2] = {ch, 0};
    return TrimLeft(set);
}
CStringW& CStringW::TrimRight(char16_t ch) {
    const char16_t set[2] = {ch, 0};
    return TrimRight(set);
}

CStringW CStringW::Tokenize(const char16_t* tokens, int& start) const {
    const std::u16string_view delims = ViewOf(tokens);
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CStringW();
    }
    const size_t first = m_str.find_first_not_of(delims, static_cast<size_t>(start));
    if (first == std::u16string::npos) {
        start = -1;
        return CStringW();
    }
    size_t end = m_str.find_first_of(delims, first);
    if (end == std::u16string::npos)
        end = m_str.size();
    start = static_cast<int>(end < m_str.size() ? end + 1 : end);
    return CStringW(view().substr(first, end - first));
}

BSTR CStringW::AllocSysString() const {
    return SysAllocStringLen(m_str.data(), static_cast<UINT>(m_str.size()));
}

char16_t* CStringW::GetBuffer() {
    return m_str.data();
}

char16_t* CStringW::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength), 0);
    return m_str.data();
}

char16_t* CStringW::GetBufferSetLength(int length) {
    m_str.resize(static_cast<size_t>(length < 0 ? 0 : length), 0);
    return m_str.data();
}

void CStringW::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        const size_t nul = m_str.find(char16_t(0));
        if (nul != std::u16string::npos)
            m_str.resize(nul);
        return;
    }
    if (static_cast<size_t>(newLength) < m_str.size())
        m_str.resize(static_cast<size_t>(newLength));
}
