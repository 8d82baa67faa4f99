// A fixed-capacity point list. The element drawer and its outline builders fill the engine's
// scratch arrays from element data of any size; writes past the capacity are refused here so that
// no outline can run over the array, whatever its builder does.
#pragma once

#include <array>
#include <cstddef>

template <class T, size_t N> class BoundedPoints {
public:
    BoundedPoints() = default;

    static constexpr size_t capacity() { return N; }
    // Number of entries written since the last Clear: one past the highest index set.
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    void Clear() { m_Size = 0; }

    // Appends; false (nothing written) when the list is full.
    bool TryPush(const T& value) {
        if (m_Size >= N)
            return false;
        m_Items[m_Size++] = value;
        return true;
    }

    // Writes entry i; false (nothing written) when i lies past the capacity.
    bool Set(size_t i, const T& value) {
        if (i >= N)
            return false;
        m_Items[i] = value;
        if (i >= m_Size)
            m_Size = i + 1;
        return true;
    }

    // Declares the first count entries as the list; false when count exceeds the capacity.
    bool Resize(size_t count) {
        if (count > N)
            return false;
        m_Size = count;
        return true;
    }

    // Reads entry i of the storage; an index past the capacity reads a value-initialised T.
    const T& operator[](size_t i) const {
        static const T kNone{};
        return i < N ? m_Items[i] : kNone;
    }

    // For the platform calls that take a pointer and a count (size() entries are valid).
    const T* data() const { return m_Items.data(); }

private:
    std::array<T, N> m_Items{};
    size_t m_Size = 0;
};
