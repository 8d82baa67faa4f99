#include "HostPlacements.h"

#include "HostText.h"
#include "vellmark/HostPicture.h"
#include "vellmark/OleAuto.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian words of a byte buffer the host builds.
void Put32(std::vector<BYTE>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// An enhanced metafile of a grey 40 x 20 box: header, select a stock brush, rectangle, end.
std::vector<BYTE> BoxMetafileBytes() {
    constexpr uint32_t kHeader = 1, kSelectObject = 37, kRectangle = 43, kEof = 14;
    constexpr uint32_t kHeaderSize = 88, kTotal = 88 + 12 + 24 + 20;
    std::vector<BYTE> b;
    Put32(b, kHeader);
    Put32(b, kHeaderSize);
    for (uint32_t v : {0u, 0u, 40u, 20u}) // bounds, device units
        Put32(b, v);
    for (uint32_t v : {0u, 0u, 1058u, 529u}) // frame, 0.01 mm
        Put32(b, v);
    Put32(b, 0x464D4520); // " EMF"
    Put32(b, 0x10000);
    Put32(b, kTotal);
    Put32(b, 4); // records
    Put32(b, 1); // handles (16 bits) and the reserved word
    Put32(b, 0); // no description
    Put32(b, 0);
    Put32(b, 0);                                 // no palette
    for (uint32_t v : {1024u, 768u, 270u, 203u}) // device in pixels and millimetres
        Put32(b, v);
    Put32(b, kSelectObject);
    Put32(b, 12);
    Put32(b, 0x80000002); // the stock grey brush
    Put32(b, kRectangle);
    Put32(b, 24);
    for (uint32_t v : {0u, 0u, 40u, 20u})
        Put32(b, v);
    Put32(b, kEof);
    Put32(b, 20);
    Put32(b, 0);
    Put32(b, 16);
    Put32(b, 20);
    return b;
}

class Text {
public:
    explicit Text(const char16_t* text) : m_text(SysAllocString(text)) {}
    ~Text() { SysFreeString(m_text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// Little-endian reads at the record's offsets.
uint32_t U32(const BYTE* p, size_t at) {
    return uint32_t{p[at]} | uint32_t{p[at + 1]} << 8 | uint32_t{p[at + 2]} << 16 |
           uint32_t{p[at + 3]} << 24;
}
double F64(const BYTE* p, size_t at) {
    const uint64_t bits = uint64_t{U32(p, at)} | uint64_t{U32(p, at + 4)} << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
std::string Author(const BYTE* p) {
    std::u16string name;
    for (size_t i = 0; i < 100; ++i) {
        const char16_t c = static_cast<char16_t>(p[112 + 2 * i] | p[113 + 2 * i] << 8);
        if (c == 0)
            break;
        name.push_back(c);
    }
    return Narrow(name);
}

void PrintRecord(IKvRed* red, LONG handle) {
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = red->GetElementData(handle, &v);
    if (FAILED(hr) || v.vt != (VT_ARRAY | VT_UI1)) {
        std::printf("  GetElementData answered 0x%08X\n", static_cast<unsigned>(hr));
        return;
    }
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    const auto* p = static_cast<const BYTE*>(data);
    const ULONG size = v.parray->rgsabound[0].cElements;
    if (size >= 492)
        std::printf("  data record of 0x%08X: %u bytes, version %u, type %d, subtype %d, "
                    "author \"%s\", box (%.0f, %.0f) to (%.0f, %.0f), %u point(s)\n",
                    static_cast<unsigned>(handle), static_cast<unsigned>(size), U32(p, 4),
                    static_cast<int>(U32(p, 8)), static_cast<int16_t>(p[312] | p[313] << 8),
                    Author(p).c_str(), F64(p, 428), F64(p, 436), F64(p, 452), F64(p, 460),
                    U32(p, 488));
    SafeArrayUnaccessData(v.parray);
    VariantClear(&v);
}

} // namespace

int PlaceHostContent(IKvRed* red) {
    const std::vector<BYTE> bytes = BoxMetafileBytes();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (emf == nullptr) {
        std::printf("the host's metafile was not taken\n");
        return 0;
    }
    const LONG picture = static_cast<LONG>(reinterpret_cast<uintptr_t>(emf));
    int placed = 0;
    LONG stamp = 0, symbol = 0, text = 0;
    HRESULT hr = red->AddStamp(830, 480, 150, picture, Text(u"APPROVED"), &stamp);
    std::printf("placed a stamp: 0x%08X, handle 0x%08X\n", static_cast<unsigned>(hr),
                static_cast<unsigned>(stamp));
    placed += SUCCEEDED(hr) ? 1 : 0;
    hr = red->AddSymbolEx(880, 20, 80, picture, Text(u"Valve"), Text(u"Piping"), Text(u"V-12"),
                          Text(u"https://example.com/v12"), Text(u"Gate valve"), &symbol);
    std::printf("placed a symbol: 0x%08X, handle 0x%08X\n", static_cast<unsigned>(hr),
                static_cast<unsigned>(symbol));
    placed += SUCCEEDED(hr) ? 1 : 0;
    BSTR name = nullptr, library = nullptr, id = nullptr;
    if (SUCCEEDED(red->GetSymbolInfo(symbol, &name, &library, &id)))
        std::printf("  symbol %s of %s (%s)\n", Narrow(name).c_str(), Narrow(library).c_str(),
                    Narrow(id).c_str());
    SysFreeString(name);
    SysFreeString(library);
    SysFreeString(id);
    hr = red->AddText(140, 470, 20, Text(u"Placed by the host"), 0x008000, 0, &text);
    std::printf("placed a text: 0x%08X, handle 0x%08X\n", static_cast<unsigned>(hr),
                static_cast<unsigned>(text));
    placed += SUCCEEDED(hr) ? 1 : 0;
    if (stamp != 0)
        PrintRecord(red, stamp);
    // The engine keeps its own copy of the bits.
    DeleteEnhMetaFile(emf);
    return placed;
}
