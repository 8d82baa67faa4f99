// The Direct2D stand-in's objects: loading the factory, the engine's set-up sequence, stroke
// styles, path geometries and their sinks, and the DirectWrite factory with its text seam.
#include <cstring>

#include "platform/d2d/DWriteTextServices.h"
#include "support/D2dTestTarget.h"

namespace {

// Loads the Direct2D entry point by name, creates objects through it, and checks both the result
// codes and what the objects report afterwards. The tests take a factory either straight from the
// exported function or from a shared helper, then make stroke styles, render targets or path
// geometries with it. A geometry is described through a sink that has to be closed before the path
// can be used, and fills are judged by single pixels of a test bitmap. Text depends on a pair of
// callbacks, which the last test installs and removes around one drawing.
const D2D1_DASH_STYLE kSlotOrder[] = {D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DOT,
                                      D2D1_DASH_STYLE_DASH, D2D1_DASH_STYLE_DASH_DOT,
                                      D2D1_DASH_STYLE_DASH_DOT_DOT};

TEST(D2dFactoryTest, EngineSetUpMakesFactoryFiveStylesAndTextFactory) {
    // The calls of the engine's lazy set-up, in its order.
    HMODULE module = LoadLibraryW(u"D2D1.DLL");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<PFN_D2D1CreateFactory>(
        reinterpret_cast<void*>(GetProcAddress(module, "D2D1CreateFactory")));
    ASSERT_NE(create, nullptr);
    void* made = nullptr;
    ASSERT_EQ(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &made), S_OK);
    CComPtr<ID2D1Factory> factory;
    // Attach takes over the reference that the creating call handed out and adds none, so the
    // smart pointer's one release balances it.
    factory.Attach(static_cast<ID2D1Factory*>(made));

    CComPtr<ID2D1StrokeStyle> styles[5];
    for (int i = 0; i < 5; ++i) {
        const D2D1_STROKE_STYLE_PROPERTIES p = RoundStrokeProperties(kSlotOrder[i]);
        ASSERT_EQ(factory->CreateStrokeStyle(p, nullptr, 0, &styles[i]), S_OK);
    }
    CComPtr<IUnknown> text;
    ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &text), S_OK);
    CComPtr<IDWriteFactory> writeFactory;
    // The text factory arrives as a plain IUnknown, and asking it for its real interface adds a
    // second reference that writeFactory owns.
    ASSERT_EQ(text->QueryInterface(IID_IDWriteFactory, reinterpret_cast<void**>(&writeFactory)),
              S_OK);

    for (int i = 0; i < 5; ++i) {
        // Slot 1 is DOT and slot 2 is DASH, the reverse of their order in the enumeration, so a
        // slot number cannot be cast to a dash style and has to go through the table.
        EXPECT_EQ(styles[i]->GetDashStyle(), kSlotOrder[i]);
        EXPECT_EQ(styles[i]->GetStartCap(), D2D1_CAP_STYLE_ROUND);
        EXPECT_EQ(styles[i]->GetEndCap(), D2D1_CAP_STYLE_ROUND);
        EXPECT_EQ(styles[i]->GetDashCap(), D2D1_CAP_STYLE_ROUND);
        EXPECT_EQ(styles[i]->GetLineJoin(), D2D1_LINE_JOIN_ROUND);
        EXPECT_EQ(styles[i]->GetMiterLimit(), 10.0f);
        EXPECT_EQ(styles[i]->GetDashOffset(), 0.0f);
        // The dash count covers custom dashes only, so a dotted or dashed built-in style still
        // reports zero.
        EXPECT_EQ(styles[i]->GetDashesCount(), 0u);
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(D2dFactoryTest, EntryPointChecksItsArguments) {
    HMODULE module = LoadLibraryW(u"d2d1");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<PFN_D2D1CreateFactory>(
        reinterpret_cast<void*>(GetProcAddress(module, "D2D1CreateFactory")));
    ASSERT_NE(create, nullptr);
    // A non-null start value proves that the refused call clears the output itself; with nullptr
    // here the check below would pass even if nothing were written.
    void* made = reinterpret_cast<void*>(1);
    EXPECT_EQ(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_IDispatch, nullptr, &made),
              E_NOINTERFACE);
    EXPECT_EQ(made, nullptr);
    // Only the single-threaded and multi-threaded types exist, and 7 is neither.
    EXPECT_EQ(create(D2D1_FACTORY_TYPE(7), IID_ID2D1Factory, nullptr, &made), E_INVALIDARG);
    EXPECT_EQ(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, nullptr),
              E_POINTER);
    const D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_INFORMATION};
    // Asking for IUnknown must give the same object: the query below returns the same address and
    // adds a second reference.
    ASSERT_EQ(create(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_IUnknown, &options, &made), S_OK);
    auto* unknown = static_cast<IUnknown*>(made);
    void* asFactory = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_ID2D1Factory, &asFactory), S_OK);
    EXPECT_EQ(asFactory, made);
    EXPECT_EQ(unknown->QueryInterface(IID_ID2D1RenderTarget, &asFactory), E_NOINTERFACE);
    // Two references are open here, one from the creation and one from the successful query. The
    // refused query added none, so the releases count 1 and then 0, and neither pointer may be
    // used after that.
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(GetProcAddress(module, "D2D1CreateDevice"), nullptr);
    FreeLibrary(module);
}

