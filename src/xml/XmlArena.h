// Storage of one parsed XML tree: its nodes, attributes, names, values and lists are carved in
// allocation order from a few large blocks and released all at once when the last holder lets
// go, without a destructor run per record. One thread uses an arena at a time, so its count of
// holders needs no atomics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

class XmlNode;
class XmlAttribute;

class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;

    // Alignment of every piece handed out.
    static constexpr size_t kAlign = alignof(void*);
    // Longest text that Text shares.
    static constexpr size_t kLongestShared = 16;
    // How far ahead of the next piece Make fetches memory for writing.
    static constexpr size_t kPrefetchAhead = 2048;

    void* Allocate(size_t size);
    char16_t* CopyText(const char16_t* text, size_t length) { // with a closing NUL
        if (length >= SIZE_MAX / sizeof(char16_t) - 1)
            throw std::bad_alloc();
        auto* p = static_cast<char16_t*>(Allocate((length + 1) * sizeof(char16_t)));
        for (size_t i = 0; i < length; ++i) // texts are short: a call to memcpy costs more
            p[i] = text[i];
        p[length] = 0;
        return p;
    }
    // A NUL-terminated copy of the text, shared with an earlier equal one where a short text
    // repeats (names, numbers): the texts of a tree are never written after they are stored.
    const char16_t* Text(const char16_t* text, size_t length);

    // A record of this arena: T's constructor takes the arena first, then args.
    template <class T, class... Args> T* Make(Args... args) {
        void* p = Allocate(sizeof(T));
        // Records follow one another: the lines of those to come are fetched ahead of the writes.
        // (An address, not a pointer into the block: it may lie past the block's end.)
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(m_Next) + kPrefetchAhead), 1);
        return ::new (p) T(this, args...);
    }

    // The text of a parse, held by the arena so that the names and values of the tree can stay
    // in it. A copy of [text, text + length), or the adopted string itself, followed by a NUL.
    // A parse reads the source forwards; the unit just past a view of it becomes NUL when the
    // parse stores the next view or ends, so it is never read after it is written.
    const char16_t* CopySource(const char16_t* text, size_t length);
    const char16_t* AdoptSource(std::u16string&& text);
    // As CopySource, the text ending at its first NUL or after length units, whichever comes
    // first (SourceLength tells which).
    const char16_t* CopySourceUpToNul(const char16_t* text, size_t length);
    size_t SourceLength() const { return static_cast<size_t>(m_SourceEnd - m_Source); }
    // Whether p lies in the source of the parse in progress (its closing NUL included).
    bool InSource(const char16_t* p) const {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(m_Source) &&
               at <= reinterpret_cast<uintptr_t>(m_SourceEnd);
    }
    // Whether a text from start on may become a text of the tree where it stands: it lies in
    // the source after the unit the last view still waits to have written NUL (a text that
    // follows another without a unit between them is copied instead). A view of the source is
    // never longer than UINT32_MAX units.
    bool Viewable(const char16_t* start) const {
        const auto at = reinterpret_cast<uintptr_t>(start);
        return at >= reinterpret_cast<uintptr_t>(m_ViewFrom) &&
               at <= reinterpret_cast<uintptr_t>(m_SourceEnd);
    }
    // Whether the text [start, end) of the tree may be rewritten where it stands: it lies in the
    // source and the unit still to be written NUL is not inside it.
    bool Rewritable(const char16_t* start, const char16_t* end) const {
        const auto pending = reinterpret_cast<uintptr_t>(m_Pending);
        return InSource(start) && (pending < reinterpret_cast<uintptr_t>(start) ||
                                   pending >= reinterpret_cast<uintptr_t>(end));
    }
    // A position of the source (InSource), to write a text of the tree over it.
    char16_t* Writable(const char16_t* p) { return m_Source + (p - m_Source); }
    // [start, end) of the source as a text of the tree; end becomes NUL once the parse is past it.
    const char16_t* View(const char16_t* start, const char16_t* end) {
        *m_Pending = 0; // the source's closing NUL before the first view
        m_Pending = m_Source + (end - m_Source);
        m_ViewFrom = m_Pending + 1;
        return start;
    }
    // Ends the parse: the last view is closed and the source is kept only as storage.
    void EndSource() {
        if (m_Pending)
            *m_Pending = 0;
        m_Pending = m_ViewFrom = m_Source = m_SourceEnd = nullptr;
    }

    // Holders: the node that made the arena, and every record of it taken out of its tree.
    void AddRef() { ++m_Refs; }
    static void Release(XmlArena* arena);

    // Records made elsewhere (on the heap or in another arena) that a record of this arena owns
    // through its lists; they are deleted when the arena goes, unless taken back before.
    void Adopt(XmlNode* node) { m_ForeignNodes.push_back(node); }
    void Adopt(XmlAttribute* attribute) { m_ForeignAttributes.push_back(attribute); }
    void Disown(XmlNode* node);
    void Disown(XmlAttribute* attribute);

