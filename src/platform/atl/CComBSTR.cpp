#include "platform/atl/CComBSTR.h"

#include <cstring>
#include <memory>

CComBSTR& CComBSTR::operator=(const CComBSTR& other) {
    if (this != std::addressof(other))
        Attach(other.Copy());
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other))
        Attach(other.Detach());
    return *this;
}

CComBSTR& CComBSTR::operator=(LPCOLESTR text) {
    if (text != m_str)
        Attach(SysAllocString(text));
    return *this;
}

BSTR CComBSTR::Copy() const {
    if (m_str == nullptr)
        return nullptr;
    return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), SysStringByteLen(m_str));
}

HRESULT CComBSTR::CopyTo(BSTR* pbstr) const {
    if (pbstr == nullptr)
        return E_POINTER;
    *pbstr = Copy();
    if (*pbstr == nullptr && m_str != nullptr)
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CComBSTR::Append(LPCOLESTR text) {
    if (text == nullptr)
        return S_OK;
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    if (n > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    return Append(text, static_cast<int>(n));
}

HRESULT CComBSTR::Append(LPCOLESTR text, int length) {
    if (text == nullptr || length <= 0)
        return S_OK;
    const uint64_t total = static_cast<uint64_t>(Length()) + static_cast<uint64_t>(length);
    if (total > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    BSTR joined = SysAllocStringLen(nullptr, static_cast<UINT>(total));
    if (joined == nullptr)
        return E_OUTOFMEMORY;
    if (Length() > 0)
        std::memcpy(joined, m_str, Length() * sizeof(OLECHAR));
    // text may point into m_str: it is copied before m_str is freed.
    std::memcpy(joined + Length(), text, static_cast<size_t>(length) * sizeof(OLECHAR));
    Attach(joined);
    return S_OK;
}
