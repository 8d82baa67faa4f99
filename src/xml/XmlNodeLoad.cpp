// The parser: lenient, position-based, and iterative over the nesting of elements so that the
// depth of a text costs no stack. Every read is bounded by the end of the text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "platform/atl/CpuFeatures.h"
#include "xml/XmlDocument.h"
#include "xml/XmlEntities.h"
#include "xml/XmlNode.h"
#include "xml/XmlTextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define VELLMARK_XML_SCAN_AVX2 1
#endif

namespace {

constexpr char16_t kBackslash = u'\\';

// Whether the text at p begins with the two units of marker.
[[gnu::always_inline]] inline bool At(const char16_t* p, const char16_t* end,
                                      const char16_t (&marker)[3]) {
    if (!p || end - p < 2)
        return false;
    uint32_t units, wanted; // both units in one comparison
    std::memcpy(&units, p, sizeof units);
    std::memcpy(&wanted, marker, sizeof wanted);
    return units == wanted;
}

// Exact comparison of two texts of one length, four units at a time.
[[gnu::always_inline]] inline bool SameUnits(const char16_t* a, const char16_t* b, size_t n) {
    // Whole words, the last one overlapping the one before: no loop over single units.
    const auto word = [](const char16_t* a, const char16_t* b, auto bits) {
        decltype(bits) x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x == y;
    };
    if (n >= 4) {
        for (size_t i = 0; i + 4 < n; i += 4) {
            if (!word(a + i, b + i, uint64_t{}))
                return false;
        }
        return word(a + n - 4, b + n - 4, uint64_t{});
    }
    if (n >= 2)
        return word(a, b, uint32_t{}) && word(a + n - 2, b + n - 2, uint32_t{});
    return n == 0 || a[0] == b[0];
}

inline bool Same(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && SameUnits(a.data(), b.data(), a.size());
}

bool AtNoCase(const char16_t* p, const char16_t* end, std::u16string_view marker) {
    return XmlMatchNoCase(p, end, marker, 0) != nullptr;
}

// The first unit of [p, end) that equals one of the units Set, or end. Eight units are compared
// at a time where the vector unit allows; the set is part of the type, so its vectors are
// constants and cost no set-up per call.
template <char16_t... Set>
inline const char16_t* FindFirstOf(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = (_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(Set))) | ...);
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        if (((*p == Set) || ...))
            return p;
    }
    return end;
}

// As above with one unit chosen at run time besides the constant ones.
template <char16_t... Set>
inline const char16_t* FindFirstOfOr(const char16_t* p, const char16_t* end, char16_t extra) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(extra));
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi16(v, wanted),
                         (_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(Set))) | ...));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        if (*p == extra || ((*p == Set) || ...))
            return p;
    }
    return end;
}

#if defined(VELLMARK_XML_SCAN_AVX2)
// The whole blocks of 64 units before the one that holds a NUL, for processors with AVX2 (checked
// at run time).
__attribute__((target("avx2"))) const char16_t* SkipWideBlocksWithoutNul(const char16_t* p,
                                                                         const char16_t* end) {
    const __m256i zero = _mm256_setzero_si256();
    while (end - p >= 64) {
        const auto* v = reinterpret_cast<const __m256i*>(p);
        const __m256i a = _mm256_cmpeq_epi16(_mm256_loadu_si256(v), zero);
        const __m256i b = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 1), zero);
        const __m256i c = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 2), zero);
        const __m256i d = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 3), zero);
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) !=
            0)
            break;
        p += 64;
    }
    _mm256_zeroupper();
    return p;
}

#endif

// The text ends at its first NUL or after length units, whichever comes first. The whole text is
// scanned, so 32 units (64 where the processor allows) are tested at a time.
const char16_t* TextEnd(const char16_t* text, size_t length) {
    const char16_t* p = text;
    const char16_t* end = text + length;
#if defined(VELLMARK_XML_SCAN_AVX2)
    if (length >= 64 && CpuHasAvx2())
        p = SkipWideBlocksWithoutNul(p, end);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 32) {
        const auto* v = reinterpret_cast<const __m128i*>(p);
        const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(v), zero);
        const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), zero);
        const __m128i c = _mm_cmpeq_epi16(_mm_loadu_si128(v + 2), zero);
        const __m128i d = _mm_cmpeq_epi16(_mm_loadu_si128(v + 3), zero);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0)
            break; // the NUL is among these; the scan below finds it
        p += 32;
    }
#endif
    return FindFirstOf<0>(p, end);
}

// The first character at or after p that is one of Set, or null.
template <char16_t... Set> inline const char16_t* FindName(const char16_t* p, const char16_t* end) {
    if (!p)
        return nullptr;
    const char16_t* q = FindFirstOf<Set...>(p, end);
    return q == end ? nullptr : q;
}

