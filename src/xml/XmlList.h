// The ordered child or attribute list of an XML node: an array of record pointers kept in the
// node's arena, or on the heap for a node of its own. Reads like a constant std::vector of
// pointers; the node changes it. The node holds one pointer: the count and the room of the list
// lie in a header before its items, and an empty list has no block at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "xml/XmlArena.h"

template <class T> class XmlList {
public:
    XmlList() = default;
    XmlList(const XmlList&) = delete;
    XmlList& operator=(const XmlList&) = delete;

    size_t size() const { return m_Block ? m_Block->size : 0; }
    bool empty() const { return !m_Block || m_Block->size == 0; }
    T* operator[](size_t i) const { return Items()[i]; }
    T* front() const { return Items()[0]; }
    T* back() const { return Items()[m_Block->size - 1]; }
    T* const* begin() const { return m_Block ? Items() : nullptr; }
    T* const* end() const { return m_Block ? Items() + m_Block->size : nullptr; }

    // home is the arena of the node that holds the list, null for a heap node; first is the
    // capacity the list takes when it has none.
    void Push(T* item, XmlArena* home, size_t first = 4) {
        if (!m_Block || m_Block->size == m_Block->capacity)
            Grow(home, m_Block ? size_t{m_Block->capacity} * 2 : first);
        Items()[m_Block->size++] = item;
    }
    void Erase(size_t pos) {
        T** items = Items();
        std::memmove(items + pos, items + pos + 1, (m_Block->size - pos - 1) * sizeof(T*));
        --m_Block->size;
    }
    void Truncate() {
        if (m_Block)
            m_Block->size = 0;
    }
    // Gives back the heap block of a heap node's list.
    void Free(XmlArena* home) {
        if (!home)
            std::free(m_Block);
        m_Block = nullptr;
    }

private:
    struct Header {
        uint32_t size;
        uint32_t capacity;
    };
    static_assert(sizeof(Header) % alignof(T*) == 0);

    T** Items() const { return reinterpret_cast<T**>(m_Block + 1); }

    void Grow(XmlArena* home, size_t capacity) {
        if (capacity > (SIZE_MAX - sizeof(Header)) / sizeof(T*) || capacity > UINT32_MAX)
            throw std::bad_alloc();
        const size_t bytes = sizeof(Header) + capacity * sizeof(T*);
        Header* block;
        if (home) {
            block = static_cast<Header*>(home->Allocate(bytes));
            block->size = 0;
            if (m_Block) {
                block->size = m_Block->size;
                std::memcpy(block + 1, m_Block + 1, m_Block->size * sizeof(T*));
            }
        } else {
            block = static_cast<Header*>(std::realloc(m_Block, bytes));
            if (!block)
                throw std::bad_alloc();
            if (!m_Block)
                block->size = 0;
        }
        block->capacity = static_cast<uint32_t>(capacity);
        m_Block = block;
    }

    Header* m_Block = nullptr;
};
