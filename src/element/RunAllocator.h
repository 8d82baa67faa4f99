// The allocator of the buffers of an element made in a run: while the run's maker holds it, they
// are carved from the run (no heap call to make them, none to free them); otherwise, and for an
// element of no run, they come from the heap. The run is fixed when the vector is made: assignment
// keeps each vector's own and a copy is made on the heap, so that a buffer never outlives the
// element, and so the run, it was carved for. Hence an element's buffer is never moved into a new
// vector nor swapped with another: that would carry the run along.
#pragma once

#include "element/ElementRun.h"

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

template <class T> class RunAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    RunAllocator() noexcept = default;
    explicit RunAllocator(ElementRun* run) noexcept : m_pRun(run) {}
    template <class U>
    RunAllocator(const RunAllocator<U>& other) noexcept : m_pRun(other.Run()) {} // NOLINT

    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        if (m_pRun != nullptr)
            if (void* p = m_pRun->TakeBuffer(n * sizeof(T)))
                return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept {
        if (m_pRun == nullptr || !m_pRun->HoldsBuffer(p))
            ::operator delete(p);
    }
    RunAllocator select_on_container_copy_construction() const noexcept { return {}; }

    ElementRun* Run() const noexcept { return m_pRun; }
    friend bool operator==(const RunAllocator& a, const RunAllocator& b) noexcept {
        return a.m_pRun == b.m_pRun;
    }
    friend bool operator!=(const RunAllocator& a, const RunAllocator& b) noexcept {
        return !(a == b);
    }

private:
    ElementRun* m_pRun = nullptr;
};

template <class T> using RunVector = std::vector<T, RunAllocator<T>>;