// Whether c ends an element name: a blank " ", "/", ">", tab, CR or LF.
constexpr bool EndsElementName(char16_t c) {
    constexpr uint64_t kEnds = (uint64_t{1} << u' ') | (uint64_t{1} << u'/') |
                               (uint64_t{1} << u'>') | (uint64_t{1} << u'\t') |
                               (uint64_t{1} << u'\r') | (uint64_t{1} << u'\n');
    return c < 64 && ((kEnds >> c) & 1) != 0;
}

// Where an element name ends, or null when the text ends first.
inline const char16_t* FindElementNameEnd(const char16_t* p, const char16_t* end) {
    if (!p)
        return nullptr;
#if defined(__SSE2__)
    // Every unit that ends a name is "/", ">" or one up to U+0020: eight units are tested for
    // those at a time, and a unit up to U+0020 that ends no name (rare) is passed over.
    const __m128i blank = _mm_set1_epi16(static_cast<short>(u' '));
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v, blank), _mm_setzero_si128());
        const __m128i hit = _mm_or_si128(
            low, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(u'/'))),
                              _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(u'>')))));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0;
             mask &= mask - 1) {
            const int byte = __builtin_ctz(mask);
            mask &= mask - 1; // each unit sets two bits
            if (EndsElementName(p[byte / 2]))
                return p + byte / 2;
        }
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        if (EndsElementName(*p))
            return p;
    }
    return nullptr;
}
// An attribute name ends only at " " or "=".
inline const char16_t* FindAttrNameEnd(const char16_t* p, const char16_t* end) {
    return FindName<u' ', u'='>(p, end);
}
// An end tag's name ends at " " or ">".
inline const char16_t* FindEndTagNameEnd(const char16_t* p, const char16_t* end) {
    return FindName<u' ', u'>'>(p, end);
}

// For c up to U+0020: whether it is a blank (U+0009 to U+000D, U+0020), by a bit of one word.
constexpr bool IsAsciiBlank(char16_t c) {
    constexpr uint64_t kBlanks = (uint64_t{1} << u' ') | (uint64_t{0x1F} << u'\t');
    return ((kBlanks >> c) & 1) != 0;
}

// XmlIsBlankText without a call per character for the ASCII ones.
inline bool IsBlankValue(const XmlString& value) {
    for (char16_t c : value) {
        if (c <= u' ' ? !IsAsciiBlank(c) : c < 128 || !XmlIsWhiteSpace(c))
            return false;
    }
    return true;
}

// As above, through what the parse knows of its blank values; home is value.Home().
template <class Known>
inline bool IsBlankValue(const XmlString& value, XmlArena* home, Known& known) {
    if (value.data() == known.data && value.size() == known.size)
        return true;
    if (!IsBlankValue(value))
        return false;
    if (home)
        known = {value.data(), value.size()};
    return true;
}

inline const char16_t* SkipBlanks(const char16_t* p, const char16_t* end) {
    if (!p)
        return nullptr;
    while (p < end && *p <= u' ' && IsAsciiBlank(*p)) // mostly there is no blank at all
        ++p;
    return p;
}

// Children are added one by one; a first capacity from a like element spares most regrowth.
constexpr size_t kFirstCapacity = 4;
constexpr size_t kLargestHint = 64;

// Decodes when the options ask for it and the value holds a reference at all.
// A value of the tree is decoded straight into its arena: a reference stands for one unit, so the
// result is never longer than the value.
void DecodeValue(XmlString& value, const XmlParseOptions& options) {
    if (!options.m_DecodeEntities || !options.m_pEntities ||
        FindFirstOf<u'&'>(value.begin(), value.end()) == value.end())
        return;
    XmlArena* home = value.Home();
    if (!home) {
        value = options.m_pEntities->Decode(value.view());
        return;
    }
    const size_t size = value.size();
    // A value that lies in the parsed text is decoded where it stands: the parse is past it.
    const bool inPlace = home->Rewritable(value.begin(), value.end());
    auto* decoded = inPlace ? home->Writable(value.data())
                            : static_cast<char16_t*>(home->Allocate((size + 1) * sizeof(char16_t)));
    // As XmlEntityTable::Decode, with the runs between references copied whole.
    const char16_t* p = value.begin();
    const char16_t* end = value.end();
    char16_t* out = decoded;
    while (p < end) {
        const char16_t* amp = FindFirstOf<u'&'>(p, end);
        if (out != p) { // in place, nothing moves until the first reference
            const size_t n = static_cast<size_t>(amp - p);
            if (n > 16)
                std::memmove(out, p, n * sizeof(char16_t));
            else
                std::copy(p, amp, out); // short runs: a call costs more; out is behind p
        }
        out += amp - p;
        p = amp;
        if (p == end)
            break;
        const XmlEntity* e = options.m_pEntities->FindByRef(p, end);
        *out++ = e ? e->m_Char : *p;
        p += e && e->m_Length > 1 ? e->m_Length : 1;
    }
    if (inPlace && out == end)
        return; // nothing decoded: the unit after the value may still be the parse's to read
    *out = 0;
    value.Adopt(decoded, static_cast<uint32_t>(out - decoded));
}

