#include "element/ElementRun.h"

#include "element/CRedElement.h"

#include <new>

namespace {

// bytes rounded up to where the next element may start.
constexpr size_t ElementAligned(size_t bytes) {
    return (bytes + alignof(CRedElement) - 1) / alignof(CRedElement) * alignof(CRedElement);
}
constexpr size_t kSlotSize = ElementAligned(sizeof(CRedElement));
// The slots start at the first offset past the header that suits an element.
constexpr size_t kFirstSlot = ElementAligned(sizeof(ElementRun));
static_assert(alignof(CRedElement) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

} // namespace

ElementRun::Held ElementRun::Make(uint32_t slots) {
    if (slots == 0 || slots > kMostSlots)
        return nullptr;
    void* bytes = ::operator new(kFirstSlot + kSlotSize * slots, std::nothrow);
    if (bytes == nullptr)
        return nullptr;
    return Held(new (bytes) ElementRun(slots));
}

unsigned char* ElementRun::SlotAt(uint32_t index) {
    return reinterpret_cast<unsigned char*>(this) + kFirstSlot + kSlotSize * index;
}

void* ElementRun::NextSlot() {
    if (m_Used == m_Slots)
        return nullptr;
    return SlotAt(m_Used++);
}

void ElementRun::Release() {
    if (--m_Holds != 0)
        return;
    this->~ElementRun();
    ::operator delete(static_cast<void*>(this));
}
