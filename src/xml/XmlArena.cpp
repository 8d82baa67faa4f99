#include "xml/XmlArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "xml/XmlAttribute.h"
#include "xml/XmlNode.h"

namespace {

constexpr size_t kFirstBlock = 16 * 1024;
constexpr size_t kLargestBlock = 1024 * 1024;
constexpr size_t kHeader = (sizeof(void*) + XmlArena::kAlign - 1) & ~(XmlArena::kAlign - 1);

constexpr size_t kSharedSlots = 1024;
constexpr size_t kLongestShared = 16;

template <class T> void Remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend())
        list.erase(std::next(it).base());
}

} // namespace

void* XmlArena::AllocateSlow(size_t size) {
#if VELLMARK_XML_ARENA_BLOCKS
    // Blocks grow with the tree, so a small fragment costs little and a large document few
    // blocks; a piece larger than a block gets a block of its own.
    const size_t next = m_BlockSize == 0 ? kFirstBlock : std::min(m_BlockSize * 2, kLargestBlock);
    const bool own = size > next / 4;
    if (!own)
        m_BlockSize = next;
    const size_t bytes = kHeader + (own ? size : next);
#else
    // Sanitised builds give every piece a heap block of its own, so misuse is reported.
    const bool own = true;
    const size_t bytes = kHeader + size;
#endif
    auto* raw = static_cast<char*>(std::malloc(bytes));
    if (!raw)
        throw std::bad_alloc();
    auto* block = reinterpret_cast<Block*>(raw);
    block->next = m_Blocks;
    m_Blocks = block;
    char* p = raw + kHeader;
    if (!own) {
        m_Next = p + size;
        m_End = raw + bytes;
    }
    return p;
}

char16_t* XmlArena::CopyText(const char16_t* text, size_t length) {
    if (length >= (SIZE_MAX / sizeof(char16_t)) - 1)
        throw std::bad_alloc();
    auto* p = static_cast<char16_t*>(Allocate((length + 1) * sizeof(char16_t)));
    if (length > 0)
        std::memcpy(p, text, length * sizeof(char16_t));
    p[length] = 0;
    return p;
}

const char16_t* XmlArena::Text(const char16_t* text, size_t length) {
    if (length > kLongestShared)
        return CopyText(text, length);
    if (!m_Shared) {
        m_Shared = static_cast<Shared*>(Allocate(kSharedSlots * sizeof(Shared)));
        std::fill(m_Shared, m_Shared + kSharedSlots, Shared{nullptr, 0});
    }
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(length);
    for (size_t i = 0; i < length; ++i)
        h = (h ^ text[i]) * 16777619u;
    Shared& slot = m_Shared[(h ^ (h >> 15)) & (kSharedSlots - 1)];
    if (slot.text && slot.length == length &&
        std::memcmp(slot.text, text, length * sizeof(char16_t)) == 0)
        return slot.text;
    char16_t* copy = CopyText(text, length);
    slot = {copy, length};
    return copy;
}

void XmlArena::Release(XmlArena* arena) {
    if (arena && --arena->m_Refs == 0)
        delete arena;
}

void XmlArena::Disown(XmlNode* node) {
    Remove(m_ForeignNodes, node);
}

void XmlArena::Disown(XmlAttribute* attribute) {
    Remove(m_ForeignAttributes, attribute);
}

XmlArena::~XmlArena() {
    // Deleting a foreign record never reaches back here: this arena has no holder left.
    for (XmlAttribute* attribute : m_ForeignAttributes)
        delete attribute;
    for (XmlNode* node : m_ForeignNodes)
        delete node;
    while (m_Blocks) {
        Block* next = m_Blocks->next;
        std::free(m_Blocks);
        m_Blocks = next;
    }
}