// Stores [start, end) as it stands: a view when the text is the source its arena holds (the
// parse in progress), else a copy, shared with an equal short text when shared is set.
// home is target.Home(), which the parse knows from the record.
inline void StoreRun(const char16_t* start, const char16_t* end, XmlString& target, bool shared,
                     XmlArena* home) {
    const size_t n = static_cast<size_t>(end - start);
    if (home && n > 0 && home->Viewable(start)) { // a view's length fits its string
        target.AdoptInArena(home->View(start, end), static_cast<uint32_t>(n));
        return;
    }
    if (shared)
        target.AssignShared(std::u16string_view(start, n));
    else
        target.Assign(std::u16string_view(start, n));
}

inline void StoreRun(const char16_t* start, const char16_t* end, XmlString& target, bool shared) {
    StoreRun(start, end, target, shared, target.Home());
}

// Stores the run [start, end) as it stands; the common case of StoreRange, kept inline.
[[gnu::always_inline]] inline void StorePlain(const char16_t* start, const char16_t* end,
                                              XmlString& target, XmlArena* home) {
    if (end <= start)
        return;
    const size_t n = static_cast<size_t>(end - start);
    // Runs between records repeat the same blanks; a copied value keeps the copy it has.
    if (target.size() == n && SameUnits(target.data(), start, n))
        return;
    StoreRun(start, end, target, false, home);
}

// Stores [start, end) as XmlSetString does, into a name or value of the tree.
bool StoreRange(const char16_t* start, const char16_t* end, XmlString& target, bool trim,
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
    const std::u16string_view range(start, static_cast<size_t>(end - start));
    if (escape == 0 || XmlFindUnit(start, end, escape) == end) {
        // Runs between records repeat the same blanks; the value keeps the copy it has.
        if (!Same(target.view(), range))
            StoreRun(start, end, target, false);
        return true;
    }
    XmlArena* home = target.Home();
    if (home && home->Viewable(start) && end - start <= UINT32_MAX) {
        // Where it stands: the text is only shortened, and the parse is past it. An escape
        // character is always dropped, so the closing NUL falls inside the range.
        char16_t* text = home->Writable(start);
        const char16_t* nul = XmlCopyUnescaped(text, escape, start, end);
        target.AdoptInArena(text, static_cast<uint32_t>(nul - text));
        return true;
    }
    const size_t length = XmlUnescapedLength(escape, start, end);
    if (home && length > 0 && length <= UINT32_MAX) {
        // Straight into the arena; the old text stays there until it goes.
        auto* text = static_cast<char16_t*>(home->Allocate((length + 1) * sizeof(char16_t)));
        XmlCopyUnescaped(text, escape, start, end); // writes the closing NUL
        target.Adopt(text, static_cast<uint32_t>(length));
        return true;
    }
    std::u16string result(length, u'\0');
    XmlCopyUnescaped(result.data(), escape, start, end); // writes the NUL into the terminator
    target.Assign(result);
    return true;
}

std::u16string Message(std::u16string_view a, std::u16string_view b = {},
                       std::u16string_view c = {}, std::u16string_view d = {},
                       std::u16string_view e = {}) {
    std::u16string m;
    m.reserve(a.size() + b.size() + c.size() + d.size() + e.size());
    m.append(a).append(b).append(c).append(d).append(e);
    return m;
}

} // namespace

namespace {

// Closes the last view of the arena's source when a parse ends, by return or by exception.
class SourceParse {
public:
    explicit SourceParse(XmlArena* arena) : m_Arena(arena) {}
    ~SourceParse() { m_Arena->EndSource(); }
    SourceParse(const SourceParse&) = delete;
    SourceParse& operator=(const SourceParse&) = delete;

private:
    XmlArena* m_Arena;
};

// Gives the arena a copy of the text, which ends at its first NUL or after length units. Up to
// a size that memory surely holds, the copy takes room for the whole length and finds the end as
// it goes; a longer length (the NUL may come long before it) is measured first.
constexpr size_t kOnePassUnits = size_t{64} * 1024 * 1024;

const char16_t* CopyText(XmlArena& arena, const char16_t* text, size_t length) {
    if (length <= kOnePassUnits)
        return arena.CopySourceUpToNul(text, length);
    return arena.CopySource(text, static_cast<size_t>(TextEnd(text, length) - text));
}

// A position of the arena's copy [copy, copy + length] as the same position of the caller's text.
const char16_t* InText(const char16_t* p, const char16_t* copy, size_t length,
                       const char16_t* text) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto first = reinterpret_cast<uintptr_t>(copy);
    if (!p || at < first || at > first + length * sizeof(char16_t))
        return p;
    return text + (p - copy);
}

} // namespace

