#include "page/CRedFile.h"

#include "element/CRedElement.h"
#include "page/BinaryMarkup.h"
#include "page/CRedUser.h"
#include "platform/sys/Clock.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/FakePageTransform.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class CRedFileTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedFile> MakePage() { return std::make_unique<CRedFile>(state.get()); }

    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    ScopedPageTransformClass transforms;
};

void ExpectPoint(const Point3D& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

TEST_F(CRedFileTest, ConstructionDefaults) {
    auto page = MakePage();
    EXPECT_EQ(std::u16string(page->m_PageName), u"Default");
    EXPECT_EQ(std::u16string(page->m_LayoutName), u"Default");
    EXPECT_EQ(page->m_BackColor, 0xFFFFFFu);
    EXPECT_EQ(page->m_NextHandle, 0x10000000u);
    EXPECT_EQ(page->m_ChosenSet, -1);
    EXPECT_EQ(page->m_OriginalScaling, 1.0);
    EXPECT_EQ(page->m_Settings.SavedRotation, -1);
    EXPECT_EQ(page->m_Settings.MeasureUnit, -1);
    EXPECT_EQ(page->m_Settings.MeasureSubUnit, -1);
    EXPECT_EQ(page->m_UserCount, 0);
    EXPECT_EQ(page->GetCurrentUser(), nullptr);
    ASSERT_NE(transforms.Last(), nullptr);
    EXPECT_EQ(page->m_pTransform.p, static_cast<IPageTransform*>(transforms.Last()));
}

TEST_F(CRedFileTest, MirroredAxisReachesTransformAndComesBack) {
    auto page = MakePage();
    page->m_DirectionX = 1;
    page->m_DirectionY = -1;
    page->m_ExtentY = 800;
    Point3D p{10, 30, 0};
    page->FileToDevice(p);
    ASSERT_EQ(transforms.Last()->ForwardInputs.size(), 1u);
    ExpectPoint(transforms.Last()->ForwardInputs[0], 10, 770, 0);
    page->DeviceToFile(p);
    ExpectPoint(p, 10, 30, 0);
}

// Round trips through a scaling, shifting transform with every combination of mirrored axes
// and a page offset.
TEST_F(CRedFileTest, RoundTripWithMirroringAndOffset) {
    struct Case {
        INT dirX, dirY;
        INT left, top;
        Point3D stored;
        Point3D atTransform; // what the transform component receives
    };
    const Case cases[] = {
        {1, 1, 0, 0, {10, 30, 0}, {10, 30, 0}},
        {-1, 1, 0, 0, {10, 30, 0}, {990, 30, 0}},
        {-1, -1, 0, 0, {10, 30, 0}, {990, 770, 0}},
        {1, -1, 5, 7, {10, 30, 0}, {5, 777, 0}},
        {-1, -1, 5, 7, {10, 30, 0}, {995, 777, 0}},
        {1, 1, -20, 40, {0.25, 100.5, 0}, {20.25, 60.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.dirX << " " << c.dirY << " " << c.left << " " << c.top);
        auto page = MakePage();
        FakePageTransform* t = transforms.Last();
        t->ScaleX = 2.0;
        t->ScaleY = -0.5;
        t->OffsetX = 100;
        t->OffsetY = 40;
        page->m_DirectionX = c.dirX;
        page->m_DirectionY = c.dirY;
        page->m_ExtentX = 1000;
        page->m_ExtentY = 800;
        state->m_FileLeft = c.left;
        state->m_FileTop = c.top;
        Point3D p = c.stored;
        page->FileToDevice(p);
        ExpectPoint(t->ForwardInputs.back(), c.atTransform.x, c.atTransform.y, 0);
        ExpectPoint(p, c.atTransform.x * 2 + 100, c.atTransform.y * -0.5 + 40, 0);
        page->DeviceToFile(p);
        ExpectPoint(p, c.stored.x, c.stored.y, 0);
    }
}

TEST_F(CRedFileTest, DepthKeepsZOnlyOnPagesWithDepth) {
    auto page = MakePage();
    page->m_DirectionZ = -1;
    page->m_ExtentZ = 50;
    Point3D flat{1, 2, 3};
    page->FileToDevice(flat);
    EXPECT_EQ(flat.z, 0.0);
    page->m_HasDepth = 1;
    Point3D deep{1, 2, 3};
    page->FileToDevice(deep);
    EXPECT_EQ(deep.z, 47.0);
    // The device side has no depth: the way back starts from z 0.
    page->DeviceToFile(deep);
    EXPECT_EQ(deep.z, 50.0);
}

TEST_F(CRedFileTest, LengthsAndRotationGoThroughTheTransform) {
    auto page = MakePage();
    transforms.Last()->ScaleX = 4.0;
    EXPECT_DOUBLE_EQ(page->LengthToDevice(2.5), 10.0);
    EXPECT_DOUBLE_EQ(page->LengthToFile(10.0), 2.5);
    EXPECT_EQ(page->IsRotated(), 0);
    transforms.Last()->Rotated = 7;
    EXPECT_EQ(page->IsRotated(), 1);
}

TEST(CRedFileNoTransform, WithoutTransformHostUnitsAreDevicePixels) {
    EngineState state;
    CRedFile page(&state);
    EXPECT_FALSE(page.m_pTransform);
    page.m_DirectionY = -1;
    page.m_ExtentY = 100;
    Point3D p{3, 4, 0};
    page.FileToDevice(p);
    ExpectPoint(p, 3, 96, 0);
    page.DeviceToFile(p);
    ExpectPoint(p, 3, 4, 0);
    EXPECT_EQ(page.LengthToDevice(8), 8);
    EXPECT_EQ(page.IsRotated(), 0);
    Point3D f{0, 30, 0};
    page.FlipY(f);
    EXPECT_EQ(f.y, 70);
}

TEST_F(CRedFileTest, TransformIsReleasedWithThePage) {
    auto page = MakePage();
    FakePageTransform* t = transforms.Last();
    t->AddRef();
    EXPECT_EQ(t->RefCount(), 2u);
    page.reset();
    EXPECT_EQ(t->RefCount(), 1u);
    t->Release();
}

// ---------------------------------------------------------------------------------------------
// Authors

TEST_F(CRedFileTest, AuthorTableStopsAtItsLimit) {
    auto page = MakePage();
    for (int i = 0; i < CRedFile::kMaxUsers; ++i)
        ASSERT_EQ(page->AddUser(u"Ann"), 1);
    EXPECT_EQ(page->m_UserCount, 1000);
    EXPECT_EQ(page->m_CurrentUser, 999);
    EXPECT_EQ(page->AddUser(u"Bob"), 0);
    EXPECT_EQ(page->m_UserCount, 1000);
    EXPECT_EQ(page->m_CurrentUser, 999);
    EXPECT_EQ(page->GetUser(1000), nullptr);
    EXPECT_EQ(page->GetUser(-1), nullptr);
}

TEST_F(CRedFileTest, DeleteUserClosesTheGapAndFollowsTheCurrentAuthor) {
    struct Case {
        int count, current, remove, currentAfter;
    };
    const Case cases[] = {
        {4, 0, 0, 0}, {4, 3, 1, 2}, {4, 3, 3, 2}, {4, 1, 2, 1}, {1, 0, 0, 0}, {3, 2, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.remove);
        auto page = MakePage();
        const char16_t* names[] = {u"A", u"B", u"C", u"D"};
        for (int i = 0; i < c.count; ++i)
            page->AddUser(names[i]);
        page->m_CurrentUser = static_cast<SHORT>(c.current);
        page->DeleteUser(static_cast<uint16_t>(c.remove));
        const int expectCount = c.remove < c.count ? c.count - 1 : c.count;
        EXPECT_EQ(page->m_UserCount, expectCount);
        EXPECT_EQ(page->m_CurrentUser, c.currentAfter);
        int j = 0;
        for (int i = 0; i < c.count; ++i) {
            if (i == c.remove)
                continue;
            ASSERT_NE(page->GetUser(j), nullptr);
            EXPECT_EQ(std::u16string(page->GetUser(j)->m_Name), names[i]);
            ++j;
        }
        EXPECT_EQ(page->GetUser(expectCount), nullptr);
    }
}

TEST_F(CRedFileTest, ExtraAuthorIsMadeOnceAndOutsideTheTable) {
    auto page = MakePage();
    page->CreateExtraUser(u"Extra");
    CRedUser* extra = page->GetExtraUser();
    ASSERT_NE(extra, nullptr);
    page->CreateExtraUser(u"Other");
    EXPECT_EQ(page->GetExtraUser(), extra);
    EXPECT_EQ(std::u16string(extra->m_Name), u"Extra");
    EXPECT_EQ(page->m_UserCount, 0);
}

TEST_F(CRedFileTest, DrawOrderPutsTheCurrentAuthorThenTheExtraOnTop) {
    auto page = MakePage();
    page->AddUser(u"A0");
    page->AddUser(u"A1");
    page->AddUser(u"A2");
    page->m_CurrentUser = 1;
    page->CreateExtraUser(u"X");
    const auto order = page->AuthorsInDrawOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], page->GetUser(0));
    EXPECT_EQ(order[1], page->GetUser(2));
    EXPECT_EQ(order[2], page->GetUser(1));
    EXPECT_EQ(order[3], page->GetExtraUser());
}

