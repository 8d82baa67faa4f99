// An optional value kept on the heap: absent, it costs one null pointer instead of the room of
// the value (an optional string is 40 bytes in every element; few elements carry one). It reads
// as std::optional does.
#pragma once

#include <memory>
#include <utility>

template <class T> class HeapOptional {
public:
    HeapOptional() = default;
    HeapOptional(const HeapOptional& other) { *this = other; }
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other)
            m_Value = other.m_Value ? std::make_unique<T>(*other.m_Value) : nullptr;
        return *this;
    }
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(HeapOptional&&) noexcept = default;

    bool has_value() const { return m_Value != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *m_Value; }
    const T& operator*() const { return *m_Value; }
    T* operator->() { return m_Value.get(); }
    const T* operator->() const { return m_Value.get(); }
    void reset() { m_Value.reset(); }
    template <class... Args> T& emplace(Args&&... args) {
        m_Value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_Value;
    }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }

private:
    std::unique_ptr<T> m_Value;
};
