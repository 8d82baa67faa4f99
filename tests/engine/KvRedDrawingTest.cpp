// Repaints through the interface: which pages and elements OnDraw hands to the drawer in each
// pass, the page offset, the Direct2D targets and their binding, the page bitmap's size, the
// snap marker, the per-element measurement text setting, and bad arguments.
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dFactory.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/EngineObjectTest.h"
#include "support/FakeDispatch.h"
#include "support/FakePageTransform.h"
#include "support/GdiTestBitmap.h"
#include "support/PackedDibBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// A page transform that notes, at each repaint, which render target the engine had current and
// whether GDI was forced: the page asks it for the page rectangle inside the pass.
class PassProbe final : public FakeDispatch<IPageTransform> {
public:
    explicit PassProbe(const EngineState& s)
        : FakeDispatch(IID_IPageTransform, FakeLifetime::LastRelease), m_State(s) {}
    struct Seen {
        ID2D1RenderTarget* target;
        BOOL forceGdi;
    };
    std::vector<Seen> Passes;
    IDispatch* Descriptor = nullptr;
    int DescriptorCalls = 0;
    RECT PageRect{0, 0, 200, 100};

    HRESULT SetDescriptor(IDispatch* descriptor, LONG flags) override {
        EXPECT_EQ(flags, -1);
        Descriptor = descriptor;
        ++DescriptorCalls;
        return S_OK;
    }
    HRESULT IsRotated(SHORT* rotated) override {
        *rotated = 0;
        return S_OK;
    }
    HRESULT TransformPoint(LONG, double*, double*, double*) override { return S_OK; }
    HRESULT TransformVector(LONG, double x, double, double, double* length) override {
        *length = x;
        return S_OK;
    }
    HRESULT GetPageRect(LONG, RECT* rect) override {
        Passes.push_back({m_State.m_pRenderTarget, m_State.m_ForceGdi});
        *rect = PageRect;
        return S_OK;
    }

private:
    ~PassProbe() override = default;
    const EngineState& m_State;
};

// A memory context holding a 32-bit top-down section of its own, white: a host's device context.
class HostBitmap : public GdiTestBitmap {
public:
    HostBitmap(int w, int h) : GdiTestBitmap(w, h, 32, true), m_Width(w) {
        for (int i = 0; i < w * h; ++i)
            Pixels()[i] = 0xFFFFFF;
    }
    LONG Value() const { return static_cast<LONG>(HandleValue(Dc())); }
    uint32_t Pixel(int x, int y) const { return Pixels()[y * m_Width + x] & 0xFFFFFF; }

private:
    uint32_t* Pixels() const { return reinterpret_cast<uint32_t*>(Bits()); }
    int m_Width;
};

// The pixel of a 24-bit bottom-up page bitmap, as 0xRRGGBB.
uint32_t PagePixel(HBITMAP dib, int x, int y) {
    BITMAP info{};
    if (GetObjectW(dib, sizeof(info), &info) == 0 || info.bmBits == nullptr)
        return 0xDEADBEEF;
    const auto* row = static_cast<const uint8_t*>(info.bmBits) +
                      size_t(info.bmHeight - 1 - y) * size_t(info.bmWidthBytes);
    const uint8_t* p = row + 3 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class KvRedDrawingTest : public EngineObjectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EngineObjectTest::SetUp());
        ASSERT_EQ(red->SetBackImageSize(200, 100), S_FALSE); // no page yet
        State().m_ScreenWidth = 200;
        State().m_ScreenHeight = 100;
    }

    // A page in the engine's table with one author and a probing transform.
    CRedFile* AddPage(const char16_t* drawing, PassProbe** probe = nullptr) {
        EngineState& s = State();
        auto* page = new CRedFile(&s);
        CopyFixedText(page->m_DrawingPath, drawing);
        page->m_DirectionX = 1;
        page->m_DirectionY = 1;
        page->AddUser(u"Ann");
        auto* transform = new PassProbe(s);
        page->m_pTransform.Release();
        page->m_pTransform.Attach(transform);
        if (probe != nullptr)
            *probe = transform;
        s.m_Files[s.m_FileCount++] = AdoptPage(page);
        return page;
    }
    static CRedElement* AddShape(CRedUser* user) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = ELEMENT_SHAPE;
        e->Box[0] = {10, 10, 0};
        e->Box[1] = {40, 30, 0};
        return e;
    }
    HRESULT Draw(const char16_t* name, LONG dc, LONG pre, LONG left = 0, LONG top = 0,
                 IDispatch* descriptor = nullptr) {
        CComBSTR b(name);
        return red->OnDraw(b, dc, 0xFFFFFF, pre, left, top, descriptor);
    }
    LONG DibDc() {
        LONG dc = 0;
        EXPECT_EQ(red->get_DibDC(&dc), S_OK);
        return dc;
    }
};

