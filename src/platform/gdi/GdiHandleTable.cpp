#include "platform/gdi/GdiHandleTable.h"

#include <new>

GdiHandleTable& GdiHandleTable::Get() {
    static GdiHandleTable table;
    return table;
}

uint32_t GdiHandleTable::Add(std::unique_ptr<GdiObject> object) {
    if (!object) {
        return 0;
    }
    uint32_t index = 0;
    if (!m_Free.empty()) {
        index = m_Free.front();
        m_Free.pop_front();
    } else {
        if (m_Slots.size() > kIndexMask) {
            return 0;
        }
        // As in GDI, a table that cannot grow fails the call that makes the object.
        try {
            // Index 0 is never used, so that no handle value is a small number.
            if (m_Slots.empty()) {
                m_Slots.emplace_back();
            }
            index = static_cast<uint32_t>(m_Slots.size());
            m_Slots.emplace_back();
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    Slot& slot = m_Slots[index];
    slot.generation = (slot.generation % kGenerationMask) + 1; // 1 to 2047, never 0
    slot.object = std::move(object);
    ++m_Live;
    return (slot.generation << kIndexBits) | index;
}

GdiObject* GdiHandleTable::Find(uint32_t value) const {
    const uint32_t index = value & kIndexMask;
    const uint32_t generation = value >> kIndexBits;
    if (index == 0 || index >= m_Slots.size()) {
        return nullptr;
    }
    const Slot& slot = m_Slots[index];
    return slot.generation == generation ? slot.object.get() : nullptr;
}

bool GdiHandleTable::Remove(uint32_t value) {
    if (Find(value) == nullptr) {
        return false;
    }
    const uint32_t index = value & kIndexMask;
    // Move out first: an object's destructor may look the table up.
    std::unique_ptr<GdiObject> gone = std::move(m_Slots[index].object);
    try {
        m_Free.push_back(index);
    } catch (const std::bad_alloc&) {
        // The slot is not used again; its handle value stays stale.
    }
    --m_Live;
    gone.reset();
    return true;
}
