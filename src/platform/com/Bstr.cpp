// BSTR allocation: a 32-bit byte length, the text, then a NUL unit.
#include "vellmark/OleAuto.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// The byte length must fit in 32 bits together with the prefix and the terminating NUL.
constexpr uint64_t kMaxBytes = 0xFFFFFFFFull - kPrefix - sizeof(OLECHAR) - 16;

BSTR AllocBytes(const void* src, uint64_t bytes) {
    if (bytes > kMaxBytes)
        return nullptr;
    const size_t total = kPrefix + static_cast<size_t>(bytes) + 2 * sizeof(OLECHAR);
    auto* block = static_cast<uint8_t*>(std::calloc(1, total));
    if (block == nullptr)
        return nullptr;
    const uint32_t len32 = static_cast<uint32_t>(bytes);
    std::memcpy(block, &len32, kPrefix);
    if (src != nullptr && bytes > 0)
        std::memcpy(block + kPrefix, src, static_cast<size_t>(bytes));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

uint8_t* BlockOf(BSTR bstr) {
    return reinterpret_cast<uint8_t*>(bstr) - kPrefix;
}

size_t UnitLength(const OLECHAR* psz) {
    size_t n = 0;
    while (psz[n] != 0)
        ++n;
    return n;
}

} // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr)
        return nullptr;
    return AllocBytes(psz, static_cast<uint64_t>(UnitLength(psz)) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui) {
    return AllocBytes(psz, static_cast<uint64_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    return AllocBytes(psz, len);
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (pbstr == nullptr)
        return FALSE;
    BSTR fresh = SysAllocStringLen(psz, len); // psz may point into *pbstr
    if (fresh == nullptr)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr)
        return FALSE;
    const size_t n = psz == nullptr ? 0 : UnitLength(psz);
    if (n > 0xFFFFFFFFu / sizeof(OLECHAR))
        return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(n));
}

void SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr)
        std::free(BlockOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr)
        return 0;
    uint32_t len32 = 0;
    std::memcpy(&len32, BlockOf(bstr), kPrefix);
    return len32;
}

UINT SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
