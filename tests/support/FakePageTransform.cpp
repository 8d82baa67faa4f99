/*
 * Converts points and vectors with a scale per axis, adding offsets for points only, and supplies
 * the class factory that makes such transforms. A ScopedPageTransformClass registers the factory
 * on construction; each successful creation through it is then recorded with that scope, which is
 * how a test reaches the transform inside a page. The factory keeps a plain pointer to the scope,
 * so the registration must end with it.
 */
#include "support/FakePageTransform.h"

#include "vellmark/ClassTable.h"

#include <cmath>

HRESULT FakePageTransform::SetDescriptor(IDispatch* descriptor, LONG) {
    Descriptor = descriptor;
    return S_OK;
}

HRESULT FakePageTransform::IsRotated(SHORT* rotated) {
    if (rotated == nullptr)
        return E_POINTER;
    *rotated = Rotated;
    return S_OK;
}

HRESULT FakePageTransform::TransformPoint(LONG inverse, double* x, double* y, double* z) {
    if (x == nullptr || y == nullptr || z == nullptr)
        return E_POINTER;
    if (inverse == 0) {
        // Recorded before the conversion, which overwrites the caller's values in place.
        ForwardInputs.push_back(Point3D{*x, *y, *z});
        *x = *x * ScaleX + OffsetX;
        *y = *y * ScaleY + OffsetY;
        *z = *z * ScaleZ + OffsetZ;
    } else {
        // The inverse takes the offset off before dividing: with ScaleX 2 and OffsetX 10, 16 gives
        // 3, the value that forward conversion turns into 16. A scale must not be zero here.
        InverseInputs.push_back(Point3D{*x, *y, *z});
        *x = (*x - OffsetX) / ScaleX;
        *y = (*y - OffsetY) / ScaleY;
        *z = (*z - OffsetZ) / ScaleZ;
    }
    return S_OK;
}

HRESULT FakePageTransform::TransformVector(LONG inverse, double x, double y, double z,
                                           double* length) {
    if (length == nullptr)
        return E_POINTER;
    // Offsets don't change a length. With all scales at 2, the vector (3, 4, 0) measures 10
    // forward and 2.5 inverse.
    const double sx = inverse ? x / ScaleX : x * ScaleX;
    const double sy = inverse ? y / ScaleY : y * ScaleY;
    const double sz = inverse ? z / ScaleZ : z * ScaleZ;
    *length = std::sqrt(sx * sx + sy * sy + sz * sz);
    return S_OK;
}

HRESULT FakePageTransform::GetPageRect(LONG, RECT* rect) {
    if (rect == nullptr)
        return E_POINTER;
    // On a failure code the caller's rectangle stays untouched.
    if (SUCCEEDED(PageRectResult))
        *rect = PageRect;
    return PageRectResult;
}

namespace {

class FakePageTransformFactory final : public IClassFactory {
public:
    explicit FakePageTransformFactory(ScopedPageTransformClass* owner) : m_Owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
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
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* made = new FakePageTransform();
        const HRESULT hr = made->QueryInterface(riid, ppv);
        // Gives up the reference the object was made with. After a successful query the caller's
        // reference remains; after a failed one this deletes the object.
        made->Release();
        // Recorded only on success, because after a failed query the pointer no longer refers to a
        // live object.
        if (SUCCEEDED(hr))
            m_Owner->Record(made);
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~FakePageTransformFactory() override = default;
    ScopedPageTransformClass* m_Owner;
    ULONG m_Refs = 1;
};

} // namespace

ScopedPageTransformClass::ScopedPageTransformClass() {
    auto* factory = new FakePageTransformFactory(this);
    CoRegisterClassObject(CLSID_PageTransform, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                          &m_Cookie);
    // The class table holds its own reference from the registration, so the maker's can go.
    factory->Release();
}

ScopedPageTransformClass::~ScopedPageTransformClass() {
    // Ends the registration while the scope still exists, so no later creation calls Record on a
    // destroyed one.
    CoRevokeClassObject(m_Cookie);
}
