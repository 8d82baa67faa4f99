// Smart pointers for COM references: CComPtr holds one reference, CComQIPtr obtains it through
// QueryInterface (with the IID that IidOf<T>() names, see IidOf.h).
#pragma once

#include "vellmark/ClassTable.h"
#include "vellmark/IidOf.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

template <class T> class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(std::nullptr_t) noexcept {}
    CComPtr(T* lp) noexcept : p(lp) {
        if (p != nullptr)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* lp) noexcept {
        if (lp != nullptr)
            lp->AddRef();
        T* old = p;
        p = lp;
        if (old != nullptr)
            old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != std::addressof(other)) {
            T* old = p;
            p = other.p;
            other.p = nullptr;
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }
    CComPtr& operator=(std::nullptr_t) noexcept {
        Release();
        return *this;
    }

    operator T*() const noexcept { return p; }
    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    // For out-parameters: the reference held so far is let go, so nothing leaks.
    T** operator&() noexcept {
        Release();
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
    bool operator==(const T* other) const noexcept { return p == other; }

    void Release() noexcept {
        T* old = p;
        p = nullptr;
        if (old != nullptr)
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* lp) noexcept {
        Release();
        p = lp;
    }
    // Hands the reference to the caller.
    T* Detach() noexcept {
        T* out = p;
        p = nullptr;
        return out;
    }
    HRESULT CopyTo(T** ppT) const noexcept {
        if (ppT == nullptr)
            return E_POINTER;
        *ppT = p;
        if (p != nullptr)
            p->AddRef();
        return S_OK;
    }
    template <class Q> HRESULT QueryInterface(Q** pp) const noexcept {
        if (pp == nullptr)
            return E_POINTER;
        *pp = nullptr;
        if (p == nullptr)
            return E_POINTER;
        return p->QueryInterface(IidOf<Q>(), reinterpret_cast<void**>(pp));
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL) noexcept {
        Release();
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, IidOf<T>(),
                                  reinterpret_cast<void**>(&p));
    }
    // Whether both point at the same object (compared through IUnknown).
    bool IsEqualObject(IUnknown* other) const noexcept {
        if (p == nullptr || other == nullptr)
            return p == nullptr && other == nullptr;
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        const bool same = a != nullptr && a == b;
        if (a != nullptr)
            a->Release();
        if (b != nullptr)
            b->Release();
        return same;
    }

    T* p = nullptr;
};

template <class T> class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(std::nullptr_t) noexcept {}
    // From any interface pointer: a plain AddRef when it already is a T, else QueryInterface.
    template <class U> CComQIPtr(U* lp) noexcept { Assign(lp); }
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    template <class U> CComQIPtr(const CComPtr<U>& other) noexcept { Assign(other.p); }

    template <class U> CComQIPtr& operator=(U* lp) noexcept {
        CComQIPtr fresh(lp);
        std::swap(this->p, fresh.p);
        return *this;
    }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept {
        CComPtr<T>::operator=(other.p);
        return *this;
    }

private:
    template <class U> void Assign(U* lp) noexcept {
        static_assert(std::is_base_of_v<IUnknown, U>, "CComQIPtr needs an interface pointer");
        if (lp == nullptr)
            return;
        if constexpr (std::is_base_of_v<T, U>) {
            this->p = lp;
            this->p->AddRef();
        } else {
            lp->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(&this->p));
        }
    }
};
