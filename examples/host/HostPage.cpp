#include "HostPage.h"

#include "vellmark/ClassTable.h"
#include "vellmark/OleAuto.h"

#include <cmath>
#include <map>
#include <string>
#include <variant>

namespace {

// Reference counting and the IDispatch members none of these objects answer by name.
template <class Interface> class HostObject : public Interface {
public:
    explicit HostObject(const IID& iid) : m_Iid(iid) {}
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
    virtual ~HostObject() = default;

private:
    IID m_Iid;
    ULONG m_Refs = 1;
};

using PropertyValue = std::variant<SHORT, LONG, double, std::u16string>;
using PropertyMap = std::map<std::u16string, PropertyValue>;

// Fills a cleared VARIANT with one property value, as the engine's VARIANT calls expect it.
struct ToVariant {
    VARIANT* out;
    HRESULT operator()(SHORT v) const { return Set(VT_I2, &VARIANT::iVal, v); }
    HRESULT operator()(LONG v) const { return Set(VT_I4, &VARIANT::lVal, v); }
    HRESULT operator()(double v) const { return Set(VT_R8, &VARIANT::dblVal, v); }
    HRESULT operator()(const std::u16string& v) const {
        BSTR text = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
        return text != nullptr ? Set(VT_BSTR, &VARIANT::bstrVal, text) : E_OUTOFMEMORY;
    }
    template <class Field, class Value>
    HRESULT Set(VARTYPE vt, Field VARIANT::*field, Value v) const {
        out->vt = vt;
        out->*field = v;
        return S_OK;
    }
};

HRESULT Answer(const PropertyMap& properties, BSTR name, VARIANT* value) {
    if (value == nullptr)
        return E_POINTER;
    const auto found = properties.find(name != nullptr ? std::u16string(name) : std::u16string());
    if (found == properties.end())
        return E_INVALIDARG;
    VariantClear(value);
    return std::visit(ToVariant{value}, found->second);
}

class HostPageProperties final : public HostObject<IPageProperties> {
public:
    HostPageProperties() : HostObject(IID_IPageProperties) {
        m_Properties[u"FilterName"] = std::u16string(u"SampleHostFilter");
        m_Properties[u"DocType"] = LONG(1);
    }
    HRESULT GetProperty(BSTR name, LONG, VARIANT* value) override {
        return Answer(m_Properties, name, value);
    }

private:
    PropertyMap m_Properties;
};

class HostPageDocument final : public HostObject<IPageDocument> {
public:
    HostPageDocument() : HostObject(IID_IPageDocument) {}
    HRESULT GetRelatedObject(LONG, LONG, LONG, IUnknown** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = static_cast<IPageProperties*>(new HostPageProperties());
        return S_OK;
    }
};

class HostPageContainer final : public HostObject<IPageContainer> {
public:
    explicit HostPageContainer(const HostView& view) : HostObject(IID_IPageContainer) {
        m_Properties[u"MediaMinX"] = view.minX;
        m_Properties[u"MediaMaxX"] = view.maxX;
        m_Properties[u"MediaMinY"] = view.minY;
        m_Properties[u"MediaMaxY"] = view.maxY;
        m_Properties[u"MediaMinZ"] = 0.0;
        m_Properties[u"MediaMaxZ"] = 0.0;
        m_Properties[u"DirectionX"] = view.directionX;
        m_Properties[u"DirectionY"] = view.directionY;
        m_Properties[u"DirectionZ"] = SHORT(-1);
        m_Properties[u"OriginalScaling"] = 1.0;
        m_Properties[u"LpiX"] = LONG(96);
        if (view.nodeId != 0)
            m_Properties[u"NodeID"] = view.nodeId;
    }
    HRESULT GetProperty(BSTR name, LONG, VARIANT* value) override {
        return Answer(m_Properties, name, value);
    }
    HRESULT GetRelatedObject(LONG, LONG, LONG, IUnknown** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = static_cast<IPageDocument*>(new HostPageDocument());
        return S_OK;
    }
    // The sample host has no drawing to snap to: the point stays where it is.
    HRESULT SnapPoint(IDispatch*, LONG x, LONG y, LONG, LONG, LONG* info1, LONG* info2,
                      double* snapX, double* snapY, double* snapZ) override {
        if (info1 != nullptr)
            *info1 = 0;
        if (info2 != nullptr)
            *info2 = 0;
        if (snapX != nullptr)
            *snapX = x;
        if (snapY != nullptr)
            *snapY = y;
        if (snapZ != nullptr)
            *snapZ = 0.0;
        return S_FALSE;
    }

private:
    PropertyMap m_Properties;
};

// Page units to device pixels at the view's scale, with the page's minimum corner at the window's
// top-left corner.
class HostPageTransform final : public HostObject<IPageTransform> {
public:
    explicit HostPageTransform(const HostView& view)
        : HostObject(IID_IPageTransform), m_View(view) {}
    HRESULT SetDescriptor(IDispatch*, LONG) override { return S_OK; }
    HRESULT IsRotated(SHORT* rotated) override {
        if (rotated == nullptr)
            return E_POINTER;
        *rotated = 0;
        return S_OK;
    }
    HRESULT TransformPoint(LONG inverse, double* x, double* y, double* z) override {
        if (x == nullptr || y == nullptr || z == nullptr)
            return E_POINTER;
        const double s = m_View.scale;
        if (inverse) {
            *x = *x / s + m_View.minX;
            *y = *y / s + m_View.minY;
        } else {
            *x = (*x - m_View.minX) * s;
            *y = (*y - m_View.minY) * s;
        }
        return S_OK;
    }
    HRESULT TransformVector(LONG inverse, double x, double y, double z, double* length) override {
        if (length == nullptr)
            return E_POINTER;
        const double f = inverse ? 1.0 / m_View.scale : m_View.scale;
        *length = std::sqrt(x * x + y * y + z * z) * f;
        return S_OK;
    }
    HRESULT GetPageRect(LONG, RECT* rect) override {
        if (rect == nullptr)
            return E_POINTER;
        *rect = RECT{0, 0, m_View.Width(), m_View.Height()};
        return S_OK;
    }

private:
    HostView m_View;
};

class HostPageTransformFactory final : public IClassFactory {
public:
    explicit HostPageTransformFactory(const HostView& view) : m_View(view) {}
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
        auto* transform = new HostPageTransform(m_View);
        const HRESULT hr = transform->QueryInterface(riid, ppv);
        transform->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~HostPageTransformFactory() = default;
    HostView m_View;
    ULONG m_Refs = 1;
};

} // namespace

LONG HostView::Width() const {
    return static_cast<LONG>(std::ceil((maxX - minX) * scale));
}

LONG HostView::Height() const {
    return static_cast<LONG>(std::ceil((maxY - minY) * scale));
}

IPageContainer* CreateHostPageContainer(const HostView& view) {
    return new HostPageContainer(view);
}

HRESULT RegisterHostPageTransform(DWORD* cookie, const HostView& view) {
    auto* factory = new HostPageTransformFactory(view);
    const HRESULT hr = CoRegisterClassObject(CLSID_PageTransform, factory, CLSCTX_INPROC_SERVER,
                                             REGCLS_MULTIPLEUSE, cookie);
    factory->Release();
    return hr;
}

void RevokeHostPageTransform(DWORD cookie) {
    CoRevokeClassObject(cookie);
}
