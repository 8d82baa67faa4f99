// Room for elements made one after another, as the records of a file are: one allocation holds
// the slots of many elements, so that a large page costs one allocation per run instead of one per
// element, and its elements lie next to each other. A run is freed when the last element made in
// it is gone and its maker has let it go. Slots are never used twice: an element removed early
// leaves its slot empty until the whole run goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ElementRun {
public:
    static constexpr uint32_t kMostSlots = 128;

    // Gives back the maker's hold.
    struct LetGo {
        void operator()(ElementRun* run) const { run->Release(); }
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

    ElementRun(const ElementRun&) = delete;
    ElementRun& operator=(const ElementRun&) = delete;

private:
    explicit ElementRun(uint32_t slots) : m_Slots(slots) {}
    ~ElementRun() = default;
    unsigned char* SlotAt(uint32_t index);

    uint32_t m_Holds = 1;
    uint32_t m_Used = 0;
    uint32_t m_Slots;
};
