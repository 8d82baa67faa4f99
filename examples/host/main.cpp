// Sample host: loads the engine library as a host viewer would, creates KvRed through its class
// factory, listens to its events, sets and reads properties through the C++ interface and by
// name through IDispatch, and releases everything again.
//
//   sample_host <path of libvellmark.so> <output folder>
#include "platform/atl/CComPtr.h"
#include "platform/atl/Utf.h"
#include "platform/com/OleAuto.h"
#include "vellmark/IKvRed.h"
#include "vellmark/KvRedIds.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();
using RegisterFn = HRESULT (*)();

// Receives _IKvRedEvents through IDispatch::Invoke and prints what arrives.
class EventSink final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__IKvRedEvents) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; } // lives on the host's stack
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        std::printf("  event %d with %u argument(s)\n", static_cast<int>(id),
                    params ? params->cArgs : 0u);
        return S_OK;
    }
    ULONG References() const { return m_refs; }

private:
    ULONG m_refs = 1;
};

std::string Narrow(BSTR text) {
    return text ? Utf16ToUtf8(text) : std::string();
}

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "sample host: %s failed (0x%08X)\n", what, static_cast<unsigned>(hr));
    return 1;
}

// Reads a property by name through IDispatch, as a script host does.
HRESULT GetByName(IDispatch* object, const char16_t* name, VARIANT* value) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value,
                          nullptr, nullptr);
}

// Writes a property by name; the value goes as text so the engine converts it.
HRESULT PutByName(IDispatch* object, const char16_t* name, const char16_t* text) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(text);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&arg, &named, 1, 1};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                        nullptr, nullptr);
    VariantClear(&arg);
    return hr;
}

int RunHost(void* library) {
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<CanUnloadFn>(dlsym(library, "DllCanUnloadNow"));
    auto registerServer = reinterpret_cast<RegisterFn>(dlsym(library, "DllRegisterServer"));
    if (!getClassObject || !canUnload || !registerServer) {
        std::fprintf(stderr, "sample host: the library lacks the server entry points\n");
        return 1;
    }
    HRESULT hr = registerServer();
    if (FAILED(hr))
        return Fail("DllRegisterServer", hr);
    std::printf("registered KvRed\n");

    EventSink sink;
    {
        CComPtr<IClassFactory> factory;
        hr = getClassObject(CLSID_KvRed, IID_IClassFactory, reinterpret_cast<void**>(&factory.p));
        if (FAILED(hr))
            return Fail("DllGetClassObject", hr);
        CComPtr<IKvRed> red;
        hr = factory->CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p));
        if (FAILED(hr))
            return Fail("CreateInstance", hr);
        std::printf("created KvRed\n");

        CComPtr<IConnectionPointContainer> container;
        red->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p));
        CComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        if (container && SUCCEEDED(container->FindConnectionPoint(DIID__IKvRedEvents, &point.p)))
            point->Advise(&sink, &cookie);
        std::printf("event sink connected (cookie %u)\n", static_cast<unsigned>(cookie));

        LONG lastError = -1;
        red->get_LastError(&lastError);
        std::printf("LastError %d\n", static_cast<int>(lastError));

        BSTR version = nullptr;
        red->GetRedlineVersion(&version);
        std::printf("engine version %s\n", Narrow(version).c_str());
        SysFreeString(version);

        red->put_Monochrome(1);
        LONG monochrome = 0;
        red->get_Monochrome(&monochrome);
        std::printf("Monochrome set through IKvRed: %d\n", static_cast<int>(monochrome));

        hr = PutByName(red, u"MonoColor", u"16711680");
        VARIANT color;
        VariantInit(&color);
        if (SUCCEEDED(hr))
            hr = GetByName(red, u"monocolor", &color);
        if (SUCCEEDED(hr) && color.vt == VT_I4)
            std::printf("MonoColor set and read by name through IDispatch: 0x%06X\n",
                        static_cast<unsigned>(color.lVal));
        else
            std::printf("MonoColor by name answered 0x%08X\n", static_cast<unsigned>(hr));
        VariantClear(&color);

        if (point)
            point->Unadvise(cookie);
        std::printf("DllCanUnloadNow while objects live: %s\n", canUnload() == S_OK ? "yes" : "no");
    }
    std::printf("DllCanUnloadNow after release: %s\n", canUnload() == S_OK ? "yes" : "no");
    return sink.References() == 1 ? 0 : Fail("releasing the event sink", E_FAIL);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sample_host <libvellmark.so> [output folder]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "sample host: %s\n", dlerror());
        return 1;
    }
    int rc = RunHost(library);
    dlclose(library);
    return rc;
}