// The drawer notes the device's resolution on every element it is handed with a device context
// (past view culling): that shows which elements a pass drew.
std::string HandedToDrawer(const std::vector<CRedElement*>& elements) {
    std::string out;
    for (CRedElement* e : elements)
        out += e->DeviceDpi != 0 ? 'x' : '.';
    return out;
}
void ClearDpi(const std::vector<CRedElement*>& elements) {
    for (CRedElement* e : elements)
        e->DeviceDpi = 0;
}

TEST_F(KvRedDrawingTest, PreDrawTakesTheUnselectedAndThePostPassTheSelectionWithItsFrame) {
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* user = page->GetCurrentUser();
    std::vector<CRedElement*> e;
    for (int i = 0; i < 4; ++i)
        e.push_back(AddShape(user));
    e[3]->Associated = e[1]->Handle; // a caption of element 1
    ASSERT_EQ(user->SelectElement(e[1]->Handle), S_OK);
    ASSERT_NE(user->m_pFrame, nullptr);
    HostBitmap host(200, 100);

    ClearDpi(e);
    user->m_pFrame->DeviceDpi = 0;
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);
    EXPECT_EQ(HandedToDrawer(e), "x.x.");
    EXPECT_EQ(user->m_pFrame->DeviceDpi, 0u);

    ClearDpi(e);
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 0, 5, 7), S_OK);
    EXPECT_EQ(HandedToDrawer(e), ".x.x");
    EXPECT_NE(user->m_pFrame->DeviceDpi, 0u); // the frame with its grips

    // Vertex editing draws the selection with grips on its vertices and no frame.
    user->m_EditPoints = 1;
    ClearDpi(e);
    user->m_pFrame->DeviceDpi = 0;
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 0), S_OK);
    EXPECT_EQ(HandedToDrawer(e), ".x.x");
    EXPECT_EQ(user->m_pFrame->DeviceDpi, 0u);

    // Nothing selected: the post pass draws nothing.
    user->ClearSelectionMarks();
    user->m_EditPoints = 0;
    State().m_ElementSelected = 0;
    ClearDpi(e);
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 0), S_OK);
    EXPECT_EQ(HandedToDrawer(e), "....");
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 1), S_OK);
    EXPECT_EQ(HandedToDrawer(e), "xxxx");
}

// A host selects by handle, then repaints: the post pass draws that element with its frame.
TEST_F(KvRedDrawingTest, AHostSelectsByHandleAndThePostPassDrawsTheSelection) {
    EXPECT_EQ(red->SelectElement(0x10000000), E_FAIL); // no page
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* other = page->GetCurrentUser();
    CRedElement* foreign = AddShape(other);
    page->AddUser(u"Bob"); // now the current author
    CRedUser* user = page->GetCurrentUser();
    std::vector<CRedElement*> e = {AddShape(user), AddShape(user)};
    EXPECT_EQ(red->SelectElement(static_cast<LONG>(foreign->Handle)), E_FAIL);
    EXPECT_EQ(red->SelectElement(0x7777), E_FAIL);
    ASSERT_EQ(red->SelectElement(static_cast<LONG>(e[1]->Handle)), S_OK);
    EXPECT_EQ(State().m_ElementSelected, 1);
    EXPECT_EQ(State().m_DrawType, ELEMENT_SELECTION_FRAME);
    ASSERT_NE(user->m_pFrame, nullptr);
    HostBitmap host(200, 100);
    ClearDpi(e);
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 0), S_OK);
    EXPECT_EQ(HandedToDrawer(e), ".x");
    EXPECT_NE(user->m_pFrame->DeviceDpi, 0u);

    // The frame is drawn around its new box, though the extents of its last draw lie outside
    // the view (as after the selection moved).
    user->m_pFrame->Extents[0] = {-500, -500, 0};
    user->m_pFrame->Extents[1] = {-400, -400, 0};
    user->m_pFrame->DeviceDpi = 0;
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 0), S_OK);
    EXPECT_NE(user->m_pFrame->DeviceDpi, 0u);
}

