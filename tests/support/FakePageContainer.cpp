#include "support/FakePageContainer.h"

#include "vellmark/OleAuto.h"

namespace {

// The shared parts of the small dispatch objects below.
template <class Interface> class FakeDispatchObject : public Interface {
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
        if (left == 0)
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

protected:
    explicit FakeDispatchObject(const IID& iid) : m_Iid(iid) {}
    ~FakeDispatchObject() override = default;

private:
    IID m_Iid;
    ULONG m_Refs = 1;
};

class FakePageProperties final : public FakeDispatchObject<IPageProperties> {
public:
    explicit FakePageProperties(FakePageContainer* container)
        : FakeDispatchObject(IID_IPageProperties), m_Container(container) {
        m_Container->AddRef();
    }
    HRESULT GetProperty(BSTR name, LONG, VARIANT* value) override {
        return AnswerFakeProperty(m_Container->DocumentProperties, name, value);
    }

private:
    ~FakePageProperties() override { m_Container->Release(); }
    FakePageContainer* m_Container;
};

class FakePageDocument final : public FakeDispatchObject<IPageDocument> {
public:
    explicit FakePageDocument(FakePageContainer* container)
        : FakeDispatchObject(IID_IPageDocument), m_Container(container) {
        m_Container->AddRef();
    }
    HRESULT GetRelatedObject(LONG, LONG, LONG, IUnknown** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = static_cast<IPageProperties*>(new FakePageProperties(m_Container));
        return S_OK;
    }

private:
    ~FakePageDocument() override { m_Container->Release(); }
    FakePageContainer* m_Container;
};

} // namespace

HRESULT AnswerFakeProperty(const std::map<std::u16string, CComVariant>& properties, BSTR name,
                           VARIANT* value) {
    if (value == nullptr)
        return E_POINTER;
    const auto found = properties.find(name != nullptr ? std::u16string(name) : std::u16string());
    if (found == properties.end())
        return E_INVALIDARG;
    return VariantCopy(value, &found->second);
}

HRESULT FakePageContainer::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPageContainer) {
        *ppv = static_cast<IPageContainer*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG FakePageContainer::Release() {
    const ULONG left = --m_Refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakePageContainer::GetTypeInfoCount(UINT* count) {
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT FakePageContainer::GetProperty(BSTR name, LONG, VARIANT* value) {
    return AnswerFakeProperty(Properties, name, value);
}

HRESULT FakePageContainer::GetRelatedObject(LONG, LONG, LONG, IUnknown** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = static_cast<IPageDocument*>(new FakePageDocument(this));
    return S_OK;
}

HRESULT FakePageContainer::SnapPoint(IDispatch*, LONG, LONG, LONG, LONG, LONG* info1, LONG* info2,
                                     double* snapX, double* snapY, double* snapZ) {
    ++SnapCalls;
    if (info1 != nullptr)
        *info1 = 0;
    if (info2 != nullptr)
        *info2 = 0;
    if (snapX != nullptr)
        *snapX = SnapX;
    if (snapY != nullptr)
        *snapY = SnapY;
    if (snapZ != nullptr)
        *snapZ = SnapZ;
    return SnapResult;
}
