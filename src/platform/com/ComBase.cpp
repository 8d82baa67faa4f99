#include "platform/com/ComBase.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kGuidChars = 38; // without the NUL

// Positions of the 32 hex digits in the braced text, in the order of the GUID's bytes as
// written: Data1 (8), Data2 (4), Data3 (4), then the eight bytes of Data4.
constexpr int kDashes[] = {9, 14, 19, 24};

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

void WriteHex(char16_t* out, uint64_t value, int digits) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHex[value & 0xF];
        value >>= 4;
    }
}

bool ReadHex(const char16_t* in, int digits, uint64_t* value) {
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = HexValue(in[i]);
        if (h < 0)
            return false;
        v = (v << 4) | static_cast<uint64_t>(h);
    }
    *value = v;
    return true;
}

void FormatGuid(const GUID& g, char16_t* out) {
    out[0] = u'{';
    WriteHex(out + 1, g.Data1, 8);
    out[9] = u'-';
    WriteHex(out + 10, g.Data2, 4);
    out[14] = u'-';
    WriteHex(out + 15, g.Data3, 4);
    out[19] = u'-';
    WriteHex(out + 20, g.Data4[0], 2);
    WriteHex(out + 22, g.Data4[1], 2);
    out[24] = u'-';
    for (int i = 0; i < 6; ++i)
        WriteHex(out + 25 + 2 * i, g.Data4[2 + i], 2);
    out[37] = u'}';
    out[38] = 0;
}

bool ParseGuid(LPCOLESTR s, GUID* g) {
    if (s == nullptr)
        return false;
    for (int i = 0; i < kGuidChars; ++i)
        if (s[i] == 0)
            return false;
    if (s[0] != u'{' || s[37] != u'}' || s[38] != 0)
        return false;
    for (int d : kDashes)
        if (s[d] != u'-')
            return false;
    uint64_t v = 0;
    GUID out = {};
    if (!ReadHex(s + 1, 8, &v))
        return false;
    out.Data1 = static_cast<uint32_t>(v);
    if (!ReadHex(s + 10, 4, &v))
        return false;
    out.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(s + 15, 4, &v))
        return false;
    out.Data3 = static_cast<uint16_t>(v);
    const int bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(s + bytePos[i], 2, &v))
            return false;
        out.Data4[i] = static_cast<uint8_t>(v);
    }
    *g = out;
    return true;
}

HRESULT StringInTaskMemory(const GUID& g, LPOLESTR* out) {
    if (out == nullptr)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    FormatGuid(g, *out);
    return S_OK;
}

} // namespace

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    return std::malloc(cb == 0 ? 1 : cb);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    return std::realloc(pv, cb == 0 ? 1 : cb);
}

void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    if (lpsz == nullptr || cchMax < kGuidChars + 1)
        return 0;
    FormatGuid(rguid, lpsz);
    return kGuidChars + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    return StringInTaskMemory(rclsid, lplpsz);
}

HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
    return StringInTaskMemory(rclsid, lplpsz);
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (pclsid == nullptr)
        return E_INVALIDARG;
    if (!ParseGuid(lpsz, pclsid)) {
        *pclsid = IID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
    if (lpiid == nullptr)
        return E_INVALIDARG;
    if (!ParseGuid(lpsz, lpiid)) {
        *lpiid = IID_NULL;
        return E_INVALIDARG;
    }
    return S_OK;
}