// Whether any pixel of the box (inclusive, clipped to the picture) is not white.
bool HasInk(const HostBitmap& host, int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y <= std::min(y1, 99); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, 199); ++x)
            if (host.Pixel(x, y) != 0xFFFFFFu)
                return true;
    return false;
}

// What a user sees of the two passes, with GDI and through Direct2D: the pre-draw pass shows the
// unselected box only, the post pass the selected one only. Waits for the boxes' drawing: until
// the drawer has a branch for them, it cannot be seen.
TEST_F(KvRedDrawingTest, EachPassShowsItsOwnElements) {
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* user = page->GetCurrentUser();
    CRedElement* plain = AddShape(user);
    CRedElement* chosen = AddShape(user);
    chosen->Box[0] = {110, 10, 0};
    chosen->Box[1] = {150, 40, 0};
    for (CRedElement* e : {plain, chosen})
        e->Color = e->LineColor = 0x0000FF;
    if (plain->Draw(nullptr, DRAW_MODE_EXTENTS) == 0)
        GTEST_SKIP() << "boxes are not drawn yet";
    ASSERT_EQ(red->SelectElement(static_cast<LONG>(chosen->Handle)), S_OK);
    for (LONG direct2D : {0, 1}) {
        SCOPED_TRACE(direct2D);
        ASSERT_EQ(red->put_EnableDirect2D(direct2D), S_OK);
        HostBitmap pre(200, 100);
        ASSERT_EQ(Draw(u"a.dwg", pre.Value(), 1), S_OK);
        EXPECT_TRUE(HasInk(pre, 7, 7, 43, 33));
        EXPECT_FALSE(HasInk(pre, 100, 0, 199, 99));
        HostBitmap post(200, 100);
        ASSERT_EQ(Draw(u"a.dwg", post.Value(), 0), S_OK);
        EXPECT_FALSE(HasInk(post, 0, 0, 90, 99));
        EXPECT_TRUE(HasInk(post, 107, 7, 153, 43));
    }
}

TEST_F(KvRedDrawingTest, PageOffsetOnlyInThePostPass) {
    PassProbe* probe = nullptr;
    CRedFile* page = AddPage(u"a.dwg", &probe);
    probe->PageRect = {0, 0, 200, 100};
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1, 30, 40), S_OK);
    EXPECT_EQ(State().m_FileLeft, 0);
    EXPECT_EQ(State().m_FileTop, 0);
    EXPECT_EQ(page->m_ViewMin.x, 0.0);
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 0, 30, 40), S_OK);
    EXPECT_EQ(State().m_FileLeft, 30);
    EXPECT_EQ(State().m_FileTop, 40);
    // The view the page culls against moves with the offset.
    EXPECT_EQ(page->m_ViewMin.x, 30.0);
    EXPECT_EQ(page->m_ViewMin.y, 40.0);
    EXPECT_EQ(page->m_ViewMax.x, 230.0);
}

TEST_F(KvRedDrawingTest, OnlyPagesOfTheNameAreDrawnAndTheLastBecomesActive) {
    PassProbe *a = nullptr, *b = nullptr, *c = nullptr;
    AddPage(u"a.dwg", &a);
    AddPage(u"b.dwg", &b);
    AddPage(u"a.dwg", &c);
    State().m_ActiveFile = 1;
    State().m_ElementSelected = 1;
    IDispatch* descriptor = static_cast<IDispatch*>(b); // passed on, never called
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1, 0, 0, descriptor), S_OK);
    EXPECT_EQ(a->Passes.size(), 1u);
    EXPECT_EQ(b->Passes.size(), 0u);
    EXPECT_EQ(c->Passes.size(), 1u);
    EXPECT_EQ(a->Descriptor, descriptor);
    EXPECT_EQ(c->Descriptor, descriptor);
    EXPECT_EQ(State().m_ActiveFile, 2);
    EXPECT_EQ(State().m_ElementSelected, 0); // another page became active
    // The memory context holds the bitmap of the page drawn last.
    EXPECT_EQ(GetCurrentObject(State().m_hMemDC, OBJ_BITMAP), State().m_Files[2]->m_hDib);

    // Names compare whole and with case; an unknown name draws nothing and changes nothing.
    for (const char16_t* name : {u"A.DWG", u"a.dw", u"", u"nothing"}) {
        ASSERT_EQ(Draw(name, DibDc(), 1), S_OK);
        EXPECT_EQ(State().m_ActiveFile, 2);
    }
    ASSERT_EQ(red->OnDraw(nullptr, DibDc(), 0, 1, 0, 0, nullptr), S_OK);
    EXPECT_EQ(a->Passes.size(), 1u);
    EXPECT_EQ(b->Passes.size(), 0u);

    // SetDescriptor: the same pages, made active without touching the selection state.
    State().m_ElementSelected = 1;
    CComBSTR name(u"b.dwg");
    ASSERT_EQ(red->SetDescriptor(name, descriptor), S_OK);
    EXPECT_EQ(b->Descriptor, descriptor);
    EXPECT_EQ(b->Passes.size(), 0u);
    EXPECT_EQ(State().m_ActiveFile, 1);
    EXPECT_EQ(State().m_ElementSelected, 1);
    CComBSTR none(u"none");
    ASSERT_EQ(red->SetDescriptor(none, descriptor), S_OK);
    EXPECT_EQ(State().m_ActiveFile, 1);
}

