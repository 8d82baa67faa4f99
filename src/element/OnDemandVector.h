// A vector that few elements ever fill (cut-out rings, strokes, replies): empty, it costs one null
// pointer instead of the three of a std::vector. It reads as the std::vector it stands for; the
// vector itself is made on the first change and given back when it is emptied by assignment.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T> class OnDemandVector {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = typename std::vector<T>::iterator;

    OnDemandVector() = default;
    OnDemandVector(const OnDemandVector& other) { *this = other; }
    OnDemandVector& operator=(const OnDemandVector& other) {
        if (this != &other)
            *this = other.View();
        return *this;
    }
    OnDemandVector(OnDemandVector&&) noexcept = default;
    OnDemandVector& operator=(OnDemandVector&&) noexcept = default;
    OnDemandVector& operator=(const std::vector<T>& items) {
        if (items.empty())
            m_Items.reset();
        else
            Items() = items;
        return *this;
    }
    OnDemandVector& operator=(std::vector<T>&& items) {
        if (items.empty())
            m_Items.reset();
        else
            Items() = std::move(items);
        return *this;
    }

    // Takes items without throwing: false, with nothing changed, when the vector cannot be had.
    bool TryTake(std::vector<T>&& items) noexcept {
        if (items.empty()) {
            m_Items.reset();
            return true;
        }
        if (!m_Items) {
            m_Items.reset(new (std::nothrow) std::vector<T>());
            if (!m_Items)
                return false;
        }
        *m_Items = std::move(items);
        return true;
    }

    // The vector for changes, made (empty) on first use.
    std::vector<T>& Items() {
        if (!m_Items)
            m_Items = std::make_unique<std::vector<T>>();
        return *m_Items;
    }
    const std::vector<T>& View() const { return m_Items ? *m_Items : Empty(); }
    operator const std::vector<T>&() const { return View(); }

    size_t size() const { return View().size(); }
    bool empty() const { return View().empty(); }
    const T* data() const { return View().data(); }
    const T& operator[](size_t i) const { return View()[i]; }
    T& operator[](size_t i) { return Items()[i]; }
    const T& back() const { return View().back(); }
    T& back() { return Items().back(); }
    const_iterator begin() const { return View().begin(); }
    const_iterator end() const { return View().end(); }
    iterator begin() { return Items().begin(); }
    iterator end() { return Items().end(); }
    void push_back(const T& item) { Items().push_back(item); }
    iterator erase(const_iterator at) { return Items().erase(at); }
    void clear() {
        if (m_Items)
            m_Items->clear();
    }
    void shrink_to_fit() {
        if (m_Items && m_Items->empty())
            m_Items.reset();
        else if (m_Items)
            m_Items->shrink_to_fit();
    }

    friend bool operator==(const OnDemandVector& a, const OnDemandVector& b) {
        return a.View() == b.View();
    }
    friend bool operator==(const OnDemandVector& a, const std::vector<T>& b) {
        return a.View() == b;
    }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> empty;
        return empty;
    }

    std::unique_ptr<std::vector<T>> m_Items;
};