TEST(D2dFactoryTest, RenderTargetsNeedAPixelFormatThatWorksWithGdi) {
    CComPtr<ID2D1Factory> factory = LoadD2DFactory();
    ASSERT_TRUE(factory);
    struct Case {
        DXGI_FORMAT format;
        D2D1_ALPHA_MODE alpha;
        HRESULT result;
    };
    const Case cases[] = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE, S_OK},
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED, S_OK},
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_STRAIGHT, D2DERR_UNSUPPORTED_PIXEL_FORMAT},
        {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_IGNORE, D2DERR_UNSUPPORTED_PIXEL_FORMAT},
    };
    for (const Case& c : cases) {
        // The helper's properties stay the same in each round except for the pixel format, so the
        // result can depend on nothing else.
        D2D1_RENDER_TARGET_PROPERTIES p = GdiTargetProperties();
        p.pixelFormat = {c.format, c.alpha};
        CComPtr<ID2D1DCRenderTarget> target;
        EXPECT_EQ(factory->CreateDCRenderTarget(p, &target), c.result) << c.format << c.alpha;
        // A refusal must also leave the output pointer empty.
        EXPECT_EQ(bool(target), c.result == S_OK);
    }
    // With both arguments null, it is the missing output pointer that gets reported.
    EXPECT_EQ(factory->CreateDCRenderTarget(nullptr, nullptr), E_POINTER);
}

TEST(D2dFactoryTest, StrokeStylesRefuseWhatTheyCannotDraw) {
    CComPtr<ID2D1Factory> factory = LoadD2DFactory();
    ASSERT_TRUE(factory);
    // A custom dash style with a miter limit of 0.5, below the smallest one allowed. The calls
    // below vary the dashes or one field of it.
    const D2D1_STROKE_STYLE_PROPERTIES base{D2D1_CAP_STYLE_FLAT,
                                            D2D1_CAP_STYLE_FLAT,
                                            D2D1_CAP_STYLE_FLAT,
                                            D2D1_LINE_JOIN_MITER,
                                            0.5f,
                                            D2D1_DASH_STYLE_CUSTOM,
                                            1.0f};
    const FLOAT dashes[] = {3, 1, 0.5f};
    const FLOAT negative[] = {3, -1};
    CComPtr<ID2D1StrokeStyle> custom;
    ASSERT_EQ(factory->CreateStrokeStyle(base, dashes, 3, &custom), S_OK);
    EXPECT_EQ(custom->GetMiterLimit(), 1.0f); // at least 1
    ASSERT_EQ(custom->GetDashesCount(), 3u);
    // The buffer has one place more than the style has dashes and starts at 9, so the zero
    // expected in back[3] shows that the surplus is overwritten: 3, 1, 0.5, 0.
    FLOAT back[4] = {9, 9, 9, 9};
    custom->GetDashes(back, 4);
    EXPECT_EQ(back[2], 0.5f);
    EXPECT_EQ(back[3], 0.0f);

    CComPtr<ID2D1StrokeStyle> refused;
    EXPECT_EQ(factory->CreateStrokeStyle(base, negative, 2, &refused), E_INVALIDARG);
    // A custom style has to bring its own dashes, while a built-in style, tried next, must not
    // bring any.
    EXPECT_EQ(factory->CreateStrokeStyle(base, nullptr, 0, &refused), E_INVALIDARG);
    D2D1_STROKE_STYLE_PROPERTIES builtIn = base;
    builtIn.dashStyle = D2D1_DASH_STYLE_DASH;
    EXPECT_EQ(factory->CreateStrokeStyle(builtIn, dashes, 3, &refused), E_INVALIDARG);
    // No dashes are passed this time, so the cap value outside the enumeration is the only thing
    // left to refuse.
    builtIn.startCap = D2D1_CAP_STYLE(9);
    EXPECT_EQ(factory->CreateStrokeStyle(builtIn, nullptr, 0, &refused), E_INVALIDARG);
    EXPECT_EQ(factory->CreateStrokeStyle(nullptr, nullptr, 0, &refused), E_INVALIDARG);
    EXPECT_FALSE(refused);
}

