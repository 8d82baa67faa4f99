/*
 * Turns entity references into characters and back, using a small table that is searched from
 * front to back. The constructor bounds each record's length by its text; FindByChar and FindByRef
 * then serve two pairs of conversions, DecodeTo and EncodeTo into a caller's buffer, Decode and
 * Encode into a new string. A conversion goes through its input once and does not look at its own
 * output again.
 */
#include "xml/XmlEntities.h"

#include <algorithm>
#include <iterator>

namespace {

const XmlEntity kDefaultEntities[] = {
    {u'&', u"&amp;", 5}, {u'"', u"&quot;", 6}, {u'\'', u"&apos;", 6},
    {u'<', u"&lt;", 4},  {u'>', u"&gt;", 4},
};

// A length that does not fit its reference text would make lookups read past the field; an empty
// reference would match everywhere and never advance.
bool Usable(const XmlEntity& e) {
    return e.m_Length > 0;
}

} // namespace

const XmlEntityTable XmlDefaultEntities(kDefaultEntities, std::size(kDefaultEntities));

// The records are copied, so the caller's array need not outlive the table. A null array gives an
// empty table, with which both conversions leave text as it is.
XmlEntityTable::XmlEntityTable(const XmlEntity* records, size_t count) {
    if (!records)
        return;
    m_Entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        XmlEntity e = records[i];
        // The forced NUL ends the measurement below even when a record fills its whole field.
        e.m_Ref[XML_ENTITY_REF_MAX] = 0;
        const auto refLength = static_cast<int32_t>(std::u16string_view(e.m_Ref).size());
        // A length of 9 given with "&lt;" is cut to 4; a length of -1 becomes 0, which Usable
        // turns down later.
        e.m_Length = std::clamp(e.m_Length, 0, refLength);
        m_Entries.push_back(e);
    }
}

const XmlEntity* XmlEntityTable::GetAt(size_t index) const {
    return index < m_Entries.size() ? &m_Entries[index] : nullptr;
}

const XmlEntity* XmlEntityTable::FindByChar(char16_t c) const {
    for (const XmlEntity& e : m_Entries) {
        if (e.m_Char == c)
            return &e;
    }
    return nullptr;
}

const XmlEntity* XmlEntityTable::FindByRef(const char16_t* p, const char16_t* end) const {
    if (!p || p >= end)
        return nullptr;
    for (const XmlEntity& e : m_Entries) {
        // The room left is tested before the comparison so that it cannot read past end: with
        // "&am" left, 3 is less than 5 and "&amp;" is ruled out.
        if (Usable(e) && end - p >= e.m_Length && std::equal(e.m_Ref, e.m_Ref + e.m_Length, p))
            return &e;
    }
    return nullptr;
}

int32_t XmlEntityTable::CountEncodable(std::u16string_view text) const {
    int32_t n = 0;
    for (char16_t c : text) {
        if (FindByChar(c))
            ++n;
    }
    return n;
}

int32_t XmlEntityTable::DecodeTo(std::u16string_view text, char16_t* buffer,
                                 int32_t capacity) const {
    if (!buffer || capacity < 0)
        return 0;
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    int32_t n = 0;
    while (p < end && n < capacity) {
        const XmlEntity* e = (*p == u'&') ? FindByRef(p, end) : nullptr;
        if (e) {
            buffer[n++] = e->m_Char;
            // The whole reference is stepped over, so "&amp;lt;" becomes "&lt;" and is not decoded
            // a second time to "<".
            p += e->m_Length;
        } else {
            buffer[n++] = *p++;
        }
    }
    // n is at most capacity here, so the NUL falls in the extra slot at the latest.
    buffer[n] = 0;
    return n;
}

int32_t XmlEntityTable::EncodeTo(std::u16string_view text, char16_t* buffer,
                                 int32_t capacity) const {
    if (!buffer || capacity < 0)
        return 0;
    int32_t n = 0;
    for (char16_t c : text) {
        if (n >= capacity)
            break;
        const XmlEntity* e = FindByChar(c);
        if (e && Usable(*e)) {
            // With capacity 4, "a<b" stops after "a": 3 places are left and "&lt;" needs 4.
            if (capacity - n < e->m_Length)
                break; // a reference is written whole or not at all
            std::copy(e->m_Ref, e->m_Ref + e->m_Length, buffer + n);
            n += e->m_Length;
        } else {
            buffer[n++] = c;
        }
    }
    buffer[n] = 0;
    return n;
}

std::u16string XmlEntityTable::Decode(std::u16string_view text) const {
    if (text.find(u'&') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string result;
    result.reserve(text.size());
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        const XmlEntity* e = (*p == u'&') ? FindByRef(p, end) : nullptr;
        if (e) {
            result.push_back(e->m_Char);
            p += e->m_Length;
        } else {
            result.push_back(*p++);
        }
    }
    return result;
}

std::u16string XmlEntityTable::Encode(std::u16string_view text) const {
    if (CountEncodable(text) == 0)
        return std::u16string(text);
    std::u16string result;
    // The extra 8 is only a starting guess; the string grows when the references need more.
    result.reserve(text.size() + 8);
    for (char16_t c : text) {
        const XmlEntity* e = FindByChar(c);
        if (e && Usable(*e))
            result.append(e->m_Ref, static_cast<size_t>(e->m_Length));
        else
            result.push_back(c);
    }
    return result;
}

std::u16string XmlDecodeEntities(std::u16string_view text) {
    return XmlDefaultEntities.Decode(text);
}

std::u16string XmlEncodeEntities(std::u16string_view text) {
    return XmlDefaultEntities.Encode(text);
}
