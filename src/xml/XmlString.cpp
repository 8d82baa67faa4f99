#include "xml/XmlString.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "xml/XmlArena.h"

void XmlString::StoreOwned(std::u16string_view text) {
    // The new text is copied before the old is let go: it may be part of it.
    if (text.empty()) {
        FreeOwned();
        return;
    }
    if (text.size() > UINT32_MAX)
        throw std::bad_alloc();
    auto* heap = new char16_t[text.size() + 1];
    std::memcpy(heap, text.data(), text.size() * sizeof(char16_t));
    heap[text.size()] = 0;
    FreeOwned();
    m_Data = heap;
    m_Size = static_cast<uint32_t>(text.size());
}