TEST_F(KvRedDrawingTest, DirectTwoDOnlyInsideThePreDrawPass) {
    PassProbe* probe = nullptr;
    AddPage(u"a.dwg", &probe);
    ASSERT_EQ(red->put_EnableDirect2D(1), S_OK);
    HostBitmap host(200, 100);

    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 0), S_OK);
    ASSERT_EQ(Draw(u"a.dwg", host.Value(), 1), S_OK);
    ASSERT_EQ(red->put_EnableDirect2D(0), S_OK);
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);

    const EngineState& s = State();
    ASSERT_NE(s.m_pMemDCTarget, nullptr);
    ASSERT_NE(s.m_pHostDCTarget, nullptr);
    ASSERT_EQ(probe->Passes.size(), 4u);
    EXPECT_EQ(probe->Passes[0].target, s.m_pMemDCTarget);
    EXPECT_EQ(probe->Passes[0].forceGdi, 0);
    EXPECT_EQ(probe->Passes[1].target, nullptr); // the post pass is GDI's
    EXPECT_EQ(probe->Passes[1].forceGdi, 1);
    EXPECT_EQ(probe->Passes[2].target, s.m_pHostDCTarget);
    EXPECT_EQ(probe->Passes[3].target, nullptr); // switched off again
    // Outside a pass no target is current and GDI is forced.
    EXPECT_EQ(s.m_pRenderTarget, nullptr);
    EXPECT_EQ(s.m_ForceGdi, 1);
}

// On a machine without Direct2D the repaint is GDI's.
TEST_F(KvRedDrawingTest, WithoutDirect2DThePreDrawPassIsGdis) {
    PassProbe* probe = nullptr;
    AddPage(u"a.dwg", &probe);
    ASSERT_EQ(red->put_EnableDirect2D(1), S_OK);
    RegisterBuiltinModule(u"D2D1.DLL", nullptr);
    const HRESULT drawn = Draw(u"a.dwg", DibDc(), 1);
    RegisterBuiltinModule(u"D2D1.DLL", &D2D1ModuleProc);
    ASSERT_EQ(drawn, S_OK);
    ASSERT_EQ(probe->Passes.size(), 1u);
    EXPECT_EQ(probe->Passes[0].target, nullptr);
    EXPECT_EQ(probe->Passes[0].forceGdi, 1);
    EXPECT_EQ(State().m_pMemDCTarget, nullptr);
}

TEST_F(KvRedDrawingTest, TheMemoryTargetIsMadeOnceAndBoundAgainOnlyForAnotherBitmap) {
    CRedFile* a = AddPage(u"a.dwg");
    CRedFile* b = AddPage(u"b.dwg");
    ASSERT_EQ(red->put_EnableDirect2D(1), S_OK);
    const EngineState& s = State();
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);
    ID2D1DCRenderTarget* first = s.m_pMemDCTarget;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.m_MemDCTargetBitmap, a->m_hDib);
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);
    EXPECT_EQ(s.m_pMemDCTarget, first);
    // Another page's bitmap in the memory context: the same target, bound to it.
    ASSERT_EQ(Draw(u"b.dwg", DibDc(), 1), S_OK);
    EXPECT_EQ(s.m_pMemDCTarget, first);
    EXPECT_EQ(s.m_MemDCTargetBitmap, b->m_hDib);
    EXPECT_EQ(s.m_pHostDCTarget, nullptr);
}