const char16_t* XmlNode::Load(const char16_t* text, XmlParseOptions& options) {
    if (!text)
        return nullptr;
    return Load(text, std::char_traits<char16_t>::length(text), options);
}

const char16_t* XmlNode::Load(const char16_t* text, size_t length, XmlParseOptions& options) {
    if (!text)
        return nullptr;
    // A text too large for memory fails like any other that does not parse; what was built so
    // far stays in the tree for the caller to destroy.
    // The tree keeps a copy of the text and its names and values stay in it. An error's
    // position and the result are given in the caller's text.
    const bool hadError = options.m_ErrorOccurred;
    const char16_t* copy = nullptr;
    size_t n = 0;
    const char16_t* result = nullptr;
    try {
        XmlArena* arena = PrepareLoad();
        copy = CopyText(*arena, text, length);
        n = arena->SourceLength();
        SourceParse parse(arena);
        result = LoadElement(copy, copy + n, options);
    } catch (const std::bad_alloc&) {
        result = nullptr;
    }
    if (copy && !hadError && options.m_ErrorOccurred)
        options.m_pErrorPos = InText(options.m_pErrorPos, copy, n, text);
    return copy ? InText(result, copy, n, text) : nullptr;
}

const char16_t* XmlNode::Load(std::u16string&& text, XmlParseOptions& options) {
    try {
        XmlArena* arena = PrepareLoad();
        const char16_t* source = arena->AdoptSource(std::move(text));
        const char16_t* end = TextEnd(source, arena->SourceLength());
        SourceParse parse(arena);
        return LoadElement(source, end, options);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

XmlArena* XmlNode::PrepareLoad() {
    // The start tag clears the node; done first, so that the arena that takes the text is the
    // one the tree keeps. A node of its own also lets go of the texts of its last parse.
    Clear();
    return MakeTreeArena();
}

const char16_t* XmlNode::LoadElement(const char16_t* text, const char16_t* end,
                                     XmlParseOptions& options) {
    // Every record of the parse is made in the arena of this node's tree; the records below this
    // node are all of that arena.
    XmlArena* const arena = MakeTreeArena();
    if (!arena)
        __builtin_unreachable(); // MakeTreeArena throws rather than give none: no check for it
    XmlArena* const home = Home();
    // A start tag clears the node it parses into: mostly there is nothing to clear.
    XmlArena* tree = arena;
    if (!m_Children.empty() || !m_Attributes.empty())
        tree = ClearForStart();
    StartResult start = LoadStartTag(text, end, options, home, tree, IsBlankValue(m_Value));
    if (!start.open)
        return start.p;

    // The open elements below this node are node and its parents up to this one, depth of them;
    // each owns its element until the element ends and is handed to its parent (step 3 of the
    // child loop).
    size_t depth = 0;
    // Per depth, the child count of the last element there that had children: markup repeats
    // its records, so this is the capacity the next one needs.
    std::vector<size_t> hints(1, kFirstCapacity);
    XmlNode* node = this;
    // A child parse that meets an end tag leaves its record as it found it; the next one takes it.
    XmlNode* spare = nullptr;
    KnownBlank blank;
    const char16_t* p = start.p;
    for (;;) {
        const char16_t* result = nullptr;
        bool done = false;
        if (!p) {
            done = true;
        } else if (p == end) {
            // The text ends inside this element: a cut document is an error, not a success.
            options.RecordError(XML_ERROR_END_MISSING, p,
                                Message(u"it must be closed with </", node->m_Name, u">"));
            done = true;
        } else if (At(p, end, u"</")) {
            // An end tag: what a child parse would give without a child, and without its record.
            p = node->FinishChild(nullptr, p, end, options, hints[depth], done,
                                  depth == 0 ? home : arena, blank);
            result = p;
        } else {
            XmlNode* child;
            if (spare) {
                child = spare;
                spare = nullptr;
                child->m_pParent = node;
                child->m_pDocument = node->m_pDocument;
                child->m_Type = node->m_Type;
                if (!child->m_Children.empty() || !child->m_Attributes.empty())
                    child->ClearForStart(); // attributes of a tag without a name
            } else {
                child = arena->Make<XmlNode>(node); // the tree's arena is node's
            }
            StartResult c = child->LoadStartTag(p, end, options, arena, arena, true);
            if (c.open && depth + 1 < static_cast<size_t>(XML_MAX_DEPTH)) {
                node = child;
                ++depth;
                if (hints.size() <= depth)
                    hints.push_back(kFirstCapacity);
                p = c.p;
                continue;
            }
            if (c.open) {
                options.RecordError(XML_ERROR_TOO_DEEP, c.tag, u"Elements are nested too deeply.");
                c.p = nullptr;
            }
            if (child->m_Name.empty()) {
                spare = child;
                child = nullptr;
            }
            p = node->FinishChild(child, c.p, end, options, hints[depth], done,
                                  depth == 0 ? home : arena, blank);
            result = p;
        }
        // Hand each element that has ended to its parent, which may end in turn.
        while (done) {
            if (depth == 0)
                return result;
            XmlNode* ended = node;
            if (!ended->m_Children.empty())
                hints[depth] = std::min(ended->m_Children.size(), kLargestHint);
            --depth;
            node = ended->m_pParent; // at depth 0, this node: the parse made ended its child
            done = false;
            p = node->FinishChild(ended, result, end, options, hints[depth], done,
                                  depth == 0 ? home : arena, blank);
            result = p;
        }
    }
}

XmlArena* XmlNode::ClearForStart() {
    Clear();
    return MakeTreeArena(); // a node of its own has let go of its arena
}

XmlNode::StartResult XmlNode::FindStartTag(const char16_t* p, const char16_t* end,
                                           XmlParseOptions& options) {
    if (!p || p == end || *p != u'<')
        p = XmlFindChar(p, end, u'<', 0);
    if (p == end)
        return {false, nullptr, nullptr};
    if (At(p, end, u"</"))
        return {false, p, nullptr};

    if (end - p > 1 && (p[1] == u'?' || p[1] == u'!')) {
        bool stop = false;
        p = LoadOtherNodes(p, end, options, stop);
        if (!p)
            return {false, nullptr, nullptr}; // an instruction, comment or section without its end
        if (stop)
            return {false, p, nullptr};
        // After passed-over instructions, text inside an element belongs to the enclosing
        // element; otherwise the element starts at the next "<", and an end tag there belongs to
        // the enclosing element, as at the start.
        if (p < end && *p != u'<' && m_pParent && m_pParent->m_Type != XML_NODE_DOCUMENT)
            return {false, p, nullptr};
        p = XmlFindChar(p, end, u'<', 0);
        if (p == end)
            return {false, nullptr, nullptr};
        if (At(p, end, u"</"))
            return {false, p, nullptr};
    }
    return {true, p, p}; // p is at the "<" of a start tag
}

[[gnu::always_inline]] inline XmlNode::StartResult
XmlNode::LoadStartTag(const char16_t* p, const char16_t* end, XmlParseOptions& options,
                      XmlArena* home, XmlArena* tree, bool blankValue) {
    // Mostly the run before ended at the "<" of a start tag that no instruction comes before.
    if (!p || end - p < 2 || p[0] != u'<' || p[1] == u'/' || p[1] == u'?' || p[1] == u'!') {
        const StartResult before = FindStartTag(p, end, options);
        if (!before.open)
            return before;
        p = before.p;
    }

    const char16_t* tag = p;
    const char16_t* nameEnd = FindElementNameEnd(p + 1, end);
    if (!nameEnd)
        return {false, nullptr, tag}; // the text ends in the name
    StoreRun(p + 1, nameEnd, m_Name, true, home);

    // Most tags end right after the name; the attribute loop has a function of its own, so
    // that its values stay in registers.
    p = *nameEnd == u'>' || *nameEnd == u'/'
            ? nameEnd
            : LoadAttributeList<false>(nameEnd, end, options, home, tree);
    if (!p)
        return {false, nullptr, tag};
    if (*p == u'/') {
        if (At(p, end, u"/>"))
            return {false, p + 2, tag};
        options.RecordError(XML_ERROR_NOT_CLOSED, p + 1, u"Element must be closed.");
        return {false, nullptr, tag};
    }
    // p is at ">".
    if (blankValue)
        p = LoadText(p + 1, end, options, home);
    return {true, p, tag};
}

inline const char16_t* XmlNode::LoadText(const char16_t* p, const char16_t* end,
                                         XmlParseOptions& options, XmlArena* home) {
    // The run always ends at a "<" that no backslash protects, whatever the escape setting. One
    // pass finds its end and whether it may need escape removal or decoding; most runs need
    // neither and are copied as they stand. (The text holds no NUL, so an escape setting of 0
    // never matches.)
    const char16_t escape = options.m_EscapeChar;
    bool special = false;
    const char16_t* q = p;
    while (q < end) {
        q = FindFirstOfOr<u'<', u'&', kBackslash>(q, end, escape);
        if (q == end)
            break;
        const char16_t c = *q;
        if (c == u'<')
            break;
        special |= c == u'&' || c == escape;
        if (c == kBackslash) {
            if (end - q < 2) {
                q = end;
                break;
            }
            special |= q[1] == u'&' || q[1] == escape;
            q += 2;
            continue;
        }
        ++q;
    }
    if (q == p)
        return q; // an empty run leaves the value as it was
    if (!special && !options.m_TrimValue)
        StorePlain(p, q, m_Value, home);
    else if (StoreRange(p, q, m_Value, options.m_TrimValue, escape))
        DecodeValue(m_Value, options);
    return q;
}

inline const char16_t* XmlNode::FinishChild(XmlNode* child, const char16_t* p, const char16_t* end,
                                            XmlParseOptions& options, size_t capacity, bool& done,
                                            XmlArena* home, KnownBlank& blank) {
    if (child)
        m_Children.Push(child, home, capacity); // kept also when its parse failed

    if (At(p, end, u"</")) {
        // Mostly the end tag is this element's name and ">" right after "</": a name from a
        // start tag holds no " " or ">", so when it does not begin with a blank the scan below
        // would find just that.
        const size_t n = m_Name.size();
        if (n > 0 && m_Name[0] > u' ' && static_cast<size_t>(end - p) > n + 2 && p[n + 2] == u'>' &&
            SameUnits(p + 2, m_Name.data(), n)) {
            done = true;
            return p + n + 3;
        }
        const EndTag tag = FinishEndTag(p, end, options);
        done = tag.done;
        return tag.p;
    }
    if (p && p < end && *p != u'<' && IsBlankValue(m_Value, home, blank)) {
        // Records are mostly parted by the same blanks as the value holds: such a run, with no
        // escape character in it, leaves the value as it is.
        const size_t n = m_Value.size();
        const char16_t escape = options.m_EscapeChar;
        if (n > 0 && static_cast<size_t>(end - p) > n && p[n] == u'<' &&
            (escape == 0 || escape == kBackslash) && SameUnits(p, m_Value.data(), n))
            return p + n;
        p = LoadText(p, end, options, home);
    }
    return p;
}

XmlNode::EndTag XmlNode::FinishEndTag(const char16_t* p, const char16_t* end,
                                      XmlParseOptions& options) {
    const char16_t* name = SkipBlanks(p + 2, end);
    const char16_t* nameEnd = FindEndTagNameEnd(name, end);
    if (!nameEnd) {
        options.RecordError(XML_ERROR_END_MISSING, name,
                            Message(u"it must be closed with </", m_Name, u">"));
        return {nullptr, true};
    }
    const char16_t* tagEnd = nameEnd + 1;
    if (*nameEnd != u'>') {
        tagEnd = SkipBlanks(nameEnd, end);
        if (tagEnd < end && *tagEnd == u'>')
            ++tagEnd;
    }
    const std::u16string_view endName(name, static_cast<size_t>(nameEnd - name));
    if (Same(endName, m_Name.view())) {
        return {tagEnd, true};
    }
    if (!options.m_ForceParse) {
        options.RecordError(XML_ERROR_MISMATCH, tagEnd,
                            Message(u"'<", m_Name, u"> ... </", endName, u">' is not wel-formed."));
        return {nullptr, true};
    }
    return {tagEnd, false};
}

const char16_t* XmlNode::LoadOtherNodes(const char16_t* p, const char16_t* end,
                                        XmlParseOptions& options, bool& stop) {
    stop = false;
    const bool stopAfter = m_pParent && m_pParent->m_Type != XML_NODE_DOCUMENT;
    while (p) {
        const char16_t* before = p;
        p = SkipBlanks(p, end);
        if (At(p, end, u"<?")) {
            p = LoadProcessingInstruction(p, end, options);
            if (!p)
                break;
        }
        p = SkipBlanks(p, end);
        if (AtNoCase(p, end, u"<!--")) {
            p = LoadComment(p, end, options);
            if (!p)
                break;
            if (stopAfter) {
                stop = true;
                return p;
            }
        }
        p = SkipBlanks(p, end);
        if (AtNoCase(p, end, u"<![CDATA[")) {
            p = LoadCData(p, end, options);
            if (!p)
                break;
            if (stopAfter) {
                stop = true;
                return p;
            }
        }
        if (p == before)
            break;
    }
    return p;
}

const char16_t* XmlNode::LoadProcessingInstruction(const char16_t* p, const char16_t* end,
                                                   XmlParseOptions& options) {
    const char16_t* body = p + 2;
    const char16_t* close = XmlFindText(body, end, u"?>", options.m_EscapeChar);
    const char16_t* after = XmlMatchNoCase(close, end, u"?>", options.m_EscapeChar);
    if (!after)
        return nullptr; // no "?>" before the end of the text
    if (m_pDocument) {
        XmlNode* document = m_pDocument;
        XmlNode* pi = document->NewChildRecord();
        pi->m_Type = XML_NODE_PI;
        pi->m_pDocument = m_pDocument;
        const char16_t* nameEnd = XmlFindAny(body, close, u" ?>");
        if (!nameEnd)
            nameEnd = close;
        StoreRun(body, nameEnd, pi->m_Name, false);
        document->m_Children.Push(pi, document->Home()); // before its attributes: it is kept
        pi->LoadPIAttributes(nameEnd, close, options);   // an error is recorded, the parse goes on
    }
    return after;
}

const char16_t* XmlNode::LoadComment(const char16_t* p, const char16_t* end,
                                     XmlParseOptions& options) {
    return LoadSpecial(p, end, options, true);
}

const char16_t* XmlNode::LoadCData(const char16_t* p, const char16_t* end,
                                   XmlParseOptions& options) {
    return LoadSpecial(p, end, options, false);
}

const char16_t* XmlNode::LoadSpecial(const char16_t* p, const char16_t* end,
                                     XmlParseOptions& options, bool comment) {
    const std::u16string_view open = comment ? u"<!--" : u"<![CDATA[";
    const std::u16string_view close = comment ? u"-->" : u"]]>";
    const char16_t* body = p + open.size();
    const char16_t* bodyEnd = XmlFindText(body, end, close, options.m_EscapeChar);
    const char16_t* after = XmlMatchNoCase(bodyEnd, end, close, options.m_EscapeChar);
    if (!after)
        return nullptr; // no closing marker before the end of the text
    XmlNode* receiver = m_pParent ? m_pParent : m_pDocument;
    if (receiver) {
        XmlNode* node = receiver->NewChildRecord();
        node->m_Name.AssignShared(comment ? u"#COMMENT" : u"#CDATA");
        node->m_Type = comment ? XML_NODE_COMMENT : XML_NODE_CDATA;
        node->m_pDocument = m_pDocument;
        StoreRun(body, bodyEnd, node->m_Value, false);
        receiver->m_Children.Push(node, receiver->Home(), kFirstCapacity);
    }
    return after;
}

const char16_t* XmlNode::LoadAttributes(const char16_t* p, const char16_t* end,
                                        XmlParseOptions& options) {
    return LoadAttributeList<false>(p, end, options, Home(), MakeTreeArena());
}

const char16_t* XmlNode::LoadPIAttributes(const char16_t* start, const char16_t* end,
                                          XmlParseOptions& options) {
    return LoadAttributeList<true>(start, end, options, Home(), MakeTreeArena());
}

template <bool kInstruction>
const char16_t* XmlNode::LoadAttributeList(const char16_t* p, const char16_t* end,
                                           XmlParseOptions& options, XmlArena* home,
                                           XmlArena* tree) {
    // The settings are read once: the texts the loop writes could otherwise alias them.
    const char16_t escape = options.m_EscapeChar;
    const bool trim = options.m_TrimValue;
    const bool otherEscape = escape != kBackslash; // a backslash in a value is then plain
    for (;;) {
        if (!p)
            return nullptr;
        if (p >= end)
            return kInstruction ? p : nullptr;
        // Mostly one blank parts two attributes.
        if (*p == u' ' && end - p > 1 && p[1] > u' ')
            ++p;
        else
            p = SkipBlanks(p, end);
        if (p >= end)
            return kInstruction ? p : nullptr; // the text ends between attributes
        if (!kInstruction && (*p == u'>' || *p == u'/'))
            return p;

        const char16_t* name = p;
        const char16_t* nameEnd = FindAttrNameEnd(p, end);
        if (!nameEnd) {
            options.RecordError(XML_ERROR_ATTRIBUTE, p,
                                Message(u"<", m_Name, u"> attribute has error "));
            return nullptr;
        }
        p = nameEnd; // at " " or "="
        if (*p != u'=') {
            p = SkipBlanks(p, end);
            if (p >= end || *p != u'=') {
                XmlAttribute* a = tree->Make<XmlAttribute>(this);
                StoreRun(name, nameEnd, a->m_Name, true, tree);
                m_Attributes.Push(a, home, kFirstCapacity);
                continue;
            }
        }
        p = SkipBlanks(p + 1, end);
        if (p < end && (*p == u'"' || *p == u'\'')) {
            // One pass finds the closing quote (a backslash protects the character after it)
            // and whether the value may need escape removal or decoding.
            const char16_t quote = *p++;
            bool special = otherEscape;
            const char16_t* valueEnd = p;
            for (;;) {
                valueEnd = quote == u'"'
                               ? FindFirstOf<u'"', u'<', u'&', kBackslash>(valueEnd, end)
                               : FindFirstOf<u'\'', u'<', u'&', kBackslash>(valueEnd, end);
                if (valueEnd == end || *valueEnd == quote)
                    break;
                special = true;
                if (*valueEnd == kBackslash) {
                    if (end - valueEnd < 2) {
                        valueEnd = end;
                        break;
                    }
                    ++valueEnd;
                }
                ++valueEnd;
            }
            if (!special && !trim && valueEnd > p && nameEnd > name && tree->Viewable(name)) {
                // The usual attribute: name and value both stay where they stand in the source
                // (the value begins past the name's end), and the record is made whole.
                const char16_t* nameView = tree->View(name, nameEnd);
                const char16_t* valueView = tree->View(p, valueEnd);
                m_Attributes.Push(
                    tree->Make<XmlAttribute>(this, nameView, static_cast<uint32_t>(nameEnd - name),
                                             valueView, static_cast<uint32_t>(valueEnd - p)),
                    home, kFirstCapacity);
                p = valueEnd < end ? valueEnd + 1 : end;
                continue;
            }
            XmlAttribute* a = tree->Make<XmlAttribute>(this);
            StoreRun(name, nameEnd, a->m_Name, true, tree);
            m_Attributes.Push(a, home, kFirstCapacity);
            if (!special) {
                if (trim)
                    StoreRange(p, valueEnd, a->m_Value, true, 0);
                else if (valueEnd > p) // the new attribute's value is empty until then
                    StoreRun(p, valueEnd, a->m_Value, false, tree);
                p = valueEnd < end ? valueEnd + 1 : end;
                continue;
            }
            StoreRange(p, valueEnd, a->m_Value, trim, escape);
            p = valueEnd < end ? valueEnd + 1 : end; // a missing quote takes the rest of the text
            DecodeValue(a->m_Value, options);
        } else {
            XmlAttribute* a = tree->Make<XmlAttribute>(this);
            StoreRun(name, nameEnd, a->m_Name, true, tree);
            m_Attributes.Push(a, home, kFirstCapacity);
            const char16_t* valueEnd = XmlFindAnyEscaped(p, end, u" >", kBackslash);
            StoreRange(p, valueEnd, a->m_Value, trim, escape);
            p = valueEnd;
            DecodeValue(a->m_Value, options);
        }
    }
}

const char16_t* XmlNode::LoadDocument(const char16_t* text, XmlParseOptions* options) {
    if (!text)
        return nullptr;
    return LoadDocument(text, std::char_traits<char16_t>::length(text), options);
}

const char16_t* XmlNode::LoadDocument(const char16_t* text, size_t length,
                                      XmlParseOptions* options) {
    auto* document = m_IsDocument ? static_cast<XmlDocument*>(this) : nullptr;
    if (!document || !text)
        return nullptr;
    XmlParseOptions& opts = options ? *options : document->m_ParseOptions;

    const bool hadError = opts.m_ErrorOccurred;
    const char16_t* copy = nullptr;
    size_t n = 0;
    const char16_t* result = nullptr;
    try {
        XmlArena* arena = MakeTreeArena();
        copy = CopyText(*arena, text, length);
        n = arena->SourceLength();
        SourceParse parse(arena);
        result = LoadDocumentSource(document, copy, copy + n, opts);
    } catch (const std::bad_alloc&) {
        result = nullptr;
    }
    if (copy && !hadError && opts.m_ErrorOccurred)
        opts.m_pErrorPos = InText(opts.m_pErrorPos, copy, n, text);
    return copy ? InText(result, copy, n, text) : nullptr;
}

const char16_t* XmlNode::LoadDocumentSource(XmlDocument* document, const char16_t* text,
                                            const char16_t* end, XmlParseOptions& options) {
    XmlNode* root = NewChildRecord();
    root->m_Type = XML_NODE_ELEMENT;
    root->m_pDocument = document;
    const char16_t* p = root->LoadElement(text, end, options);
    if (!p)
        return nullptr; // the record goes with the document's arena
    m_Children.Push(root, Home());
    bool stop = false;
    return root->LoadOtherNodes(p, end, options, stop);
}
