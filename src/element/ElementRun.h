// Room for elements made one after another, as the records of a file are: one allocation holds
// the slots of many elements, so that a large page costs one allocation per run instead of one per
// element, and its elements lie next to each other. The points and texts of those elements are
// carved from chunks the run keeps, for as long as its maker holds it. A run is freed, with its
// chunks, when the last element made in it is gone and its maker has let it go. Slots and buffer
// bytes are never used twice: an element removed early, or a buffer given back, leaves its room
// empty until the whole run goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ElementRun {
public:
    static constexpr uint32_t kMostSlots = 128;
    // Larger buffers, and any made after the maker let go, come from the heap: a large buffer
    // costs the heap little for its size, and would leave much of a chunk unused.
    static constexpr size_t kLargestBuffer = 2048;

    // Gives back the maker's hold: no buffer is carved from the run after that.
    struct LetGo {
        void operator()(ElementRun* run) const {
            run->m_Open = false;
            run->Release();
        }
    };
    using Held = std::unique_ptr<ElementRun, LetGo>;

    // A run with room for slots elements (1 to kMostSlots), held by the caller; empty when the
    // memory cannot be had.
    static Held Make(uint32_t slots);

    // Room for one element, or null when every slot is taken. The element made there holds the
    // run from then on (Hold), and gives it back as it goes (Release).
    void* NextSlot();
    bool Full() const { return m_Used == m_Slots; }
    void Hold() { ++m_Holds; }
    void Release();

    // Room of bytes (aligned for any scalar) for a buffer of an element of the run, or null when
    // the maker has let go, the buffer is large or no chunk could be had.
    void* TakeBuffer(size_t bytes);
    bool HoldsBuffer(const void* p) const {
        for (const Chunk* c = m_pChunks; c != nullptr; c = c->next)
            if (p >= c->Bytes() && p < c->end)
                return true;
        return false;
    }

    ElementRun(const ElementRun&) = delete;
    ElementRun& operator=(const ElementRun&) = delete;

private:
    struct Chunk {
        Chunk* next;
        const unsigned char* end;
        unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
        const unsigned char* Bytes() const {
            return reinterpret_cast<const unsigned char*>(this + 1);
        }
    };
    static_assert(sizeof(Chunk) % alignof(std::max_align_t) == 0);

    explicit ElementRun(uint32_t slots) : m_Slots(slots) {}
    ~ElementRun();
    unsigned char* SlotAt(uint32_t index);
    bool AddChunk(size_t bytes);

    Chunk* m_pChunks = nullptr; // the newest first; buffers are carved from it
    unsigned char* m_pFree = nullptr;
    size_t m_FreeBytes = 0;
    size_t m_BufferBytes = 0; // taken so far, to size the next chunk by
    uint32_t m_Holds = 1;
    uint32_t m_Used = 0;
    uint32_t m_Slots;
    bool m_Open = true;
};