TEST_F(CRedFileTest, DrawKeepsBackColourAndTakesTheViewBox) {
    auto page = MakePage();
    FakePageTransform* t = transforms.Last();
    t->PageRect = RECT{10, 20, 110, 220};
    page->m_DirectionY = -1;
    page->m_ExtentY = 1000;
    EXPECT_EQ(page->Draw(nullptr, 0x123456, TRUE), 0);
    EXPECT_EQ(page->m_BackColor, 0x123456u);
    EXPECT_EQ(page->m_CullToView, 0u); // nothing drawn without authors: the box stays
    page->AddUser(u"Ann");
    EXPECT_EQ(page->Draw(nullptr, 0xFFFFFF, TRUE), 1);
    EXPECT_EQ(page->m_PageRect.right, 110);
    ExpectPoint(page->m_ViewMin, 10, 780, 0);
    ExpectPoint(page->m_ViewMax, 110, 980, 0);
    EXPECT_EQ(page->m_CullToView, 1u);
    // A failing page rectangle leaves the view box as it was.
    t->PageRectResult = E_FAIL;
    t->PageRect = RECT{0, 0, 5, 5};
    page->m_HasDepth = 1;
    page->Draw(nullptr, 0xFFFFFF, FALSE);
    ExpectPoint(page->m_ViewMin, 10, 780, 0);
    EXPECT_EQ(page->m_CullToView, 1u);
}

