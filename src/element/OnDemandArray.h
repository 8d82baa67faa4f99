// A fixed-size array of plain values that takes its memory only when first written: work points
// that few elements ever use cost one null pointer in all the others. It reads as a pointer to
// its first entry, as the array it stands for did; read before any write, every entry is zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

template <class T, size_t N> class OnDemandArray {
public:
    OnDemandArray() = default;
    OnDemandArray(const OnDemandArray& other) { *this = other; }
    OnDemandArray& operator=(const OnDemandArray& other) {
        if (this == &other)
            return *this;
        if (!other.m_Items)
            m_Items.reset();
        else
            std::copy(other.m_Items.get(), other.m_Items.get() + N, Items());
        return *this;
    }

    static constexpr size_t size() { return N; }
    // Writing access makes the entries (all zero) on first use.
    operator T*() { return Items(); }
    operator const T*() const { return m_Items ? m_Items.get() : Zeros(); }

private:
    T* Items() {
        if (!m_Items)
            m_Items.reset(new T[N]());
        return m_Items.get();
    }
    static const T* Zeros() {
        static const T zeros[N] = {};
        return zeros;
    }

    std::unique_ptr<T[]> m_Items;
};
