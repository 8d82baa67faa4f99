// Storage of one parsed XML tree: its nodes, attributes, names, values and lists are carved in
// allocation order from a few large blocks and released all at once when the last holder lets
// go, without a destructor run per record. One thread uses an arena at a time, so its count of
// holders needs no atomics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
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

    template <class T> T* Make() { return new (Allocate(sizeof(T))) T(this); }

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
    void* AllocateSlow(size_t size);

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
    Shared* m_Shared = nullptr; // kSharedSlots texts by hash, made with the first short text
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
