// The engine's lazy Direct2D set-up: the factory, the five stroke styles and the DirectWrite
// factory on first use, nothing loaded for an object that never asked.
#include "engine/CKvRed.h"
#include "platform/d2d/D2D1.h"
#include "platform/d2d/D2dFactory.h"
#include "platform/sys/Module.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

namespace {

CComPtr<IKvRed> MakeEngine() {
    CComPtr<IKvRed> red;
    EXPECT_EQ(S_OK, CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)));
    return red;
}

CKvRed* Engine(IKvRed* red) {
    return static_cast<CKvRed*>(red);
}

bool DirectTwoDLoaded() {
    return GetModuleHandleW(u"D2D1.DLL") != nullptr;
}

TEST(KvRedDirect2D, FirstUseMakesFactoryStylesAndTextFactory) {
    CComPtr<IKvRed> red = MakeEngine();
    CKvRed* engine = Engine(red);
    const EngineState& s = engine->State();
    ID2D1Factory* factory = engine->GetD2DFactory();
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(factory, s.m_pD2DFactory);
    EXPECT_NE(nullptr, s.m_hD2D1);
    EXPECT_NE(nullptr, s.m_pDWriteFactory);
    const D2D1_DASH_STYLE slots[] = {D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DOT,
                                     D2D1_DASH_STYLE_DASH, D2D1_DASH_STYLE_DASH_DOT,
                                     D2D1_DASH_STYLE_DASH_DOT_DOT};
    for (int i = 0; i < EngineState::kStrokeStyleCount; ++i) {
        ID2D1StrokeStyle* style = s.m_pStrokeStyles[i];
        ASSERT_NE(nullptr, style) << i;
        EXPECT_EQ(slots[i], style->GetDashStyle()) << i;
        EXPECT_EQ(D2D1_CAP_STYLE_ROUND, style->GetStartCap());
        EXPECT_EQ(D2D1_CAP_STYLE_ROUND, style->GetEndCap());
        EXPECT_EQ(D2D1_CAP_STYLE_ROUND, style->GetDashCap());
        EXPECT_EQ(D2D1_LINE_JOIN_ROUND, style->GetLineJoin());
        EXPECT_EQ(10.0f, style->GetMiterLimit());
        EXPECT_EQ(0.0f, style->GetDashOffset());
    }
    // Later calls hand out the same objects.
    ID2D1StrokeStyle* first = s.m_pStrokeStyles[0];
    EXPECT_EQ(factory, engine->GetD2DFactory());
    EXPECT_EQ(first, s.m_pStrokeStyles[0]);
    EXPECT_TRUE(DirectTwoDLoaded());
    red.Release();
    EXPECT_FALSE(DirectTwoDLoaded()); // unloaded with the object
}

TEST(KvRedDirect2D, ObjectThatNeverDrewWithDirect2DLoadsNothing) {
    ASSERT_FALSE(DirectTwoDLoaded());
    {
        CComPtr<IKvRed> red = MakeEngine();
        EXPECT_EQ(nullptr, Engine(red)->State().m_hD2D1);
    }
    EXPECT_FALSE(DirectTwoDLoaded());
}

TEST(KvRedDirect2D, WithoutDirect2DTheEngineStaysOnGdi) {
    RegisterBuiltinModule(u"D2D1.DLL", nullptr);
    {
        CComPtr<IKvRed> red = MakeEngine();
        const EngineState& s = Engine(red)->State();
        EXPECT_EQ(nullptr, Engine(red)->GetD2DFactory());
        EXPECT_EQ(nullptr, s.m_hD2D1);
        EXPECT_EQ(nullptr, s.m_pDWriteFactory);
        for (ID2D1StrokeStyle* style : s.m_pStrokeStyles)
            EXPECT_EQ(nullptr, style);
    }
    RegisterBuiltinModule(u"D2D1.DLL", &D2D1ModuleProc);
}

} // namespace
