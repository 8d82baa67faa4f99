// The process-wide table behind every drawing handle. A handle value is a slot index and the
// slot's generation packed into 31 bits, so it survives a trip through a host's 32-bit integer;
// a value whose slot is free, reused or of another kind finds nothing and is never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/gdi/GdiObject.h"

class GdiHandleTable {
public:
    static GdiHandleTable& Get();

    // Takes the object over and gives its handle value; 0 when the table is full.
    uint32_t Add(std::unique_ptr<GdiObject> object);
    GdiObject* Find(uint32_t value) const;
    template <class T> T* FindAs(uint32_t value) const {
        GdiObject* object = Find(value);
        return object != nullptr && object->Kind() == T::kKind ? static_cast<T*>(object) : nullptr;
    }
    // Frees the object; false for a value that names nothing.
    bool Remove(uint32_t value);
    size_t LiveCount() const { return m_Live; }

private:
    struct Slot {
        std::unique_ptr<GdiObject> object;
        uint32_t generation = 0;
    };
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = 0x7FF; // 11 bits above the index; bit 31 stays 0

    std::vector<Slot> m_Slots;
    std::deque<uint32_t> m_Free; // oldest first, so a freed slot is reused as late as possible
    size_t m_Live = 0;
};

// Handle values to and from the typed handles of the interface.
inline uint32_t GdiValue(const void* handle) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}
template <class H> inline H GdiHandle(uint32_t value) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}