// After the page bitmap grows, Direct2D reaches its new pixels: the target is bound to the new
// bitmap at its new size, not clipped to the rectangle of the one it replaced.
TEST_F(KvRedDrawingTest, TheMemoryTargetFollowsANewPageBitmap) {
    CRedFile* page = AddPage(u"a.dwg");
    ASSERT_EQ(red->put_EnableDirect2D(1), S_OK);
    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);
    ASSERT_EQ(red->SetBackImageSize(400, 300), S_OK);
    EXPECT_EQ(State().m_ScreenWidth, 400);
    EXPECT_EQ(State().m_ScreenHeight, 300);
    ASSERT_NE(page->m_hDib, nullptr);
    // Until the next repaint the memory context holds its first bitmap, not the page's.
    EXPECT_NE(GetCurrentObject(State().m_hMemDC, OBJ_BITMAP), page->m_hDib);
    BITMAP info{};
    ASSERT_NE(GetObjectW(page->m_hDib, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 400);
    EXPECT_EQ(info.bmHeight, 300);
    EXPECT_EQ(info.bmBitsPixel, 24);

    ASSERT_EQ(Draw(u"a.dwg", DibDc(), 1), S_OK);
    EXPECT_EQ(GetCurrentObject(State().m_hMemDC, OBJ_BITMAP), page->m_hDib);
    ID2D1DCRenderTarget* target = State().m_pMemDCTarget;
    ASSERT_NE(target, nullptr);
    target->BeginDraw();
    const D2D1_COLOR_F ink{1.0f, 0.0f, 0.0f, 1.0f};
    target->Clear(&ink);
    ASSERT_EQ(target->EndDraw(), S_OK);
    EXPECT_EQ(PagePixel(page->m_hDib, 10, 10), 0xFF0000u);
    EXPECT_EQ(PagePixel(page->m_hDib, 390, 290), 0xFF0000u); // beyond the old 200 x 100
}

TEST_F(KvRedDrawingTest, SetBackImageSizeCases) {
    CRedFile* page = AddPage(u"a.dwg");
    const HBITMAP original = page->m_hDib;
    ASSERT_NE(original, nullptr);
    struct Case {
        ULONG w, h;
        HRESULT result;
    };
    const Case refused[] = {
        {200, 100, S_OK}, // the size it has: nothing happens
        {0, 100, E_INVALIDARG},
        {200, 0, E_INVALIDARG},
        {0xFFFFFFFFu, 100, E_INVALIDARG}, // -1 as a whole number
        {0x80000000u, 0x80000000u, E_INVALIDARG},
        {100000, 100000, E_OUTOFMEMORY}, // tens of gigabytes
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(red->SetBackImageSize(c.w, c.h), c.result);
        EXPECT_EQ(page->m_hDib, original);
        EXPECT_EQ(State().m_ScreenWidth, 200);
        EXPECT_EQ(State().m_ScreenHeight, 100);
    }
    // Shared-surface mode keeps the size.
    State().m_SharedSurface = 1;
    EXPECT_EQ(red->SetBackImageSize(300, 300), S_OK);
    EXPECT_EQ(State().m_ScreenWidth, 200);
    State().m_SharedSurface = 0;
    // The active slot empty: S_FALSE.
    State().m_ActiveFile = 5;
    EXPECT_EQ(red->SetBackImageSize(300, 300), S_FALSE);
    EXPECT_EQ(State().m_ScreenWidth, 200);
}

TEST_F(KvRedDrawingTest, BadDeviceContextsAndCreateDib) {
    CRedFile* page = AddPage(u"a.dwg");
    AddShape(page->GetCurrentUser());
    for (LONG enable : {0, 1}) {
        ASSERT_EQ(red->put_EnableDirect2D(enable), S_OK);
        for (LONG dc : {LONG(0), LONG(12345), LONG(-1), LONG(0x7FFFFFFF)}) {
            SCOPED_TRACE(std::to_string(enable) + " " + std::to_string(dc));
            for (LONG pre : {1, 0})
                EXPECT_EQ(Draw(u"a.dwg", dc, pre, -5, INT_MAX), S_OK);
            EXPECT_EQ(red->Snap(dc, 1, 2, 0xFF, 10, 10), S_OK);
            EXPECT_EQ(red->Snap(dc, 0, 2, 0xFF, 10, 10), S_OK);
        }
    }
    EXPECT_EQ(State().m_pRenderTarget, nullptr);
    EXPECT_EQ(State().m_ForceGdi, 1);
    // CreateDib does nothing, whatever it is given.
    for (LONG v : {LONG(0), LONG(-7), LONG(INT_MAX), LONG(INT_MIN)}) {
        EXPECT_EQ(red->CreateDib(v, v), S_OK);
        EXPECT_EQ(State().m_ScreenWidth, 200);
        EXPECT_EQ(State().m_ScreenHeight, 100);
    }
}

