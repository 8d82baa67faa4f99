// Sample host: loads the engine library as a host viewer would, creates KvRed through its class
// factory, listens to its events, sets and reads properties through the C++ interface and by
// name through IDispatch, opens a drawing page with its own page container and page transform,
// adds one element of every kind, draws the page with GDI and with Direct2D into pictures of its
// own (sample.png, sample-d2d.png), saves the page's markup as a binary file into the output
// folder, closes and reopens the page and prints what it found; then, on a page of their own,
// draws and moves elements by mouse events, saves them and draws that page (mouse.png); and
// releases everything again. Given a markup file, it instead opens that file on a page
// fitted to the file's media box and draws it into <output folder>/<file name without
// extension>.png.
//
//   sample_host <path of libvellmark.so> <output folder> [markup file]
#include "HostElements.h"
#include "HostImage.h"
#include "HostMediaBox.h"
#include "HostMouse.h"
#include "HostPage.h"
#include "HostPlacements.h"
#include "HostSample.h"
#include "HostText.h"
#include "vellmark/CComPtr.h"
#include "vellmark/IKvRed.h"
#include "vellmark/KvRedIds.h"
#include "vellmark/OleAuto.h"
#include "vellmark/Server.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The sample sheet: 1000 by 800 page units, axes as the device's (a host reports an x axis that
// needs no mirroring as negative), one pixel a unit.
HostView SampleView() {
    HostView view;
    view.directionX = -1;
    view.directionY = 1;
    view.scale = 1.0;
    return view;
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
    IPageContainer* container = CreateHostPageContainer(SampleView());
    BSTR layout = SysAllocString(u"Model");
    const HRESULT hr = red->OpenPage(drawing, layout, container);
    SysFreeString(layout);
    container->Release();
    return hr;
}

// Gives the sample's measured area its cut-out through the page command for cut-outs.
void AddSampleCutout(IKvRed* red, LONG handle) {
    const std::u16string line =
        Wide("22:" + std::to_string(handle) + ":" + SampleCutoutArguments());
    BSTR command = SysAllocString(line.c_str());
    LONG result = 0;
    const HRESULT hr = red->GenericCmd(command, &result);
    SysFreeString(command);
    if (hr == E_NOTIMPL)
        std::printf("  no page command adds cut-outs yet: the measured area stays whole\n");
    else
        std::printf("  cut-out of the measured area: 0x%08X\n", static_cast<unsigned>(hr));
}

// Adds one element of every kind to the current author through the XML element member, cuts a
// hole into the measured area and, when all are there, selects one of them.
int AddSampleElements(IKvRed* red) {
    int added = 0;
    LONG selected = 0;
    for (const SampleRecord& record : SampleRecords()) {
        const std::u16string text = Wide(record.xml);
        BSTR xml = SysAllocString(text.c_str());
        LONG handle = 0;
        const HRESULT hr = red->AddElementXML(-1, xml, &handle);
        SysFreeString(xml);
        if (FAILED(hr)) {
            std::printf("AddElementXML of the %s answered 0x%08X\n", record.what,
                        static_cast<unsigned>(hr));
            continue;
        }
        ++added;
        std::printf("added %s 0x%08X\n", record.what, static_cast<unsigned>(handle));
        if (std::string(record.what) == kSampleMeasuredArea)
            AddSampleCutout(red, handle);
        if (std::string(record.what) == kSampleSelected)
            selected = handle;
    }
    if (selected != 0)
        std::printf("selected the %s: 0x%08X\n", kSampleSelected,
                    static_cast<unsigned>(red->SelectElement(selected)));
    return added;
}

