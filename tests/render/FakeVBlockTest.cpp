// The recording host vector block that the export tests compare against.
#include "support/FakeVBlock.h"
#include "platform/atl/CComBSTR.h"
#include "vellmark/OleAuto.h"

#include <gtest/gtest.h>

namespace {

TEST(FakeVBlockTest, AnswersTheInterfacesItIsMadeFor) {
    struct Case {
        FakeVBlock::Answers answers;
        bool integer;
        bool real;
    };
    const Case cases[] = {{FakeVBlock::Answers::Integer, true, false},
                          {FakeVBlock::Answers::Double, false, true},
                          {FakeVBlock::Answers::Both, true, true},
                          {FakeVBlock::Answers::Neither, false, false}};
    for (const Case& c : cases) {
        FakeVBlock block(c.answers);
        void* p = nullptr;
        EXPECT_EQ(block.Unknown()->QueryInterface(IID_IVBlock, &p) == S_OK, c.integer);
        if (p != nullptr)
            static_cast<IUnknown*>(p)->Release();
        p = nullptr;
        EXPECT_EQ(block.Unknown()->QueryInterface(IID_IVBlockD, &p) == S_OK, c.real);
        if (p != nullptr) {
            void* identity = nullptr;
            ASSERT_EQ(static_cast<IUnknown*>(p)->QueryInterface(IID_IUnknown, &identity), S_OK);
            EXPECT_EQ(identity, block.Unknown());
            static_cast<IUnknown*>(identity)->Release();
            static_cast<IUnknown*>(p)->Release();
        }
        EXPECT_EQ(block.References(), 0u);
    }
}

TEST(FakeVBlockTest, WritesEachCallAsALine) {
    FakeVBlock block(FakeVBlock::Answers::Both);
    IVBlock* i = block.Integer();
    IVBlockD* d = block.Double();
    CComBSTR user(u"Ann");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = user;
    const POINT points[] = {{1, 2}, {3, 4}};
    const double real[] = {1.5, 2, 3, -4.25};
    const LONG rings[] = {1, 1};
    i->BeginEntity(0x10000001);
    i->SetEntityProperty(user, value, kVBlockPropertyFlags);
    i->SetLineColor(255, 0, 10);
    i->Polyline(2, points, VARIANT_TRUE);
    d->Line(0.5, 1, 2, 3);
    d->PolyPolygon(2, rings, 2, real, VARIANT_FALSE);
    i->Bitmap(0, 0, 8, 8, 104, nullptr, kVBlockBitmapRop);
    i->EndEntity();
    EXPECT_EQ(block.Log(), "BeginEntity 0x10000001\n"
                           "SetEntityProperty \"Ann\" \"Ann\" 2\n"
                           "SetLineColor 255,0,10\n"
                           "Polyline 2 (1,2) (3,4) filled\n"
                           "D:Line 0.5 1 2 3\n"
                           "D:PolyPolygon 2 [1,1] 2 (1.5,2) (3,-4.25) outline\n"
                           "Bitmap 0 0 8 8 104 null 0xCC0020\n"
                           "EndEntity\n");
    block.Clear();
    EXPECT_TRUE(block.Calls().empty());
}

} // namespace