private:
    ~XmlArena();
    // Ends the source before and gives room for a new one of length units and its NUL.
    char16_t* NewSource(size_t length);
    void BeginSource(char16_t* text, size_t length) { // text[length] is the closing NUL
        m_Source = text;
        m_SourceEnd = m_Pending = text + length;
        // A view is as long as a text of the tree can be only in a source no longer than that;
        // a longer source gives no views, and each copy of its texts checks its own length.
        m_ViewFrom = length <= UINT32_MAX ? text : m_SourceEnd + 1;
    }
    void* AllocateSlow(size_t size);
    const char16_t* TextSlow(const char16_t* text, size_t length);
    static size_t Slot(const char16_t* text, size_t length); // of a short text in the table
    static bool SameUnits(const char16_t* a, const char16_t* b, size_t n);
    static constexpr size_t kSharedSlots = 1024;

    struct Block {
        Block* next;
        size_t bytes;
    };
    char* m_Next = nullptr;
    char* m_End = nullptr;
    Block* m_Blocks = nullptr;
    size_t m_BlockSize = 0;
    size_t m_Refs = 1;
    struct Shared {
        const char16_t* text;
        uint32_t length;
        char16_t chars[kLongestShared];
    };
    Shared* m_Shared = nullptr;   // kSharedSlots texts by hash, made with the first short text
    char16_t* m_Source = nullptr; // the source of the parse in progress, null between parses
    char16_t* m_SourceEnd = nullptr;
    char16_t* m_Pending = nullptr;  // the end of the last view, still to be written NUL
    char16_t* m_ViewFrom = nullptr; // where the next view may begin
    std::vector<std::unique_ptr<std::u16string>> m_Adopted;
    std::vector<XmlNode*> m_ForeignNodes;
    std::vector<XmlAttribute*> m_ForeignAttributes;
};

#if defined(__SANITIZE_ADDRESS__)
#define VELLMARK_XML_ARENA_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLMARK_XML_ARENA_BLOCKS 0
#endif
#endif
#ifndef VELLMARK_XML_ARENA_BLOCKS
#define VELLMARK_XML_ARENA_BLOCKS 1
#endif

inline void* XmlArena::Allocate(size_t size) {
    size = (size + kAlign - 1) & ~(kAlign - 1);
#if VELLMARK_XML_ARENA_BLOCKS
    if (static_cast<size_t>(m_End - m_Next) >= size) {
        void* p = m_Next;
        m_Next += size;
        return p;
    }
#endif
    return AllocateSlow(size);
}

inline bool XmlArena::SameUnits(const char16_t* a, const char16_t* b, size_t n) {
    // Word by word: a call to memcmp costs more than the comparison of a short text.
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline size_t XmlArena::Slot(const char16_t* text, size_t length) {
    // Reads the first and the last four units at most, in two words.
    uint64_t first = 0;
    uint64_t last = 0;
    if (length >= 4) {
        std::memcpy(&first, text, sizeof first);
        std::memcpy(&last, text + length - 4, sizeof last);
    } else {
        for (size_t i = 0; i < length; ++i)
            first = (first << 16) | text[i];
    }
    const uint64_t h = (first * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ length;
    return (h >> 40) & (kSharedSlots - 1);
}

inline const char16_t* XmlArena::Text(const char16_t* text, size_t length) {
    // The look-up of a text met before stays inline; copies and first texts go out of line.
    if (length > kLongestShared || length == 0 || !m_Shared)
        return TextSlow(text, length);
    // The slot holds its own copy of the text, so a look-up reads only the table.
    const Shared& slot = m_Shared[Slot(text, length)];
    if (slot.length == length && SameUnits(slot.chars, text, length))
        return slot.text;
    return TextSlow(text, length);
}