// Draws a page as a host repaints it, the page image (pre-draw pass) and then the selection over
// it, into a picture of its own, and writes the picture.
int RenderPage(IKvRed* red, BSTR drawing, const HostView& view, bool direct2D,
               const std::string& path) {
    HostImage image(view.Width(), view.Height());
    if (!image.IsValid())
        return Fail("making the picture", E_OUTOFMEMORY);
    // The engine's page bitmap and Direct2D binding follow the size of the host's window.
    red->SetBackImageSize(static_cast<ULONG>(view.Width()), static_cast<ULONG>(view.Height()));
    red->put_EnableDirect2D(direct2D ? 1 : 0);
    HRESULT hr = red->OnDraw(drawing, image.DcValue(), 0xFFFFFF, 1, 0, 0, nullptr);
    if (SUCCEEDED(hr))
        hr = red->OnDraw(drawing, image.DcValue(), 0xFFFFFF, 0, 0, 0, nullptr);
    red->put_EnableDirect2D(0);
    if (FAILED(hr))
        return Fail("OnDraw", hr);
    if (!image.WritePng(path))
        return Fail(("writing " + path).c_str(), E_FAIL);
    std::printf("drew the page %s into %s (%d x %d)\n", direct2D ? "with Direct2D" : "with GDI",
                path.c_str(), static_cast<int>(view.Width()), static_cast<int>(view.Height()));
    return 0;
}

// A page of its own for the mouse: shown in a window picture first, as a viewer shows its page
// before the user draws, then drawn on by mouse events, saved as mouse.XCM and drawn into
// mouse.png.
int MousePage(IKvRed* red, const std::string& folder) {
    const std::string markup = folder + "/mouse.XCM";
    std::remove(markup.c_str()); // each run starts from a page without markup
    const std::u16string drawingPath = Wide(folder + "/mouse.dwg");
    BSTR drawing = SysAllocString(drawingPath.c_str());
    HRESULT hr = red->OpenFile(drawing);
    if (SUCCEEDED(hr))
        hr = OpenSamplePage(red, drawing);
    std::printf("opened page %s: 0x%08X\n", Narrow(drawingPath).c_str(), static_cast<unsigned>(hr));
    int rc = FAILED(hr) ? Fail("OpenPage", hr) : 0;
    if (rc == 0) {
        const HostView view = SampleView();
        HostImage window(view.Width(), view.Height());
        red->SetBackImageSize(static_cast<ULONG>(view.Width()), static_cast<ULONG>(view.Height()));
        red->OnDraw(drawing, window.DcValue(), 0xFFFFFF, 1, 0, 0, nullptr);
        red->OnDraw(drawing, window.DcValue(), 0xFFFFFF, 0, 0, 0, nullptr);
        DrawByMouse(red, drawing, window.DcValue());
        PrintPage(red, "mouse page before saving");
        hr = red->SaveFile();
        std::printf("saved %s: 0x%08X\n", markup.c_str(), static_cast<unsigned>(hr));
        if (FAILED(hr))
            rc = Fail("SaveFile", hr);
    }
    if (rc == 0)
        rc = RenderPage(red, drawing, SampleView(), false, folder + "/mouse.png");
    red->CloseFile(drawing);
    SysFreeString(drawing);
    return rc;
}

// Opens a drawing page, adds elements, saves them as a binary markup file beside the drawing in
// the output folder, closes the page and opens it again.
int PageRoundTrip(IKvRed* red, const std::string& folder) {
    DWORD transformCookie = 0;
    if (FAILED(RegisterHostPageTransform(&transformCookie, SampleView())))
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
        PlaceHostContent(red);
        AddSampleElements(red);
        rc = RenderPage(red, drawing, SampleView(), false, folder + "/sample.png");
        if (rc == 0)
            rc = RenderPage(red, drawing, SampleView(), true, folder + "/sample-d2d.png");
    }
    if (rc == 0) {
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
            rc = ImportAndListElements(red, drawing, folder);
        if (rc == 0)
            rc = RoundTripXml(red, folder);
        if (rc == 0)
            rc = RoundTripR360(red, folder);
        red->CloseFile(drawing);
    }
    if (rc == 0)
        rc = MousePage(red, folder);
    SysFreeString(drawing);
    RevokeHostPageTransform(transformCookie);
    return rc;
}

