// A host page container for tests: named properties kept as VARIANTs, a document whose
// properties object answers "FilterName" and "DocType", and a snap that answers a fixed point.
// Objects are reference counted; make them with Create() and Release() them when done.
#pragma once

#include "platform/atl/CComVariant.h"
#include "support/FakeDispatch.h"
#include "vellmark/PageServices.h"

#include <map>
#include <string>

class FakePageContainer final : public FakeDispatch<IPageContainer> {
public:
    static FakePageContainer* Create() { return new FakePageContainer(); }

    // Properties of the container (media box, directions, ...). A name not set is not answered:
    // GetProperty leaves the VARIANT empty and returns E_INVALIDARG.
    std::map<std::u16string, CComVariant> Properties;
    // Properties of the document's property object.
    std::map<std::u16string, CComVariant> DocumentProperties;
    double SnapX = 0.0, SnapY = 0.0, SnapZ = 0.0;
    HRESULT SnapResult = S_OK;
    int SnapCalls = 0;

    HRESULT GetProperty(BSTR name, LONG flags, VARIANT* value) override;
    HRESULT GetRelatedObject(LONG kind, LONG index, LONG flags, IUnknown** object) override;
    HRESULT SnapPoint(IDispatch* transform, LONG x, LONG y, LONG flags, LONG tolerance, LONG* info1,
                      LONG* info2, double* snapX, double* snapY, double* snapZ) override;

private:
    FakePageContainer() : FakeDispatch(IID_IPageContainer, FakeLifetime::LastRelease) {}
    ~FakePageContainer() override = default;
};

// Looks a name up in a property map: a copy of the value and S_OK, or E_INVALIDARG.
HRESULT AnswerFakeProperty(const std::map<std::u16string, CComVariant>& properties, BSTR name,
                           VARIANT* value);
