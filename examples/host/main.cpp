// Sample host: loads the engine library as a host viewer would, creates KvRed through its class
// factory, listens to its events, sets and reads properties through the C++ interface and by
// name through IDispatch, opens a drawing page with its own page container and page transform,
// adds elements, saves the page's markup as a binary file into the output folder, closes and
// reopens the page and prints what it found, and releases everything again.
//
//   sample_host <path of libvellmark.so> <output folder>
#include "HostPage.h"
#include "HostText.h"
#include "vellmark/CComPtr.h"
#include "vellmark/IKvRed.h"
#include "vellmark/KvRedIds.h"
#include "vellmark/OleAuto.h"
#include "vellmark/Server.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string NarrowBstr(BSTR text) {
    return text ? Narrow(std::u16string_view(text, SysStringLen(text))) : std::string();
}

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
        // FileOpen (1) hands the markup file name over by reference; the host lets it be.
        if (id == 1 && params && params->cArgs == 2 && params->rgvarg[1].vt == (VT_BYREF | VT_BSTR))
            std::printf("  event FileOpen \"%s\"\n",
                        NarrowBstr(*params->rgvarg[1].pbstrVal).c_str());
        else
            std::printf("  event %d with %u argument(s)\n", static_cast<int>(id),
                        params ? params->cArgs : 0u);
        return S_OK;
    }
    ULONG References() const { return m_refs; }

private:
    ULONG m_refs = 1;
};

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

