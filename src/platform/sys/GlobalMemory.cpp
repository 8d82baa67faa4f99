#include "platform/sys/GlobalMemory.h"

#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/sys/LastError.h"

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158
#endif

namespace {

// Slots with generations, as the drawing handles have: a value is index and generation.
class GlobalTable {
public:
    static GlobalTable& Get() {
        static GlobalTable table;
        return table;
    }

    uint32_t Add(std::unique_ptr<uint8_t[]> bytes, size_t size) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        uint32_t index = 0;
        if (!m_Free.empty()) {
            index = m_Free.front();
            m_Free.pop_front();
        } else {
            if (m_Slots.empty()) {
                m_Slots.emplace_back(); // index 0 is never used
            }
            if (m_Slots.size() > kIndexMask) {
                return 0;
            }
            index = static_cast<uint32_t>(m_Slots.size());
            m_Slots.emplace_back();
        }
        Slot& slot = m_Slots[index];
        slot.generation = (slot.generation % kGenerationMask) + 1;
        slot.bytes = std::move(bytes);
        slot.size = size;
        slot.locks = 0;
        return (slot.generation << kIndexBits) | index;
    }

    template <class F> auto With(HGLOBAL handle, F f) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return f(Find(handle));
    }

    bool Remove(HGLOBAL handle) {
        std::unique_ptr<uint8_t[]> gone;
        std::lock_guard<std::mutex> lock(m_Mutex);
        Slot* slot = Find(handle);
        if (slot == nullptr) {
            return false;
        }
        gone = std::move(slot->bytes);
        slot->size = 0;
        m_Free.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)) & kIndexMask);
        return true;
    }

    struct Slot {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        uint32_t generation = 0;
        uint32_t locks = 0;
    };

private:
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = 0x7FF;

    Slot* Find(HGLOBAL handle) {
        const uintptr_t v = reinterpret_cast<uintptr_t>(handle);
        if (v == 0 || v > 0xFFFFFFFFu) {
            return nullptr;
        }
        const uint32_t index = static_cast<uint32_t>(v) & kIndexMask;
        const uint32_t generation = static_cast<uint32_t>(v) >> kIndexBits;
        if (index == 0 || index >= m_Slots.size()) {
            return nullptr;
        }
        Slot& slot = m_Slots[index];
        return slot.bytes && slot.generation == generation ? &slot : nullptr;
    }

    std::mutex m_Mutex;
    std::vector<Slot> m_Slots;
    std::deque<uint32_t> m_Free;
};

using Slot = GlobalTable::Slot;

} // namespace

HGLOBAL GlobalAlloc(UINT /*uFlags*/, SIZE_T dwBytes) {
    constexpr SIZE_T kMaxBlock = SIZE_T{1} << 31;
    if (dwBytes == 0 || dwBytes > kMaxBlock) {
        SetLastError(dwBytes == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[dwBytes]());
    if (!bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const uint32_t value = GlobalTable::Get().Add(std::move(bytes), dwBytes);
    return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(value));
}

LPVOID GlobalLock(HGLOBAL hMem) {
    return GlobalTable::Get().With(hMem, [](Slot* slot) -> LPVOID {
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        ++slot->locks;
        return slot->bytes.get();
    });
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    return GlobalTable::Get().With(hMem, [](Slot* slot) -> BOOL {
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (slot->locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        --slot->locks;
        if (slot->locks == 0) {
            SetLastError(0);
            return FALSE;
        }
        return TRUE;
    });
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    return GlobalTable::Get().With(hMem,
                                   [](Slot* slot) -> SIZE_T { return slot ? slot->size : 0; });
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (hMem == nullptr) {
        return nullptr;
    }
    if (!GlobalTable::Get().Remove(hMem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}
