// Loads arbitrary bytes as a binary markup file through a page and repaints the page through the
// interface as a host does: the pre-draw pass into the engine's page bitmap and the pass of the
// selection onto a host's context, once with GDI and once through Direct2D, into bitmaps of 64 by
// 48 pixels. Some of the elements read are selected first, so that the second pass has elements,
// captions and a selection frame to draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../tests/support/FakeDispatch.h"
#include "../tests/support/GdiTestBitmap.h"
#include "MarkupRoundTrip.h"
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/gdi/Gdi.h"
#include "shared/EngineState.h"

namespace {

constexpr LONG kWidth = 64;
constexpr LONG kHeight = 48;
constexpr const char16_t* kDrawing = u"fuzz-draw.dwg";

// A sheet of 1000 by 750 page units shown whole in the bitmap. It lives as long as the process.
class SheetTransform final : public FakeDispatch<IPageTransform> {
public:
    SheetTransform() : FakeDispatch(IID_IPageTransform, FakeLifetime::Owner) {}
    HRESULT SetDescriptor(IDispatch*, LONG) override { return S_OK; }
    HRESULT IsRotated(SHORT* rotated) override {
        *rotated = 0;
        return S_OK;
    }
    HRESULT TransformPoint(LONG inverse, double* x, double* y, double*) override {
        const double f = inverse ? 1.0 / kScale : kScale;
        *x *= f;
        *y *= f;
        return S_OK;
    }
    HRESULT TransformVector(LONG inverse, double x, double, double, double* length) override {
        *length = x * (inverse ? 1.0 / kScale : kScale);
        return S_OK;
    }
    HRESULT GetPageRect(LONG, RECT* rect) override {
        *rect = RECT{0, 0, kWidth, kHeight};
        return S_OK;
    }

private:
    static constexpr double kScale = double(kWidth) / 1000.0;
};

// The engine, its page and the host's window (a memory context holding a 32-bit section) live
// as long as the process: a page's bitmap is made at the screen's size before it can be made
// small.
struct DrawFixture {
    DrawFixture() {
        IKvRed* object = nullptr;
        if (CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object)) != S_OK)
            std::abort();
        engine = static_cast<CKvRed*>(object);
        if (engine->OpenFile(CComBSTR(kDrawing)) != S_OK)
            std::abort();
        page = engine->GetActiveFile();
        page->m_pTransform.Release();
        page->m_pTransform.Attach(new SheetTransform());
        if (engine->SetBackImageSize(kWidth, kHeight) != S_OK || window.Bits() == nullptr)
            std::abort();
    }
    LONG Window() const { return static_cast<LONG>(HandleValue(window.Dc())); }

    CKvRed* engine = nullptr;
    CRedFile* page = nullptr;
    GdiTestBitmap window{kWidth, kHeight, 32, true};
};

DrawFixture& Fixture() {
    static DrawFixture fixture;
    return fixture;
}

// Every third element is selected; the first of them is selected as a host selects one, with
// its frame.
void SelectSome(CKvRed& engine, CRedFile& page) {
    CRedUser* user = page.GetCurrentUser();
    if (user == nullptr)
        return;
    bool first = true;
    for (int i = 0; i < user->GetElementCount(); i += 3) {
        CRedElement* e = user->GetElement(i);
        if (first)
            user->SelectElement(e->Handle);
        e->Selected = 1;
        first = false;
    }
    engine.State().m_ElementSelected = first ? 0 : 1;
}

void Repaint(CKvRed& engine, LONG window, LONG direct2D) {
    engine.put_EnableDirect2D(direct2D);
    LONG memory = 0;
    engine.get_DibDC(&memory);
    CComBSTR drawing(kDrawing);
    engine.OnDraw(drawing, memory, 0xFFFFFF, 1, 0, 0, nullptr);
    engine.OnDraw(drawing, window, 0xFFFFFF, 0, 3, -2, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DrawFixture& f = Fixture();
    CKvRed& engine = *f.engine;
    // Each input meets an empty page, as a host empties one.
    if (engine.put_XmlData(CComBSTR(u"<VantrellMarkup><Header/><Users/></VantrellMarkup>")) != S_OK)
        std::abort();
    f.page->m_DirectionX = 1;
    f.page->m_DirectionY = 1;
    if (Load(engine.State(), *f.page, data, size)) {
        CheckConsistent(*f.page);
        SelectSome(engine, *f.page);
    }
    engine.State().m_LastError = 0;
    for (LONG direct2D : {0, 1})
        Repaint(engine, f.Window(), direct2D);
    if (engine.State().m_pRenderTarget != nullptr || engine.State().m_ForceGdi == 0)
        std::abort(); // no render target outlives its pass
    return 0;
}
