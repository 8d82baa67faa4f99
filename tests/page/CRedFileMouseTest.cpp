// The page's part of mouse input: the point brought into stored coordinates, and on pages with
// depth the host's snap to the drawing for lines and their end points.
#include "element/CRedElement.h"
#include "element/MouseInput.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"
#include "support/FakePageContainer.h"
#include "support/FakePageTransform.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CRedFileMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.m_ScreenRelative = 0;
        state.m_LineSize = 2;
        page = std::make_unique<CRedFile>(&state);
        ASSERT_NE(transforms.Last(), nullptr);
        transforms.Last()->ScaleX = transforms.Last()->ScaleY = 2.0;
        ASSERT_EQ(page->AddUser(u"Ann"), 1);
        page->m_ExtentX = 200;
        page->m_ExtentY = 100;
    }
    void TearDown() override {
        page.reset();
        if (container != nullptr)
            container->Release();
    }

    CRedElement* Last() {
        CRedUser* user = page->GetCurrentUser();
        return user->GetElement(user->GetElementCount() - 1);
    }

    ScopedPageTransformClass transforms;
    EngineState state;
    std::unique_ptr<CRedFile> page;
    FakePageContainer* container = nullptr;
};

TEST_F(CRedFileMouseTest, PointsInPageUnitsAreMirroredAndOffsetButNotTransformed) {
    state.m_DrawType = ELEMENT_MARKER;
    page->m_DirectionY = -1;
    state.m_FileLeft = 5;
    Point3D point{10, 30, 0};
    page->OnMouse(nullptr, -1, BUTTON_DOWN, BUTTON_NONE, 1, point);
    EXPECT_EQ(point.x, 15);
    EXPECT_EQ(point.y, 70);
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->Box[0].x, 14);
    EXPECT_EQ(Last()->Box[0].y, 69);
    EXPECT_EQ(page->Ok2Save, 1u);

    Point3D device{10, 30, 0};
    page->OnMouse(nullptr, -1, BUTTON_DOWN, BUTTON_NONE, 0, device);
    EXPECT_EQ(device.x, 10); // 10 / 2 + 5
    EXPECT_EQ(device.y, 85); // 100 - 30 / 2
}

TEST_F(CRedFileMouseTest, LinesSnapThroughTheHostOnPagesWithDepth) {
    container = FakePageContainer::Create();
    container->SnapX = 10;
    container->SnapY = 20;
    container->SnapZ = 3;
    page->m_pContainer = container;
    page->m_HasDepth = 1;
    state.m_DrawType = ELEMENT_LINE;
    Point3D a{1, 1, 0};
    page->OnMouse(nullptr, -1, BUTTON_DOWN, BUTTON_NONE, 0, a);
    EXPECT_EQ(a.x, 1); // left as the host gave it
    CRedElement* line = Last();
    ASSERT_NE(line, nullptr);
    // The snapped host point, through the inverse transform (halved), then flipped on y.
    EXPECT_EQ(line->Box[0].x, 5);
    EXPECT_EQ(line->Box[0].y, 90);
    EXPECT_EQ(line->Box[0].z, 3);
    EXPECT_GE(container->SnapCalls, 1);

    container->SnapX = 40;
    Point3D to{7, 7, 0};
    line->MoveBy(1, 1, 0, Point3D{}, to);
    EXPECT_EQ(line->Box[1].x, 20);
}

} // namespace
