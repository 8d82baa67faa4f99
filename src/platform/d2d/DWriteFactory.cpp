/*
 * Makes DirectWrite factories and passes their requests for text formats on to a table of
 * functions installed at run time. SetDWriteTextServices has to run before a format can be made;
 * until then valid requests get E_NOTIMPL. The table is shared by all factories.
 */
#include "platform/d2d/DWriteFactory.h"

#include <atomic>
#include <cmath>
#include <new>

#include "platform/d2d/DWriteTextServices.h"

namespace {
std::atomic<const DWriteTextServices*> g_textServices{nullptr};
} // namespace

// Only the pointer is kept, so the table must outlive its use. Null takes the services out again.
void SetDWriteTextServices(const DWriteTextServices* services) {
    g_textServices.store(services);
}

const DWriteTextServices* GetDWriteTextServices() {
    return g_textServices.load();
}

DWriteFactory* DWriteFactory::Create() {
    return new (std::nothrow) DWriteFactory();
}

HRESULT DWriteFactory::QueryInterface(REFIID riid, void** ppvObject) {
    return Answer(riid, ppvObject, {&IID_IDWriteFactory});
}

HRESULT DWriteFactory::CreateTextFormat(const WCHAR* fontFamilyName,
                                        IDWriteFontCollection* fontCollection,
                                        DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
                                        DWRITE_FONT_STRETCH fontStretch, FLOAT fontSize,
                                        const WCHAR* localeName, IDWriteTextFormat** textFormat) {
    if (textFormat == nullptr) {
        return E_POINTER;
    }
    *textFormat = nullptr;
    // Only the system's own fonts are offered.
    if (fontFamilyName == nullptr || localeName == nullptr || fontCollection != nullptr ||
        !std::isfinite(fontSize) || !(fontSize > 0.0f)) {
        return E_INVALIDARG;
    }
    // Read once into a local, so the check and the call use the same table even if another thread
    // installs a different one in between.
    const DWriteTextServices* services = GetDWriteTextServices();
    if (services == nullptr || services->createTextFormat == nullptr) {
        return E_NOTIMPL;
    }
    return services->createTextFormat(fontFamilyName, fontWeight, fontStyle, fontStretch, fontSize,
                                      localeName, textFormat);
}

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE factoryType, REFIID iid, IUnknown** factory) {
    if (factory == nullptr) {
        return E_POINTER;
    }
    *factory = nullptr;
    // The type is checked for range and has no other effect; each successful call makes a new
    // factory.
    if (factoryType > DWRITE_FACTORY_TYPE_ISOLATED) {
        return E_INVALIDARG;
    }
    if (iid != IID_IDWriteFactory && iid != IID_IUnknown) {
        return E_NOINTERFACE;
    }
    DWriteFactory* made = DWriteFactory::Create();
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    *factory = made;
    // The caller receives the reference the object was created with, so no AddRef is needed.
    return S_OK;
}