TEST_F(CRedFileTest, OperationsWithoutAuthorsDoNothing) {
    auto page = MakePage();
    EXPECT_EQ(page->Undo(), 0);
    EXPECT_EQ(page->Abort(), 0);
    page->DeleteEdit();
    page->PushEdit(TRUE);
    page->PushByHandle(0x10000000, FALSE);
    page->DeleteElement(0x10000000);
    EXPECT_EQ(page->Ok2Save, 0u);
}

TEST_F(CRedFileTest, UndoLeavesOk2SaveByTheCurrentAuthor) {
    auto page = MakePage();
    page->AddUser(u"Ann");
    CRedUser* ann = page->GetCurrentUser();
    ASSERT_EQ(ann->NewElement(), 1);
    ann->m_UndoAction = UNDO_NEW;
    page->Ok2Save = 1;
    page->Ok2Undo = 1;
    EXPECT_EQ(page->Undo(), 1);
    EXPECT_EQ(ann->GetElementCount(), 0);
    EXPECT_EQ(page->Ok2Save, 0u);
    EXPECT_EQ(page->Ok2Undo, 0u);
}

TEST_F(CRedFileTest, HandlesAreCountedOverEveryAuthorAndTheExtraOne) {
    auto page = MakePage();
    page->AddUser(u"Ann");
    page->AddUser(u"Bob");
    page->CreateExtraUser(u"X");
    CRedElement* a = nullptr;
    CRedElement* b = nullptr;
    CRedElement* x = nullptr;
    page->GetUser(0)->NewElement(&a);
    page->GetUser(1)->NewElement(&b);
    page->GetExtraUser()->NewElement(&x);
    EXPECT_EQ(a->Handle, 0x10000000u);
    EXPECT_EQ(b->Handle, 0x10000001u);
    EXPECT_EQ(x->Handle, 0x10000002u);
    EXPECT_EQ(IsElementHandleFree(page.get(), x->Handle, nullptr), 0);
    EXPECT_EQ(IsElementHandleFree(page.get(), x->Handle, x), 1);
    EXPECT_EQ(page->GetAuthorElement(5, 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Saved views

TEST_F(CRedFileTest, SavedViewsStopAt99AndMakeRoomAfterADelete) {
    auto page = MakePage();
    CopyFixedText(state->m_Signature, u"Ann");
    for (int i = 0; i < 99; ++i) {
        const std::u16string name = u"View" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                    std::u16string(1, char16_t(u'a' + i / 26));
        ASSERT_EQ(page->AddSavedView(name.c_str(), i, 1, 1.0, 0.0, 0.0, 0.0), S_OK);
    }
    EXPECT_EQ(page->GetSavedViewCount(), 99);
    EXPECT_EQ(page->AddSavedView(u"Full", 0, 0, 1, 0, 0, 0), E_FAIL);
    EXPECT_EQ(page->DeleteSavedView(u"viewba"), S_OK); // index 1, any case
    EXPECT_EQ(page->GetSavedViewCount(), 98);
    std::u16string name;
    ASSERT_EQ(page->GetSavedViewName(1, &name), S_OK);
    EXPECT_EQ(name, u"ViewCa"); // the later records moved down
    EXPECT_EQ(page->AddSavedView(u"Again", 0, 0, 1, 0, 0, 0), S_OK);
    EXPECT_EQ(page->GetSavedViewName(98, &name), S_OK);
    EXPECT_EQ(name, u"Again");
    EXPECT_EQ(page->GetSavedViewName(99, &name), E_FAIL);
    EXPECT_EQ(page->GetSavedViewName(-1, &name), E_FAIL);
}

TEST_F(CRedFileTest, SavedViewInfoFindsTheFirstByNameWithoutCase) {
    const SYSTEMTIME now = {2025, 6, 0, 3, 14, 5, 6, 0};
    SetTimeZoneBiasMinutes(0);
    ASSERT_TRUE(SetTestClock(now));
    auto page = MakePage();
    CopyFixedText(state->m_Signature, u"Bob");
    page->AddSavedView(u"Plan", 2, 3, 1.5, 90.0, -10.0, 20.0);
    page->AddSavedView(u"PLAN", 9, 9, 9, 9, 9, 9);
    INT layout = 0, pg = 0;
    double scale = 0, rotation = 0, left = 0, top = 0;
    std::u16string user;
    SYSTEMTIME saved = {};
    ASSERT_EQ(page->GetSavedViewInfo(u"plan", &layout, &pg, &scale, &rotation, &left, &top, &user,
                                     &saved),
              S_OK);
    EXPECT_EQ(layout, 2);
    EXPECT_EQ(pg, 3);
    EXPECT_EQ(scale, 1.5);
    EXPECT_EQ(rotation, 90.0);
    EXPECT_EQ(left, -10.0);
    EXPECT_EQ(top, 20.0);
    EXPECT_EQ(user, u"Bob");
    EXPECT_EQ(saved.wYear, 2025);
    EXPECT_EQ(saved.wMinute, 5);
    EXPECT_EQ(page->GetSavedViewInfo(u"Elevation", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              E_FAIL);
    EXPECT_EQ(page->DeleteSavedView(u"Elevation"), E_FAIL);
    ClearTestClock();
    ClearTimeZoneBias();
}

TEST_F(CRedFileTest, SavedViewNamesLongerThanTheFieldAreCut) {
    auto page = MakePage();
    const std::u16string longName(150, u'x');
    ASSERT_EQ(page->AddSavedView(longName.c_str(), 0, 0, 1, 0, 0, 0), S_OK);
    std::u16string name;
    page->GetSavedViewName(0, &name);
    EXPECT_EQ(name.size(), 99u);
    EXPECT_EQ(page->DeleteSavedView(longName.c_str()), S_OK);
    EXPECT_EQ(page->DeleteSavedView(u""), E_FAIL);
}

TEST_F(CRedFileTest, LayersAreBoundsChecked) {
    auto page = MakePage();
    EXPECT_EQ(page->GetLayer(0), &page->m_Layers[0]);
    EXPECT_EQ(page->GetLayer(999), &page->m_Layers[999]);
    EXPECT_EQ(page->GetLayer(1000), nullptr);
    EXPECT_EQ(page->GetLayer(-1), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Stored records

TEST(PageRecords, SavedViewBytesAtTheirOffsets) {
    SavedView view;
    view.Layout = 0x01020304;
    view.Page = -2;
    CopyFixedText(view.ViewName, u"Plan");
    CopyFixedText(view.UserName, u"Ann");
    view.TimeSaved = SYSTEMTIME{2024, 12, 3, 25, 10, 11, 12, 13};
    view.Scale = 1.5;
    view.Rotation = -90.0;
    view.FileLeft = 0.25;
    view.FileTop = 1e10;
    uint8_t bytes[kSavedViewSize];
    WriteSavedView(view, bytes);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 0xFE);
    EXPECT_EQ(bytes[8], 'P');
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[208], 'A');
    EXPECT_EQ(bytes[408], 2024 & 0xFF);
    EXPECT_EQ(bytes[409], 2024 >> 8);
    double scale;
    std::memcpy(&scale, bytes + 424, 8); // the build machines are little-endian
    EXPECT_EQ(scale, 1.5);
    SavedView back;
    ReadSavedView(bytes, back);
    EXPECT_EQ(std::memcmp(&back, &view, sizeof view), 0);
}

TEST(PageRecords, ReadTextsAlwaysEndWithNul) {
    uint8_t bytes[kSavedViewSize];
    std::memset(bytes, 'z', sizeof bytes);
    SavedView view;
    ReadSavedView(bytes, view);
    EXPECT_EQ(FixedTextLength(view.ViewName), 99u);
    EXPECT_EQ(FixedTextLength(view.UserName), 99u);
    uint8_t layerBytes[kMarkupLayerSize];
    std::memset(layerBytes, 'z', sizeof layerBytes);
    MarkupLayer layer;
    ReadMarkupLayer(layerBytes, layer);
    EXPECT_EQ(FixedTextLength(layer.Name), 255u);
}

TEST(PageRecords, SettingsKeepReservedBytesAndDefaults) {
    MarkupSettings defaults;
    uint8_t bytes[kMarkupSettingsSize];
    WriteMarkupSettings(defaults, bytes);
    const uint8_t expected[kMarkupSettingsSize] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    MarkupSettings read;
    ReadMarkupSettings(bytes, read);
    uint8_t again[kMarkupSettingsSize];
    WriteMarkupSettings(read, again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    read.Flags = 0;
    read.SetLayerOverride(true);
    EXPECT_TRUE(read.LayerOverride());
    EXPECT_EQ(read.Flags, 1u);
}

TEST(PageRecords, LayerBytesAtTheirOffsets) {
    MarkupLayer layer;
    CopyFixedText(layer.Name, u"Walls");
    layer.Color = 0x00FF8040;
    layer.State = 1;
    layer.Padding[1] = 0xAB;
    uint8_t bytes[kMarkupLayerSize];
    WriteMarkupLayer(layer, bytes);
    EXPECT_EQ(bytes[0], 'W');
    EXPECT_EQ(bytes[512], 0x40);
    EXPECT_EQ(bytes[514], 0xFF);
    EXPECT_EQ(bytes[516], 1);
    EXPECT_EQ(bytes[518], 0xAB);
    MarkupLayer back;
    ReadMarkupLayer(bytes, back);
    EXPECT_EQ(std::memcmp(&back, &layer, sizeof layer), 0);
}

// Every byte of each fixed record comes back from a read and a write; only the last unit of a
// text is cleared, as reading always ends a text.
TEST(PageRecords, EveryByteSurvivesReadAndWrite) {
    using recordbytes::ExpectBytesSurvive;
    {
        SCOPED_TRACE("saved view");
        ExpectBytesSurvive(WriteSavedView, ReadSavedView,
                           {{offsetof(SavedView, ViewName), SavedView::kNameSize},
                            {offsetof(SavedView, UserName), SavedView::kNameSize}});
    }
    {
        SCOPED_TRACE("settings");
        ExpectBytesSurvive(WriteMarkupSettings, ReadMarkupSettings, {});
    }
    {
        SCOPED_TRACE("file header");
        ExpectBytesSurvive(WriteMarkupFileHeader, ReadMarkupFileHeader, {});
    }
    {
        SCOPED_TRACE("layer");
        ExpectBytesSurvive(WriteMarkupLayer, ReadMarkupLayer,
                           {{offsetof(MarkupLayer, Name), MarkupLayer::kNameSize}});
    }
}

} // namespace
