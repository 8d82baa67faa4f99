// Reference counting and interface lookup shared by the Direct2D and DirectWrite stand-in
// objects. Each object implements one chain of single inheritance, so every interface it answers
// is the same pointer.
#pragma once

#include <initializer_list>

#include "vellmark/ComTypes.h"

template <class Interface> class D2dObject : public Interface {
public:
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override {
        const ULONG left = --m_References;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    D2dObject() = default;
    ~D2dObject() override = default;
    D2dObject(const D2dObject&) = delete;
    D2dObject& operator=(const D2dObject&) = delete;

    // QueryInterface over the identifiers of the chain (IID_IUnknown is always answered).
    HRESULT Answer(REFIID riid, void** ppvObject, std::initializer_list<const IID*> iids) {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        bool known = riid == IID_IUnknown;
        for (const IID* iid : iids) {
            known = known || riid == *iid;
        }
        if (!known) {
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<Interface*>(this);
        return S_OK;
    }

private:
    ULONG m_References = 1;
};

// Hands a new object (holding its first reference) to an out pointer.
template <class Interface, class Object> HRESULT HandOut(Object* object, Interface** out) {
    if (object == nullptr) {
        return E_OUTOFMEMORY;
    }
    *out = object;
    return S_OK;
}
