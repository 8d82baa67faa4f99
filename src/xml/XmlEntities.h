// The table of entity references the XML reader decodes and the writer encodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longest reference text a table entry holds, "&" to ";" included.
constexpr int32_t XML_ENTITY_REF_MAX = 10;

struct XmlEntity {
    char16_t m_Char;                        // the character the reference stands for
    char16_t m_Ref[XML_ENTITY_REF_MAX + 1]; // the reference text, NUL-terminated
    int32_t m_Length;                       // characters of m_Ref
};

class XmlEntityTable {
public:
    XmlEntityTable() = default;
    // Appends the records in array order; each length is bounded by its reference text.
    XmlEntityTable(const XmlEntity* records, size_t count);

    size_t GetCount() const { return m_Entries.size(); }
    const XmlEntity* GetAt(size_t index) const;

    const XmlEntity* FindByChar(char16_t c) const;
    // The first entry whose whole reference text stands at p (before end), or null.
    const XmlEntity* FindByRef(const char16_t* p, const char16_t* end) const;
    int32_t CountEncodable(std::u16string_view text) const;

    // Writes at most capacity characters and a NUL (buffer holds capacity + 1); returns the
    // number of characters written.
    int32_t DecodeTo(std::u16string_view text, char16_t* buffer, int32_t capacity) const;
    int32_t EncodeTo(std::u16string_view text, char16_t* buffer, int32_t capacity) const;

    std::u16string Decode(std::u16string_view text) const;
    std::u16string Encode(std::u16string_view text) const;

private:
    std::vector<XmlEntity> m_Entries;
};

// The five references every reader and writer of the engine uses, built at load time.
extern const XmlEntityTable XmlDefaultEntities;

std::u16string XmlDecodeEntities(std::u16string_view text);
std::u16string XmlEncodeEntities(std::u16string_view text);
