#include "xml/XmlTextScan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool InSet(char16_t c, std::u16string_view set) {
    return set.find(c) != std::u16string_view::npos;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

// Eight units at a time where the vector unit allows.
const char16_t* XmlFindUnit(const char16_t* p, const char16_t* end, char16_t c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        p += 8;
    }
#endif
    while (p < end && *p != c)
        ++p;
    return p;
}

bool XmlIsWhiteSpace(char16_t c) {
    if (c <= 0x20)
        return XmlIsBlank(c);
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

const char16_t* XmlSkipBlanks(const char16_t* p, const char16_t* end) {
    if (!p)
        return nullptr;
    while (p < end && XmlIsBlank(*p))
        ++p;
    return p;
}

const char16_t* XmlFindChar(const char16_t* p, const char16_t* end, char16_t c, char16_t escape) {
    if (!p)
        return nullptr;
    if (escape == 0 || escape == c)
        return XmlFindUnit(p, end, c);
    while (p < end) {
        const char16_t ch = *p;
        if (ch == c)
            return p;
        if (ch == escape) {
            if (end - p < 2)
                return end;
            p += 2;
        } else {
            ++p;
        }
    }
    return end;
}

const char16_t* XmlFindAnyEscaped(const char16_t* p, const char16_t* end, std::u16string_view set,
                                  char16_t escape) {
    if (!p)
        return nullptr;
    for (; p < end; ++p) {
        if (*p == escape && escape != 0)
            continue;
        if (InSet(*p, set))
            return p;
    }
    return end;
}

const char16_t* XmlFindAny(const char16_t* p, const char16_t* end, std::u16string_view set) {
    if (!p)
        return nullptr;
    for (; p < end; ++p) {
        if (InSet(*p, set))
            return p;
    }
    return nullptr;
}

const char16_t* XmlMatchNoCase(const char16_t* p, const char16_t* end, std::u16string_view seq,
                               char16_t escape) {
    if (!p)
        return nullptr;
    bool prevEscape = false;
    size_t i = 0;
    while (i < seq.size()) {
        if (p >= end)
            return nullptr;
        const char16_t c = *p++;
        if (escape != 0 && c == escape && !prevEscape) {
            prevEscape = true;
            continue;
        }
        prevEscape = false;
        if (FoldCase(c) != FoldCase(seq[i]))
            return nullptr;
        ++i;
    }
    return p;
}

int XmlCompareNoCase(const char16_t* p, const char16_t* end, std::u16string_view seq,
                     char16_t escape) {
    return XmlMatchNoCase(p, end, seq, escape) ? 0 : 1;
}

const char16_t* XmlFindText(const char16_t* p, const char16_t* end, std::u16string_view seq,
                            char16_t escape) {
    if (!p)
        return nullptr;
    bool prevEscape = false;
    for (; p < end; ++p) {
        if (escape != 0 && *p == escape && !prevEscape) {
            prevEscape = true;
            continue;
        }
        prevEscape = false;
        if (XmlMatchNoCase(p, end, seq, escape))
            return p;
    }
    return end;
}

size_t XmlCodedUnitLength(const char16_t* p, const char16_t* end, char16_t escape, char16_t* unit) {
    if (escape == 0 || !p || end - p < static_cast<std::ptrdiff_t>(kXmlCodedUnitLength) ||
        p[0] != escape || p[1] != u'u')
        return 0;
    unsigned value = 0;
    for (size_t i = 2; i < kXmlCodedUnitLength; ++i) {
        const int digit = HexDigit(p[i]);
        if (digit < 0)
            return 0;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    const auto c = static_cast<char16_t>(value);
    if (!XmlCannotCarry(c) && !IsSurrogate(c))
        return 0;
    *unit = c;
    return kXmlCodedUnitLength;
}

size_t XmlUnescapedLength(char16_t escape, const char16_t* start, const char16_t* end) {
    if (!start || !end || end <= start)
        return 0;
    if (escape == 0)
        return static_cast<size_t>(end - start);
    size_t n = 0;
    bool dropped = false;
    for (const char16_t* p = start; p < end; ++p) {
        // The run up to the next escape character counts as it stands.
        const char16_t* next = XmlFindUnit(p, end, escape);
        if (next != p) {
            n += static_cast<size_t>(next - p);
            dropped = false;
            p = next;
            if (p == end)
                break;
        }
        if (!dropped) {
            char16_t unit = 0;
            if (const size_t coded = XmlCodedUnitLength(p, end, escape, &unit)) {
                p += coded - 1;
                ++n;
                continue;
            }
            dropped = true;
            continue;
        }
        dropped = false;
        ++n;
    }
    return n;
}

char16_t* XmlCopyUnescaped(char16_t* dest, char16_t escape, const char16_t* start,
                           const char16_t* end) {
    if (start && end) {
        // dest may be the text itself: it is never ahead of p, so runs are moved, not copied.
        bool dropped = false; // the unit before was an escape character that was dropped
        for (const char16_t* p = start; p < end; ++p) {
            // The run up to the next escape character is kept as it stands.
            const char16_t* next = escape == 0 ? end : XmlFindUnit(p, end, escape);
            if (next != p) {
                if (dest != p) // in place, nothing moves until the first escape is dropped
                    std::memmove(dest, p, static_cast<size_t>(next - p) * sizeof(char16_t));
                dest += next - p;
                dropped = false;
                p = next;
                if (p == end)
                    break;
            }
            if (!dropped) {
                char16_t unit = 0;
                if (const size_t coded = XmlCodedUnitLength(p, end, escape, &unit)) {
                    p += coded - 1;
                    *dest++ = unit;
                    continue;
                }
                dropped = true;
                continue;
            }
            dropped = false;
            *dest++ = *p;
        }
    }
    *dest = 0;
    return dest;
}

bool XmlSetString(const char16_t* start, const char16_t* end, std::u16string& target, bool trim,
                  char16_t escape) {
    if (!start || !end)
        return false;
    if (trim) {
        while (start < end && XmlIsWhiteSpace(*start))
            ++start;
        while (end > start && XmlIsWhiteSpace(end[-1]))
            --end;
    }
    if (end <= start)
        return false;
    if (escape == 0 || XmlFindUnit(start, end, escape) == end) {
        if (target.empty())
            target = std::u16string(start, end); // cheaper than assigning into an empty string
        else
            target.assign(start, end);
        return true;
    }
    const size_t n = XmlUnescapedLength(escape, start, end);
    std::u16string result(n, u'\0');
    XmlCopyUnescaped(result.data(), escape, start, end); // writes the NUL into the terminator
    target = std::move(result);
    return true;
}

bool XmlIsBlankText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), XmlIsWhiteSpace);
}