TEST(D2dFactoryTest, SinkCallsOutOfOrderFailTheGeometry) {
    D2dTestTarget t(20, 20);
    auto black = t.Brush(ColorF(0, 0, 0));
    CComPtr<ID2D1PathGeometry> path;
    ASSERT_EQ(t.factory->CreatePathGeometry(&path), S_OK);
    CComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(path->Open(&sink), S_OK);
    CComPtr<ID2D1GeometrySink> second;
    // A path hands out one sink, and a second Open fails while the first sink is still being
    // written.
    EXPECT_EQ(path->Open(&second), D2DERR_WRONG_STATE);
    UINT32 count = 0;
    EXPECT_EQ(path->GetFigureCount(&count), D2DERR_WRONG_STATE); // not described yet
    sink->AddLine({5, 5});                                       // outside a figure
    sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
    // From here the calls describe a proper triangle (0, 0), (20, 0), (20, 20). It must not make
    // up for the stray line before it.
    sink->AddLine({20, 0});
    sink->AddLine({20, 20});
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // The sink's drawing calls return nothing, so an error among them is kept and comes out here;
    // closing again gives the same answer.
    EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);
    EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);
    // The path now counts as described, but with no figures, because the good triangle was dropped
    // along with the bad call.
    ASSERT_EQ(path->GetFigureCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    t.target->BeginDraw();
    t.target->FillGeometry(path, black);
    // Filling a failed geometry is not a drawing error. Pixel (15, 5) lies inside the triangle and
    // stays white.
    EXPECT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(15, 5), RGB(255, 255, 255));

    // A figure left open at Close fails the same way.
    CComPtr<ID2D1PathGeometry> open;
    ASSERT_EQ(t.factory->CreatePathGeometry(&open), S_OK);
    CComPtr<ID2D1GeometrySink> openSink;
    ASSERT_EQ(open->Open(&openSink), S_OK);
    openSink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
    openSink->AddLine({20, 0});
    EXPECT_EQ(openSink->Close(), D2DERR_WRONG_STATE);
}

TEST(D2dFactoryTest, CurvesAndOpenFiguresFillAsClosed) {
    D2dTestTarget t(40, 40);
    auto black = t.Brush(ColorF(0, 0, 0));
    CComPtr<ID2D1PathGeometry> path;
    ASSERT_EQ(t.factory->CreatePathGeometry(&path), S_OK);
    CComPtr<ID2D1GeometrySink> sink;
    ASSERT_EQ(path->Open(&sink), S_OK);
    sink->BeginFigure({5, 20}, D2D1_FIGURE_BEGIN_FILLED);
    // Halfway along, the curve is at x = (5 + 3*5 + 3*35 + 35) / 8 = 20 and y = (20 + 0 + 0 + 20)
    // / 8 = 5, so in column 20 the filled part runs from about row 5 down to the chord at row 20.
    sink->AddBezier(D2D1_BEZIER_SEGMENT{{5, 0}, {35, 0}, {35, 20}}); // a hump above the chord
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    ASSERT_EQ(sink->Close(), S_OK);
    t.target->BeginDraw();
    t.target->FillGeometry(path, black);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    // Row 12 lies between curve and chord, row 25 below the chord and row 2 above the curve.
    EXPECT_EQ(t.bitmap.At(20, 12), RGB(0, 0, 0));
    EXPECT_EQ(t.bitmap.At(20, 25), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(20, 2), RGB(255, 255, 255));
}