// Opens a markup file on a page fitted to its media box and draws it into
// <folder>/<file name without extension>.png.
// The layout and page of the file's first element, where a viewer of the file opens it: a file
// holds markup of one drawing, which may span layouts and pages. False without elements.
bool FirstElementPage(IKvRed* red, std::u16string* layout, LONG* page) {
    LONG handle = 0;
    if (red->GetElementInfoIndex(0, 0, &handle, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr) != S_OK ||
        handle == 0)
        return false;
    BSTR layoutName = nullptr;
    BSTR pageName = nullptr;
    LONG box[4] = {};
    const HRESULT hr =
        red->GetElementLocation(handle, &layoutName, &pageName, &box[0], &box[1], &box[2], &box[3]);
    if (SUCCEEDED(hr) && layoutName != nullptr && layoutName[0] != 0)
        *layout = layoutName;
    if (SUCCEEDED(hr) && pageName != nullptr)
        *page = std::atol(Narrow(pageName).c_str());
    SysFreeString(layoutName);
    SysFreeString(pageName);
    return SUCCEEDED(hr);
}

HRESULT OpenMarkupPage(IKvRed* red, BSTR name, const std::u16string& layout, const HostView& view) {
    HRESULT hr = red->OpenFileAs(name, name);
    if (SUCCEEDED(hr)) {
        IPageContainer* container = CreateHostPageContainer(view);
        BSTR layoutName = SysAllocString(layout.c_str());
        hr = red->OpenPage(name, layoutName, container);
        SysFreeString(layoutName);
        container->Release();
    }
    return hr;
}

// The file is opened on a default page first to learn where its markup lies, then again on the
// layout and page of its first element, so that what the file holds is what the picture shows.
int RenderMarkupFile(IKvRed* red, const std::string& folder, const std::string& file) {
    if (!std::ifstream(file, std::ios::binary))
        return Fail(("reading " + file).c_str(), E_FAIL);
    HostView view = FitMediaBox(ReadMediaBox(file), 1200.0);
    view.nodeId = 0;
    DWORD transformCookie = 0;
    if (FAILED(RegisterHostPageTransform(&transformCookie, view)))
        return Fail("registering the page transform", E_FAIL);
    mkdir(folder.c_str(), 0755);
    const std::u16string path = Wide(file);
    BSTR name = SysAllocString(path.c_str());
    std::u16string layout = u"Default";
    HRESULT hr = OpenMarkupPage(red, name, layout, view);
    LONG page = 0;
    if (SUCCEEDED(hr) && FirstElementPage(red, &layout, &page)) {
        red->CloseFile(name);
        view.nodeId = page;
        hr = OpenMarkupPage(red, name, layout, view);
    }
    int rc = 0;
    if (FAILED(hr))
        rc = Fail(("opening " + file).c_str(), hr);
    else
        PrintPage(red, file.c_str());
    if (rc == 0)
        rc = RenderPage(red, name, view, false, folder + "/" + FileStem(file) + ".png");
    red->CloseFile(name);
    SysFreeString(name);
    RevokeHostPageTransform(transformCookie);
    return rc;
}

int RunHost(void* library, const std::string& folder, const char* file) {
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
        red->put_Monochrome(0); // the pictures show the elements' own colours

        const int pageResult =
            file != nullptr ? RenderMarkupFile(red, folder, file) : PageRoundTrip(red, folder);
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
        std::fprintf(stderr, "usage: sample_host <libvellmark.so> [output folder] [markup file]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "sample host: %s\n", dlerror());
        return 1;
    }
    int rc = RunHost(library, argc > 2 ? argv[2] : ".", argc > 3 ? argv[3] : nullptr);
    dlclose(library);
    return rc;
}
