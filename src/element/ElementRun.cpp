#include "element/ElementRun.h"

#include "element/CRedElement.h"

#include <algorithm>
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

constexpr size_t kBufferAlign = alignof(std::max_align_t);
constexpr size_t BufferAligned(size_t bytes) {
    return (bytes + kBufferAlign - 1) / kBufferAlign * kBufferAlign;
}
// Chunks stay below the size the heap would map on its own. The first is small; later ones are
// sized by what the elements so far carried, once there are enough of them to go by.
constexpr size_t kFirstChunk = 4096;
constexpr size_t kLargestChunk = 64 * 1024;
constexpr uint32_t kElementsToGoBy = 16;
static_assert(ElementRun::kLargestBuffer <= kLargestChunk);

} // namespace

ElementRun::Held ElementRun::Make(uint32_t slots) {
    if (slots == 0 || slots > kMostSlots)
        return nullptr;
    void* bytes = ::operator new(kFirstSlot + kSlotSize * slots, std::nothrow);
    if (bytes == nullptr)
        return nullptr;
    return Held(new (bytes) ElementRun(slots));
}

ElementRun::~ElementRun() {
    while (m_pChunks != nullptr) {
        Chunk* next = m_pChunks->next;
        ::operator delete(static_cast<void*>(m_pChunks));
        m_pChunks = next;
    }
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

void* ElementRun::TakeBuffer(size_t bytes) {
    if (!m_Open || bytes == 0 || bytes > kLargestBuffer)
        return nullptr;
    bytes = BufferAligned(bytes);
    if (bytes > m_FreeBytes && !AddChunk(bytes))
        return nullptr;
    void* taken = m_pFree;
    m_pFree += bytes;
    m_FreeBytes -= bytes;
    m_BufferBytes += bytes;
    return taken;
}

// A chunk sized for what the elements still to come are likely to carry, going by those so far:
// the tail of the last chunk is all a run leaves unused.
bool ElementRun::AddChunk(size_t bytes) {
    size_t size = kFirstChunk;
    if (m_Used >= kElementsToGoBy) {
        const size_t left =
            size_t(m_Slots - m_Used) + 1; // this element's buffers are still to come
        size = m_BufferBytes / m_Used * left + m_BufferBytes / m_Used / 4;
    }
    size = BufferAligned(std::clamp(size, bytes, kLargestChunk));
    void* memory = ::operator new(sizeof(Chunk) + size, std::nothrow);
    if (memory == nullptr)
        return false;
    auto* chunk = new (memory) Chunk{m_pChunks, nullptr};
    chunk->end = chunk->Bytes() + size;
    m_pChunks = chunk;
    m_pFree = chunk->Bytes();
    m_FreeBytes = size;
    return true;
}