size_t CountOf(const std::u16string& text, const std::u16string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// What the open page holds, as its XML text lists it.
void PrintPage(IKvRed* red, const char* when) {
    BSTR xml = nullptr;
    const HRESULT hr = red->get_XmlData(&xml);
    LONG ok2save = 0, lastError = 0;
    red->get_Ok2Save(&ok2save);
    red->get_LastError(&lastError);
    if (SUCCEEDED(hr) && xml != nullptr) {
        const std::u16string text(xml, SysStringLen(xml));
        std::printf("%s: %zu author set(s), %zu element(s), Ok2Save %d, LastError %d\n", when,
                    CountOf(text, u"<User "), CountOf(text, u"<Entity>"), static_cast<int>(ok2save),
                    static_cast<int>(lastError));
    } else {
        std::printf("%s: XmlData answered 0x%08X, Ok2Save %d, LastError %d\n", when,
                    static_cast<unsigned>(hr), static_cast<int>(ok2save),
                    static_cast<int>(lastError));
    }
    SysFreeString(xml);
}

// Saves the open page as an XML markup file and reads it back into the page.
int RoundTripXml(IKvRed* red, const std::string& folder) {
    const std::u16string path = Wide(folder + "/sample.xml");
    BSTR name = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    HRESULT hr = red->SaveFileXML(name);
    std::printf("saved %s/sample.xml: 0x%08X\n", folder.c_str(), static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) {
        hr = red->LoadFileXML(name);
        std::printf("read %s/sample.xml back: 0x%08X\n", folder.c_str(), static_cast<unsigned>(hr));
    }
    SysFreeString(name);
    if (FAILED(hr))
        return Fail("the XML round trip", hr);
    PrintPage(red, "after the XML round trip");
    return 0;
}

// Saves the open page as a "R360" document (out/sample-r360.xml) and reads it back.
int RoundTripR360(IKvRed* red, const std::string& folder) {
    const std::u16string path = Wide(folder + "/sample-r360.xml");
    BSTR name = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    HRESULT hr = red->Save360XML(name);
    std::printf("saved %s/sample-r360.xml: 0x%08X\n", folder.c_str(), static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) {
        hr = red->LoadFileXML(name);
        std::printf("read %s/sample-r360.xml back: 0x%08X\n", folder.c_str(),
                    static_cast<unsigned>(hr));
    }
    SysFreeString(name);
    if (FAILED(hr))
        return Fail("the R360 round trip", hr);
    PrintPage(red, "after the R360 round trip");
    return 0;
}

HRESULT OpenSamplePage(IKvRed* red, BSTR drawing) {
    IPageContainer* container = CreateHostPageContainer();
    BSTR layout = SysAllocString(u"Model");
    const HRESULT hr = red->OpenPage(drawing, layout, container);
    SysFreeString(layout);
    container->Release();
    return hr;
}

// Adds elements to the current author through the XML element member.
int AddSampleElements(IKvRed* red) {
    static const char16_t* const kRecords[] = {
        u"<VantrellMarkup><Entity><Type>3</Type></Entity></VantrellMarkup>",
        u"<VantrellMarkup><Entity><Type>7</Type></Entity></VantrellMarkup>",
    };
    int added = 0;
    for (const char16_t* record : kRecords) {
        BSTR xml = SysAllocString(record);
        LONG handle = 0;
        const HRESULT hr = red->AddElementXML(-1, xml, &handle);
        SysFreeString(xml);
        if (hr == E_NOTIMPL) {
            std::printf("no member to add elements is built yet: the page stays empty\n");
            return added;
        }
        if (SUCCEEDED(hr)) {
            ++added;
            std::printf("added element 0x%08X\n", static_cast<unsigned>(handle));
        } else {
            std::printf("AddElementXML answered 0x%08X\n", static_cast<unsigned>(hr));
        }
    }
    return added;
}

// Opens a drawing page, adds elements, saves them as a binary markup file beside the drawing in
// the output folder, closes the page and opens it again.
int PageRoundTrip(IKvRed* red, const std::string& folder) {
    DWORD transformCookie = 0;
    if (FAILED(RegisterHostPageTransform(&transformCookie)))
        return Fail("registering the page transform", E_FAIL);
    mkdir(folder.c_str(), 0755);
    const std::u16string drawingPath = Wide(folder + "/sample.dwg");
    BSTR drawing = SysAllocString(drawingPath.c_str());
    BSTR signature = SysAllocString(u"Sample host");
    red->put_Signature(signature);
    SysFreeString(signature);
    // On reopening, the host's own stored set becomes the one it edits.
    red->put_EditOldRedlines(1);

    int rc = 0;
    HRESULT hr = red->OpenFile(drawing);
    if (SUCCEEDED(hr))
        hr = OpenSamplePage(red, drawing);
    std::printf("opened page %s: 0x%08X\n", Narrow(drawingPath).c_str(), static_cast<unsigned>(hr));
    if (FAILED(hr))
        rc = Fail("OpenPage", hr);
    if (rc == 0) {
        AddSampleElements(red);
        PrintPage(red, "before saving");
        hr = red->SaveFile();
        std::printf("saved %s/sample.XCM: 0x%08X\n", folder.c_str(), static_cast<unsigned>(hr));
        if (FAILED(hr))
            rc = Fail("SaveFile", hr);
    }
    red->CloseFile(drawing);
    if (rc == 0) {
        hr = red->OpenFile(drawing);
        if (SUCCEEDED(hr))
            hr = OpenSamplePage(red, drawing);
        if (FAILED(hr))
            rc = Fail("reopening the page", hr);
        else
            PrintPage(red, "after reopening");
        if (rc == 0)
            rc = RoundTripXml(red, folder);
        if (rc == 0)
            rc = RoundTripR360(red, folder);
        red->CloseFile(drawing);
    }
    SysFreeString(drawing);
    RevokeHostPageTransform(transformCookie);
    return rc;
}

int RunHost(void* library, const std::string& folder) {
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
    auto registerServer =
        reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
    if (!getClassObject || !canUnload || !registerServer) {
        std::fprintf(stderr, "sample host: the library lacks the server entry points\n");
        return 1;
    }
    // The Automation calls and the class table come from the library the host is linked with; a
    // second copy of the engine would keep a class table of its own and miss the page transform.
    if (getClassObject != &DllGetClassObject) {
        std::fprintf(stderr, "sample host: the library given is not the one it was linked with\n");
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
        std::printf("engine version %s\n", NarrowBstr(version).c_str());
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

        const int pageResult = PageRoundTrip(red, folder);
        if (point)
            point->Unadvise(cookie);
        if (pageResult != 0)
            return pageResult;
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
    int rc = RunHost(library, argc > 2 ? argv[2] : ".");
    dlclose(library);
    return rc;
}
