// Owner of one BSTR, freed when the owner goes.
#pragma once

#include "platform/atl/FormatW.h"
#include "vellmark/OleAuto.h"

#include <string_view>

class CComBSTR {
public:
    CComBSTR() noexcept = default;
    CComBSTR(std::nullptr_t) noexcept {}
    CComBSTR(LPCOLESTR text) : m_str(SysAllocString(text)) {}
    CComBSTR(int length, LPCOLESTR text)
        : m_str(length < 0 ? nullptr : SysAllocStringLen(text, static_cast<UINT>(length))) {}
    CComBSTR(std::u16string_view text)
        : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    CComBSTR& operator=(LPCOLESTR text);

    operator BSTR() const noexcept { return m_str; }
    // For out-parameters: what was held is freed first.
    BSTR* operator&() noexcept {
        Empty();
        return &m_str;
    }
    bool operator!() const noexcept { return m_str == nullptr; }

    UINT Length() const noexcept { return SysStringLen(m_str); }
    UINT ByteLength() const noexcept { return SysStringByteLen(m_str); }
    std::u16string_view view() const noexcept { return {m_str == nullptr ? u"" : m_str, Length()}; }

    // A new BSTR with the same text (null for null).
    BSTR Copy() const;
    HRESULT CopyTo(BSTR* pbstr) const;
    void Attach(BSTR src) noexcept {
        if (src != m_str) {
            SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() noexcept {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Empty() noexcept {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    HRESULT Append(LPCOLESTR text);
    HRESULT Append(LPCOLESTR text, int length);
    HRESULT Append(const CComBSTR& other) {
        return Append(other.m_str, static_cast<int>(other.Length()));
    }
    CComBSTR& operator+=(LPCOLESTR text) {
        Append(text);
        return *this;
    }
    CComBSTR& operator+=(const CComBSTR& other) {
        Append(other);
        return *this;
    }
    // Only a null BSTR equals nullptr; an empty text does not.
    bool operator==(std::nullptr_t) const noexcept { return m_str == nullptr; }
    // Texts compare by content; null equals the empty text.
    bool operator==(const CComBSTR& other) const noexcept { return view() == other.view(); }
    bool operator==(LPCOLESTR text) const noexcept {
        return view() == (text == nullptr ? std::u16string_view() : std::u16string_view(text));
    }

    BSTR m_str = nullptr;
};

// A CComBSTR handed to FormatW passes as its text; a null one as the empty text.
inline const char16_t* FormatArg(const CComBSTR& text) {
    return text.m_str == nullptr ? u"" : text.m_str;
}
