// The ordered child or attribute list of an XML node: an array of record pointers kept in the
// node's arena, or on the heap for a node of its own. Reads like a constant std::vector of
// pointers; the node changes it.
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

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T* operator[](size_t i) const { return m_Data[i]; }
    T* front() const { return m_Data[0]; }
    T* back() const { return m_Data[m_Size - 1]; }
    T* const* begin() const { return m_Data; }
    T* const* end() const { return m_Data + m_Size; }

    // home is the arena of the node that holds the list, null for a heap node; first is the
    // capacity the list takes when it has none.
    void Push(T* item, XmlArena* home, size_t first = 4) {
        if (m_Size == m_Capacity)
            Grow(home, m_Capacity == 0 ? first : m_Capacity * 2);
        m_Data[m_Size++] = item;
    }
    void Erase(size_t pos) {
        std::memmove(m_Data + pos, m_Data + pos + 1, (m_Size - pos - 1) * sizeof(T*));
        --m_Size;
    }
    void Truncate() { m_Size = 0; }
    // Gives back the heap array of a heap node's list.
    void Free(XmlArena* home) {
        if (!home)
            std::free(m_Data);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }

private:
    void Grow(XmlArena* home, size_t capacity) {
        if (capacity > SIZE_MAX / sizeof(T*) || capacity > UINT32_MAX)
            throw std::bad_alloc();
        T** data;
        if (home) {
            data = static_cast<T**>(home->Allocate(capacity * sizeof(T*)));
            if (m_Size > 0)
                std::memcpy(data, m_Data, m_Size * sizeof(T*));
        } else {
            data = static_cast<T**>(std::realloc(m_Data, capacity * sizeof(T*)));
            if (!data)
                throw std::bad_alloc();
        }
        m_Data = data;
        m_Capacity = static_cast<uint32_t>(capacity);
    }

    T** m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};
