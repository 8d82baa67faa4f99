#include "render/FontCmap.h"

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Text.h"

#include <optional>

namespace {

constexpr DWORD kCmapTag = 0x70616D63; // "cmap" in file order

// The segments of a format-4 subtable, every array checked to lie inside the table.
class Format4 {
public:
    static std::optional<Format4> Find(const std::vector<uint8_t>& cmap) {
        Format4 f(cmap);
        const auto tables = f.U16(2);
        if (!tables)
            return std::nullopt;
        std::optional<uint32_t> subtable;
        for (uint32_t i = 0; i < *tables; ++i) {
            const size_t record = 4 + size_t(i) * 8;
            const auto platform = f.U16(record), encoding = f.U16(record + 2);
            const auto offset = f.U32(record + 4);
            if (!platform || !encoding || !offset)
                return std::nullopt;
            if (*platform == 3 && (*encoding == 1 || *encoding == 0))
                subtable = *offset; // the last such record counts
        }
        if (!subtable || f.U16(*subtable) != 4)
            return std::nullopt;
        const auto segX2 = f.U16(*subtable + 6);
        if (!segX2)
            return std::nullopt;
        f.m_Segments = *segX2 / 2;
        f.m_End = size_t(*subtable) + 14;
        f.m_Start = f.m_End + size_t(f.m_Segments) * 2 + 2; // after the reserved pad
        f.m_Delta = f.m_Start + size_t(f.m_Segments) * 2;
        f.m_RangeOffset = f.m_Delta + size_t(f.m_Segments) * 2;
        if (f.m_RangeOffset + size_t(f.m_Segments) * 2 > cmap.size())
            return std::nullopt;
        return f;
    }

    uint32_t Segments() const { return m_Segments; }
    uint16_t End(uint32_t i) const { return *U16(m_End + size_t(i) * 2); }
    uint16_t Start(uint32_t i) const { return *U16(m_Start + size_t(i) * 2); }
    uint16_t Delta(uint32_t i) const { return *U16(m_Delta + size_t(i) * 2); }
    uint16_t RangeOffset(uint32_t i) const { return *U16(m_RangeOffset + size_t(i) * 2); }

    // The glyph array entry of code in segment i (start <= code <= end, range offset not 0);
    // none when it lies outside the table.
    std::optional<uint16_t> Entry(uint32_t i, uint16_t code) const {
        return U16(m_RangeOffset + size_t(i) * 2 + RangeOffset(i) + size_t(code - Start(i)) * 2);
    }

    // The glyph of code in segment i; none when its glyph array entry lies outside the table.
    std::optional<uint16_t> Glyph(uint32_t i, uint16_t code) const {
        if (RangeOffset(i) == 0)
            return static_cast<uint16_t>(code + Delta(i));
        const auto entry = Entry(i, code);
        if (!entry)
            return std::nullopt;
        return *entry == 0 ? uint16_t(0) : static_cast<uint16_t>(*entry + Delta(i));
    }

private:
    explicit Format4(const std::vector<uint8_t>& cmap) : m_Cmap(&cmap) {}

    std::optional<uint16_t> U16(size_t at) const {
        if (at + 2 > m_Cmap->size())
            return std::nullopt;
        return static_cast<uint16_t>(((*m_Cmap)[at] << 8) | (*m_Cmap)[at + 1]);
    }
    std::optional<uint32_t> U32(size_t at) const {
        const auto hi = U16(at), lo = U16(at + 2);
        if (!hi || !lo)
            return std::nullopt;
        return (uint32_t(*hi) << 16) | *lo;
    }

    const std::vector<uint8_t>* m_Cmap;
    uint32_t m_Segments = 0;
    size_t m_End = 0, m_Start = 0, m_Delta = 0, m_RangeOffset = 0;
};

std::vector<uint8_t> ReadCmap(HDC hdc) {
    const DWORD size = GetFontData(hdc, kCmapTag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0)
        return {};
    std::vector<uint8_t> table(size);
    if (GetFontData(hdc, kCmapTag, 0, table.data(), size) != size)
        return {};
    return table;
}

} // namespace

DWORD CmapGlyphIndex(const std::vector<uint8_t>& cmap, WCHAR code) {
    const auto f = Format4::Find(cmap);
    if (!f)
        return 0;
    for (uint32_t i = 0; i < f->Segments(); ++i) {
        if (f->End(i) < code)
            continue;
        if (f->Start(i) > code)
            return 0;
        return f->Glyph(i, code).value_or(0);
    }
    return 0;
}

DWORD CmapCharCount(const std::vector<uint8_t>& cmap) {
    const auto f = Format4::Find(cmap);
    if (!f)
        return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < f->Segments(); ++i) {
        const uint16_t start = f->Start(i), end = f->End(i);
        if (end < start)
            continue;
        if (f->RangeOffset(i) == 0) {
            count += uint32_t(end - start) + 1;
            continue;
        }
        for (uint32_t code = start; code <= end; ++code) {
            const auto entry = f->Entry(i, static_cast<uint16_t>(code));
            if (!entry)
                return 0; // a glyph array that runs out of the table: a failed read
            count += *entry != 0 ? 1 : 0;
        }
    }
    return count % 65536;
}

DWORD GetUnicodeGlyphIndex(HDC hdc, WCHAR code) {
    return CmapGlyphIndex(ReadCmap(hdc), code);
}

DWORD GetUnicodeCharCount(HDC hdc) {
    return CmapCharCount(ReadCmap(hdc));
}