TEST_F(KvRedDrawingTest, ShowMeasureTextPerElement) {
    CRedFile* page = AddPage(u"a.dwg");
    CRedElement* e = AddShape(page->GetCurrentUser());
    const LONG handle = static_cast<LONG>(e->Handle);
    struct Case {
        LONG put;
        LONG get;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, 0, ELEMENT_FLAG_HIDE_MEASURE_TEXT},
        {2, 2, ELEMENT_FLAG_SHOW_MEASURE_TEXT},
        {1, 1, 0},
        {7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.put);
        e->Flags |= ELEMENT_FLAG_HIDE_MEASURE_TEXT | ELEMENT_FLAG_SHOW_MEASURE_TEXT | 0x1000;
        ASSERT_EQ(red->put_ShowMeasureText(handle, c.put), S_OK);
        EXPECT_EQ(e->Flags & (ELEMENT_FLAG_HIDE_MEASURE_TEXT | ELEMENT_FLAG_SHOW_MEASURE_TEXT),
                  c.flags);
        EXPECT_NE(e->Flags & 0x1000, 0u); // other flags stay
        LONG value = -1;
        ASSERT_EQ(red->get_ShowMeasureText(handle, &value), S_OK);
        EXPECT_EQ(value, c.get);
    }
    // Hide wins over show when both are set.
    e->Flags |= ELEMENT_FLAG_HIDE_MEASURE_TEXT | ELEMENT_FLAG_SHOW_MEASURE_TEXT;
    LONG value = -1;
    ASSERT_EQ(red->get_ShowMeasureText(handle, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(red->get_ShowMeasureText(handle, nullptr), E_POINTER);
    EXPECT_EQ(red->get_ShowMeasureText(0x7777, &value), E_POINTER);
    EXPECT_EQ(red->put_ShowMeasureText(0x7777, 1), E_POINTER);
}

TEST_F(KvRedDrawingTest, SnapMarkerIsDrawnAndTakenAway) {
    AddPage(u"a.dwg");
    HostBitmap host(40, 40);
    struct Case {
        SHORT kind;
        int x, y; // a pixel of the figure
    };
    const Case cases[] = {{2, 15, 20}, {1, 20, 20}, {16, 16, 16}, {4, 20, 15}, {8, 15, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(red->Snap(host.Value(), 1, c.kind, 0x0000FF, 20, 20), S_OK);
        EXPECT_EQ(host.Pixel(c.x, c.y), 0xFF0000u); // COLORREF red is 0x0000FF
        EXPECT_EQ(host.Pixel(2, 2), 0xFFFFFFu);
        ASSERT_EQ(red->Snap(host.Value(), 0, c.kind, 0x0000FF, 0, 0), S_OK);
        for (int y = 10; y < 31; ++y)
            for (int x = 10; x < 31; ++x)
                ASSERT_EQ(host.Pixel(x, y), 0xFFFFFFu) << x << "," << y;
    }
    // A kind without a figure draws nothing.
    ASSERT_EQ(red->Snap(host.Value(), 1, 3, 0x0000FF, 20, 20), S_OK);
    EXPECT_EQ(host.Pixel(15, 20), 0xFFFFFFu);
    // Far outside any view: nothing, and no overflow.
    EXPECT_EQ(red->Snap(host.Value(), 1, 2, 0x0000FF, INT_MIN, INT_MAX), S_OK);
}

// ---------------------------------------------------------------------------------------------
// What a render target cannot show (note icons, metafile pictures) after a Direct2D pre-draw

// A metafile that fills the square (0, 0)-(100, 100) with the colour; with invert set it turns the
// pixels under it to their inverse instead, so that a second drawing would take it away again.
std::vector<uint8_t> SquareMetafile(COLORREF color, bool invert = false) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(color);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    if (invert)
        SetROP2(dc, R2_NOT);
    Rectangle(dc, 0, 0, 100, 100);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(emf);
    return bytes;
}

// A packed 24-bit DIB of 2 by 2 black pixels.
std::vector<uint8_t> BlackDib() {
    return PackedDib24(2, 2);
}

struct ElementKind {
    const char* name;
    int16_t type;
    int16_t subType;
};

// The kinds Direct2D cannot draw, and a bitmap picture, which is drawn with GDI inside the pass.
constexpr ElementKind kGdiOnlyKinds[] = {
    {"note", ELEMENT_NOTE, 0},
    {"text note", ELEMENT_TEXT, TEXT_NOTE},
    {"metafile", ELEMENT_PICTURE, PICTURE_METAFILE},
    {"symbol", ELEMENT_PICTURE, PICTURE_SYMBOL},
    {"stamp", ELEMENT_PICTURE, PICTURE_STAMP},
};
constexpr ElementKind kBitmapPicture = {"bitmap", ELEMENT_PICTURE, PICTURE_DIB};

CRedElement* AddKind(CRedUser* user, const ElementKind& kind, int left, int top, int size,
                     const std::vector<uint8_t>& picture = SquareMetafile(0x000000)) {
    CRedElement* e = nullptr;
    EXPECT_EQ(user->NewElement(&e), 1);
    e->Type = kind.type;
    e->SubType = kind.subType;
    e->Box[0] = {double(left), double(top), 0};
    e->Box[1] = {double(left + size), double(top + size), 0};
    if (kind.type != ELEMENT_PICTURE) {
        EXPECT_TRUE(e->SetText(u"Look here", true));
        return e;
    }
    const std::vector<uint8_t> bytes = kind.subType == PICTURE_DIB ? BlackDib() : picture;
    EXPECT_TRUE(e->SetData(bytes.data(), uint32_t(bytes.size())));
    return e;
}

// Unselected notes, text notes and metafile pictures show in the pre-draw pass whether it goes
// through Direct2D or GDI, each inside its own box only, and the pass leaves no target current.
TEST_F(KvRedDrawingTest, PreDrawShowsNotesAndMetafilePicturesWithAndWithoutDirect2D) {
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* user = page->GetCurrentUser();
    std::vector<ElementKind> kinds(std::begin(kGdiOnlyKinds), std::end(kGdiOnlyKinds));
    kinds.push_back(kBitmapPicture);
    for (size_t i = 0; i < kinds.size(); ++i)
        AddKind(user, kinds[i], 5 + 32 * int(i), 10, 24);
    for (LONG direct2D : {0, 1}) {
        SCOPED_TRACE(direct2D);
        ASSERT_EQ(red->put_EnableDirect2D(direct2D), S_OK);
        HostBitmap host(200, 100);
        ASSERT_EQ(Draw(u"a.dwg", host.Value(), 1), S_OK);
        for (size_t i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(kinds[i].name);
            const int left = 5 + 32 * int(i);
            EXPECT_TRUE(HasInk(host, left, 10, left + 24, 34));
        }
        EXPECT_FALSE(HasInk(host, 0, 0, 199, 7));
        EXPECT_FALSE(HasInk(host, 0, 37, 199, 99));
        EXPECT_EQ(State().m_pRenderTarget, nullptr);
        EXPECT_EQ(State().m_ForceGdi, 1);
        EXPECT_EQ(State().m_pHostDCTarget != nullptr, direct2D != 0); // Direct2D was used
    }
}

// Each element is drawn once per repaint: a metafile that inverts what lies under it is black
// after the pre-draw pass when unselected, and after the second pass only when selected (with an
// attached note, which follows its selection). The second pass leaves the unselected one alone.
TEST_F(KvRedDrawingTest, NotesAndMetafilePicturesAreDrawnOncePerRepaint) {
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* user = page->GetCurrentUser();
    const std::vector<uint8_t> inverting =
        SquareMetafile(0x0000FF, true); // red, were it not inverting
    const ElementKind& metafile = kGdiOnlyKinds[2];
    AddKind(user, metafile, 10, 10, 30, inverting);
    CRedElement* chosen = AddKind(user, metafile, 110, 10, 30, inverting);
    CRedElement* caption = AddKind(user, kGdiOnlyKinds[0], 160, 60, 20);
    caption->Associated = chosen->Handle;
    ASSERT_EQ(red->SelectElement(static_cast<LONG>(chosen->Handle)), S_OK);
    for (LONG direct2D : {0, 1}) {
        SCOPED_TRACE(direct2D);
        ASSERT_EQ(red->put_EnableDirect2D(direct2D), S_OK);
        HostBitmap host(200, 100);
        ASSERT_EQ(Draw(u"a.dwg", host.Value(), 1), S_OK);
        EXPECT_EQ(host.Pixel(25, 25), 0x000000u);
        EXPECT_FALSE(HasInk(host, 100, 0, 199, 99));
        ASSERT_EQ(Draw(u"a.dwg", host.Value(), 0), S_OK);
        EXPECT_EQ(host.Pixel(25, 25), 0x000000u);
        EXPECT_EQ(host.Pixel(125, 25), 0x000000u);
        EXPECT_TRUE(HasInk(host, 160, 60, 180, 80));
    }
}

// Among themselves the notes and pictures keep the list order: the later one lies on top.
TEST_F(KvRedDrawingTest, NotesAndMetafilePicturesKeepTheirOrder) {
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* user = page->GetCurrentUser();
    AddKind(user, kGdiOnlyKinds[2], 10, 10, 40, SquareMetafile(0x0000FF));
    AddKind(user, kGdiOnlyKinds[4], 30, 30, 40, SquareMetafile(0xFF0000));
    for (LONG direct2D : {0, 1}) {
        SCOPED_TRACE(direct2D);
        ASSERT_EQ(red->put_EnableDirect2D(direct2D), S_OK);
        HostBitmap host(200, 100);
        ASSERT_EQ(Draw(u"a.dwg", host.Value(), 1), S_OK);
        EXPECT_EQ(host.Pixel(20, 20), 0xFF0000u); // the red one alone
        EXPECT_EQ(host.Pixel(40, 40), 0x0000FFu); // the blue one over it
    }
}

// Hidden, deleted, culled and switched-off notes and pictures stay off the page in both modes,
// as the drawer rules for every element.
TEST_F(KvRedDrawingTest, NotesAndMetafilePicturesThatAreNotShownDrawNothing) {
    struct Mark {
        const char* name;
        void (*apply)(CRedElement& e, EngineState& s);
    };
    const Mark marks[] = {
        {"none (shown)", [](CRedElement&, EngineState&) {}},
        {"hidden", [](CRedElement& e, EngineState&) { e.Hidden = 1; }},
        {"deleted", [](CRedElement& e, EngineState&) { e.IsDeleted = 1; }},
        {"culled",
         [](CRedElement& e, EngineState&) {
             e.Extents[0] = {-500, -500, 0};
             e.Extents[1] = {-400, -400, 0};
         }},
        {"layer off",
         [](CRedElement& e, EngineState& s) {
             e.Layer = 3;
             s.m_LayerEnable[3] = 0;
         }},
        {"markup off", [](CRedElement&, EngineState& s) { s.m_MouseDisabled = 1; }},
    };
    CRedFile* page = AddPage(u"a.dwg");
    CRedUser* user = page->GetCurrentUser();
    std::vector<CRedElement*> elements;
    for (size_t i = 0; i < std::size(kGdiOnlyKinds); ++i)
        elements.push_back(AddKind(user, kGdiOnlyKinds[i], 5 + 38 * int(i), 10, 30));
    for (const Mark& mark : marks) {
        SCOPED_TRACE(mark.name);
        for (LONG direct2D : {0, 1}) {
            SCOPED_TRACE(direct2D);
            ASSERT_EQ(red->put_EnableDirect2D(direct2D), S_OK);
            for (CRedElement* e : elements)
                mark.apply(*e, State());
            HostBitmap host(200, 100);
            ASSERT_EQ(Draw(u"a.dwg", host.Value(), 1), S_OK);
            const bool shown = &mark == &marks[0];
            for (size_t i = 0; i < elements.size(); ++i) {
                const int left = 5 + 38 * int(i);
                EXPECT_EQ(HasInk(host, left, 10, left + 30, 40), shown) << kGdiOnlyKinds[i].name;
            }
            for (CRedElement* e : elements) {
                e->Extents[0] = e->Extents[1] = Point3D{}; // never drawn: never culled
                e->Hidden = 0;
                e->IsDeleted = 0;
                e->Layer = 0;
            }
            State().m_LayerEnable[3] = 1;
            State().m_MouseDisabled = 0;
        }
    }
}

} // namespace
