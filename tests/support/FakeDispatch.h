// The IUnknown and IDispatch half of the small objects tests, benchmarks and fuzz targets hand
// the engine (page transforms, page containers, event sinks): they answer IUnknown, IDispatch
// and one interface of their own, count references, and have no type information and no
// dispatch calls unless the object overrides Invoke.
#pragma once

#include "vellmark/ComTypes.h"

// Who ends a fake's life.
enum class FakeLifetime {
    LastRelease, // made with new; the last Release deletes it
    Owner,       // a member, local or process-long object; Release only counts
};

template <class Interface> class FakeDispatch : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_Iid) {
            *ppv = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        const ULONG left = --m_Refs;
        if (left == 0 && m_Lifetime == FakeLifetime::LastRelease)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // The references held, the maker's first one included.
    ULONG RefCount() const { return m_Refs; }

protected:
    FakeDispatch(const IID& iid, FakeLifetime lifetime) : m_Iid(iid), m_Lifetime(lifetime) {}
    ~FakeDispatch() override = default;
    FakeDispatch(const FakeDispatch&) = delete;
    FakeDispatch& operator=(const FakeDispatch&) = delete;

private:
    IID m_Iid;
    FakeLifetime m_Lifetime;
    ULONG m_Refs = 1;
};
