#include "xml/XmlString.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "xml/XmlArena.h"

void XmlString::Store(std::u16string_view text, bool shared) {
    // The new text is copied before the old is let go: it may be part of it.
    if (text.empty()) {
        FreeOwned();
        return;
    }
    if (text.size() > UINT32_MAX)
        throw std::bad_alloc();
    const char16_t* copy;
    if (XmlArena* home = Home()) {
        copy = shared ? home->Text(text.data(), text.size())
                      : home->CopyText(text.data(), text.size());
    } else {
        auto* heap = new char16_t[text.size() + 1];
        std::memcpy(heap, text.data(), text.size() * sizeof(char16_t));
        heap[text.size()] = 0;
        copy = heap;
    }
    FreeOwned();
    m_Data = copy;
    m_Size = static_cast<uint32_t>(text.size());
}
