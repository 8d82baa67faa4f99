/*
 * Answers host queries from maps and fields that a test fills in. The container makes a document,
 * and the document makes a properties object that reads the container's DocumentProperties. Both
 * hold a counted reference to the container, so its maps stay alive as long as either object does.
 */
#include "support/FakePageContainer.h"

#include "vellmark/OleAuto.h"

namespace {

class FakePageProperties final : public FakeDispatch<IPageProperties> {
public:
    explicit FakePageProperties(FakePageContainer* container)
        : FakeDispatch(IID_IPageProperties, FakeLifetime::LastRelease), m_Container(container) {
        // Pairs with the Release in the destructor; GetProperty reads the container's map, so the
        // container must not go first.
        m_Container->AddRef();
    }
    HRESULT GetProperty(BSTR name, LONG, VARIANT* value) override {
        return AnswerFakeProperty(m_Container->DocumentProperties, name, value);
    }

private:
    ~FakePageProperties() override { m_Container->Release(); }
    FakePageContainer* m_Container;
};

class FakePageDocument final : public FakeDispatch<IPageDocument> {
public:
    explicit FakePageDocument(FakePageContainer* container)
        : FakeDispatch(IID_IPageDocument, FakeLifetime::LastRelease), m_Container(container) {
        m_Container->AddRef();
    }
    HRESULT GetRelatedObject(LONG, LONG, LONG, IUnknown** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = static_cast<IPageProperties*>(new FakePageProperties(m_Container));
        // No AddRef is needed: a new fake starts with one reference, which passes to the caller.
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
    // A null name is looked up as the empty name, since a string cannot be built from a null
    // pointer.
    const auto found = properties.find(name != nullptr ? std::u16string(name) : std::u16string());
    if (found == properties.end())
        return E_INVALIDARG;
    // VariantCopy clears the target before copying, so the caller must pass an initialised
    // VARIANT, and must clear the copy afterwards.
    return VariantCopy(value, &found->second);
}

HRESULT FakePageContainer::GetProperty(BSTR name, LONG, VARIANT* value) {
    return AnswerFakeProperty(Properties, name, value);
}

// Kind, index and flags are ignored: each successful call makes a new document.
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
    // The outputs above are filled in even when a test has set SnapResult to a failure code.
    return SnapResult;
}
