// A small host against the installed headers and library: creates KvRed through its class
// factory, sets and reads properties through IKvRed and by name through IDispatch, and checks
// that the library exports every call the public headers declare.
#include "vellmark/CComPtr.h"
#include "vellmark/IKvRed.h"
#include "vellmark/KvRedIds.h"
#include "vellmark/OleAuto.h"
#include "vellmark/Server.h"

#include <cstdio>

namespace {

// Taking each address makes the link fail for a declared call the library does not export.
const void* const kPublicCalls[] = {
    reinterpret_cast<const void*>(&SysAllocString),
    reinterpret_cast<const void*>(&SysAllocStringLen),
    reinterpret_cast<const void*>(&SysAllocStringByteLen),
    reinterpret_cast<const void*>(&SysReAllocString),
    reinterpret_cast<const void*>(&SysReAllocStringLen),
    reinterpret_cast<const void*>(&SysFreeString),
    reinterpret_cast<const void*>(&SysStringLen),
    reinterpret_cast<const void*>(&SysStringByteLen),
    reinterpret_cast<const void*>(&VariantInit),
    reinterpret_cast<const void*>(&VariantClear),
    reinterpret_cast<const void*>(&VariantCopy),
    reinterpret_cast<const void*>(&VariantCopyInd),
    reinterpret_cast<const void*>(&VariantChangeType),
    reinterpret_cast<const void*>(&VariantChangeTypeEx),
    reinterpret_cast<const void*>(&SafeArrayCreate),
    reinterpret_cast<const void*>(&SafeArrayCreateVector),
    reinterpret_cast<const void*>(&SafeArrayDestroy),
    reinterpret_cast<const void*>(&SafeArrayLock),
    reinterpret_cast<const void*>(&SafeArrayUnlock),
    reinterpret_cast<const void*>(&SafeArrayAccessData),
    reinterpret_cast<const void*>(&SafeArrayUnaccessData),
    reinterpret_cast<const void*>(&SafeArrayGetDim),
    reinterpret_cast<const void*>(&SafeArrayGetElemsize),
    reinterpret_cast<const void*>(&SafeArrayGetLBound),
    reinterpret_cast<const void*>(&SafeArrayGetUBound),
    reinterpret_cast<const void*>(&SafeArrayGetVartype),
    reinterpret_cast<const void*>(&SafeArrayPutElement),
    reinterpret_cast<const void*>(&SafeArrayGetElement),
    reinterpret_cast<const void*>(&SafeArrayPtrOfIndex),
    reinterpret_cast<const void*>(&SafeArrayCopy),
    reinterpret_cast<const void*>(&SystemTimeToVariantTime),
    reinterpret_cast<const void*>(&VariantTimeToSystemTime),
    reinterpret_cast<const void*>(&CoInitialize),
    reinterpret_cast<const void*>(&CoInitializeEx),
    reinterpret_cast<const void*>(&CoUninitialize),
    reinterpret_cast<const void*>(&CoRegisterClassObject),
    reinterpret_cast<const void*>(&CoRevokeClassObject),
    reinterpret_cast<const void*>(&CoGetClassObject),
    reinterpret_cast<const void*>(&CoCreateInstance),
    reinterpret_cast<const void*>(&DllGetClassObject),
    reinterpret_cast<const void*>(&DllCanUnloadNow),
    reinterpret_cast<const void*>(&DllRegisterServer),
    reinterpret_cast<const void*>(&DllUnregisterServer),
};

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "installed host: %s (0x%08X)\n", what, static_cast<unsigned>(hr));
    return 1;
}

DISPID IdOf(IDispatch* object, const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// Writes a property by name as text (the engine converts it) and reads it back as a number.
HRESULT PutAndGetByName(IDispatch* object, const char16_t* name, const char16_t* text,
                        VARIANT* value) {
    const DISPID id = IdOf(object, name);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(text);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&arg, &named, 1, 1};
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put,
                                nullptr, nullptr, nullptr);
    VariantClear(&arg);
    if (FAILED(hr))
        return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value,
                          nullptr, nullptr);
}

int Run() {
    CComPtr<IClassFactory> factory;
    HRESULT hr =
        DllGetClassObject(CLSID_KvRed, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return Fail("DllGetClassObject failed", hr);
    CComPtr<IKvRed> red;
    hr = factory->CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red));
    if (FAILED(hr))
        return Fail("CreateInstance failed", hr);

    BSTR version = nullptr;
    hr = red->GetRedlineVersion(&version);
    const UINT versionLength = SysStringLen(version);
    SysFreeString(version);
    if (FAILED(hr) || versionLength == 0)
        return Fail("GetRedlineVersion gave no version", hr);

    red->put_Monochrome(1);
    LONG monochrome = 0;
    hr = red->get_Monochrome(&monochrome);
    if (FAILED(hr) || monochrome != 1)
        return Fail("Monochrome did not read back", hr);

    VARIANT color;
    VariantInit(&color);
    hr = PutAndGetByName(red, u"MonoColor", u"255", &color);
    const bool colorOk = SUCCEEDED(hr) && color.vt == VT_I4 && color.lVal == 255;
    VariantClear(&color);
    if (!colorOk)
        return Fail("MonoColor by name did not read back", hr);
    return 0;
}

} // namespace

int main() {
    for (const void* call : kPublicCalls)
        if (call == nullptr)
            return Fail("a public call is missing", E_FAIL);
    const int rc = Run();
    if (rc != 0)
        return rc;
    if (DllCanUnloadNow() != S_OK)
        return Fail("objects outlive their release", S_FALSE);
    std::printf("installed host: KvRed created, properties read back\n");
    return 0;
}