// A text service for the seam: every text is one square per character, 10 wide.
HRESULT FakeFormat(const WCHAR*, DWRITE_FONT_WEIGHT, DWRITE_FONT_STYLE, DWRITE_FONT_STRETCH, FLOAT,
                   const WCHAR*, IDWriteTextFormat** format) {
    *format = nullptr;
    // S_FALSE is a success code other than S_OK, so a caller that sees it knows the answer came
    // from this function.
    return S_FALSE;
}

HRESULT FakeLayout(const WCHAR*, UINT32 length, IDWriteTextFormat*, const D2D1_RECT_F& rect,
                   D2D1_DRAW_TEXT_OPTIONS, DWRITE_MEASURING_MODE, D2dPath& outlines) {
    for (UINT32 i = 0; i < length; ++i) {
        // Characters start 10 apart but their squares are 8 wide, which leaves a gap of 2. With
        // rect.left at 2 the squares span x from 2 to 10 and from 12 to 20.
        const float x = rect.left + 10.0f * float(i);
        outlines.Begin({x, rect.top}, true);
        outlines.LineTo({x + 8, rect.top});
        outlines.LineTo({x + 8, rect.top + 8});
        outlines.LineTo({x, rect.top + 8});
        outlines.End(true);
    }
    return S_OK;
}

// A format that answers no interface query. Its reference counts are fixed and Release deletes
// nothing, so it can live on the stack.
struct UnknownFormat : IDWriteTextFormat {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

TEST(D2dFactoryTest, TextGoesThroughTheInstalledTextServices) {
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &unknown), S_OK);
    // Both the interface and the output pointer are wrong here, and the null pointer is what gets
    // reported.
    EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_ID2D1Factory, nullptr),
              E_POINTER);
    // The downcast holds because the object was requested as IDWriteFactory; unknown keeps the
    // only reference, and this raw pointer must not be released.
    auto* factory = static_cast<IDWriteFactory*>(static_cast<IUnknown*>(unknown));
    IDWriteTextFormat* format = nullptr;
    EXPECT_EQ(factory->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 17,
                                        u"", &format),
              E_NOTIMPL);
    // The negative size is refused as an argument even with no services installed, so that check
    // comes before the E_NOTIMPL answer.
    EXPECT_EQ(factory->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, -1,
                                        u"", &format),
              E_INVALIDARG);

    D2dTestTarget t(40, 20);
    auto black = t.Brush(ColorF(0, 0, 0));
    UnknownFormat someFormat;
    t.target->BeginDraw();
    t.target->DrawText(u"ab", 2, &someFormat, D2D1_RECT_F{2, 2, 40, 20}, black);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(4, 4), RGB(255, 255, 255)); // no text services: nothing drawn

    const DWriteTextServices services{&FakeFormat, &FakeLayout};
    SetDWriteTextServices(&services);
    // The factory was made before the services were installed and still reaches them, so it looks
    // them up at the call.
    EXPECT_EQ(factory->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 17,
                                        u"", &format),
              S_FALSE);
    t.target->BeginDraw();
    t.target->DrawText(u"ab", 2, &someFormat, D2D1_RECT_F{2, 2, 40, 20}, black);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    // The services are taken out before the pixels are checked, so that later code finds none
    // installed.
    SetDWriteTextServices(nullptr);
    EXPECT_EQ(t.bitmap.At(4, 4), RGB(0, 0, 0));
    EXPECT_EQ(t.bitmap.At(14, 4), RGB(0, 0, 0));
    // Column 11 is in the gap between the squares. Column 24 would be inside a third square, from
    // 22 to 30, so it shows that only two characters were laid out.
    EXPECT_EQ(t.bitmap.At(11, 4), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(24, 4), RGB(255, 255, 255));
}

} // namespace
