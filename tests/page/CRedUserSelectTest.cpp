#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "render/DrawOutput.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page without a transform component: stored units are device pixels but for the page's
// mirroring and offset.
class CRedUserSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(page->AddUser(u"Ann"), 1);
        user = page->GetCurrentUser();
    }

    CRedElement* Add(int16_t type, double x0, double y0, double x1, double y1) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = type;
        e->Extents[0] = Point3D{x0, y0, 0};
        e->Extents[1] = Point3D{x1, y1, 0};
        e->Display().LabelAnchor = Point3D{(x0 + x1) / 2, (y0 + y1) / 2, 0};
        e->Box[0] = e->Extents[0];
        e->Box[1] = e->Extents[1];
        // What a draw leaves: the extents the tests below read back are those of the drawer.
        e->Draw(nullptr, DRAW_MODE_EXTENTS);
        return e;
    }

    // The frame geometry that the frame's own extents pass leaves, set by hand so the grip test
    // reads exactly these corners.
    void SetFrame(Point3D lo, Point3D hi, int16_t rotation) {
        CRedElement& frame = *user->m_pFrame;
        frame.Extents[0] = lo;
        frame.Extents[1] = hi;
        frame.Display().LabelAnchor = Point3D{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0};
        frame.Rotation = rotation;
    }

    // The rubber band the mouse leaves in the frame element, in device units.
    void Band(double x0, double y0, double x1, double y1) {
        user->m_pFrame = std::make_unique<CRedElement>(user, state.get(), nullptr);
        user->m_pFrame->Box[0] = Point3D{x0, y0, 0};
        user->m_pFrame->Box[1] = Point3D{x1, y1, 0};
    }

    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    std::unique_ptr<CRedFile> page = std::make_unique<CRedFile>(state.get());
    CRedUser* user = nullptr;
};

TEST_F(CRedUserSelectTest, SelectElementByHandle) {
    Add(ELEMENT_SHAPE, 0, 0, 10, 10);
    CRedElement* e = Add(ELEMENT_SHAPE, 20, 30, 40, 50);
    Add(ELEMENT_SHAPE, 0, 0, 10, 10);
    EXPECT_EQ(user->SelectElement(0x7777), E_FAIL);
    EXPECT_EQ(user->m_pFrame, nullptr);
    ASSERT_EQ(user->SelectElement(e->Handle), S_OK);
    EXPECT_EQ(user->m_Current, 1);
    EXPECT_EQ(e->Selected, 1u);
    EXPECT_EQ(user->m_SingleSelection, 1);
    EXPECT_EQ(user->m_UndoAction, UNDO_EDIT);
    EXPECT_EQ(user->m_MouseState, 2);
    EXPECT_EQ(state->m_MouseAction, 7);
    EXPECT_EQ(state->m_DrawType, ELEMENT_SELECTION_FRAME);
    EXPECT_EQ(state->m_ElementSelected, 1);
    EXPECT_EQ(state->m_MouseRefresh, 1);
    ASSERT_NE(user->m_pFrame, nullptr);
    EXPECT_EQ(user->m_pFrame->Type, ELEMENT_SELECTION_FRAME);
    EXPECT_EQ(user->m_pFrame->Box[0].x, e->Extents[0].x);
    EXPECT_EQ(user->m_pFrame->Box[1].y, e->Extents[1].y);
    EXPECT_EQ(user->m_pUndoCopy->Extents[1].x, e->Extents[1].x);
    EXPECT_EQ(user->m_pEditCopy->Box[1].x, 40);
}

TEST_F(CRedUserSelectTest, SelectionCopiesTheCaptionToo) {
    CRedElement* e = Add(ELEMENT_SHAPE, 0, 0, 10, 10);
    CRedElement* caption = Add(ELEMENT_TEXT, 50, 50, 60, 55);
    caption->Associated = e->Handle;
    e->HasAttached = 1;
    user->SelectElement(e->Handle);
    EXPECT_EQ(user->m_pAttachedCopy->Box[0].x, 50);
    // The frame takes in the caption.
    EXPECT_EQ(user->m_pFrame->Box[1].x, caption->Extents[1].x);
    EXPECT_EQ(user->m_pFrame->Box[1].y, caption->Extents[1].y);
    caption->MarkDeleted(u"Ann");
    user->UpdateSelectionFrame();
    EXPECT_EQ(user->m_pFrame->Box[1].x, e->Extents[1].x);
}

TEST_F(CRedUserSelectTest, GripTable) {
    struct Case {
        int16_t type, subType;
        uint16_t version;
        BOOL allowRotatedText;
        uint32_t depth;
        BOOL edit, rotate, resize;
    };
    const Case cases[] = {
        {ELEMENT_POLYLINE, POLYLINE_DRAGGED, 0xB500, 1, 0, 0, 0, 0},
        {ELEMENT_POLYLINE, POLYLINE_AREA, 0xB500, 1, 0, 1, 0, 0},
        {ELEMENT_SHAPE, SHAPE_ELLIPSE, 0xB500, 1, 0, 1, 1, 1},
        {ELEMENT_LINE, LINE_ARROW, 0xB500, 1, 0, 1, 0, 0},
        {ELEMENT_TEXT, TEXT_BOX, 0xB500, 1, 0, 1, 1, 1},
        {ELEMENT_TEXT, TEXT_BOX, 0xB500, 0, 0, 1, 0, 1},
        {ELEMENT_TEXT, TEXT_BOX, 0xB500, 1, 1, 1, 0, 1},
        {ELEMENT_TEXT, TEXT_NOTE, 0x6100, 1, 0, 1, 1, 0},
        {ELEMENT_TEXT, TEXT_NOTE, 0x6200, 1, 0, 1, 1, 1},
        {ELEMENT_NOTE, 0, 0x6100, 1, 0, 0, 0, 0},
        {ELEMENT_NOTE, 0, 0x6200, 1, 0, 0, 0, 1},
        {ELEMENT_PICTURE, 0, 0xB500, 1, 0, 0, 1, 1},
        {ELEMENT_FREEHAND, 0, 0xB500, 1, 0, 0, 0, 0},
        {ELEMENT_MARKER, 0, 0xB500, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.subType << " v" << c.version);
        state->m_AllowRotatedText = c.allowRotatedText;
        page->m_HasDepth = c.depth;
        CRedElement* e = Add(c.type, 0, 0, 10, 10);
        e->SubType = c.subType;
        e->Version = c.version;
        // A stale grip must not survive into the next selection.
        user->m_GripEditPoints = user->m_GripRotate = user->m_GripResize = 1;
        ASSERT_EQ(user->SelectElement(e->Handle), S_OK);
        EXPECT_EQ(user->m_GripEditPoints, c.edit);
        EXPECT_EQ(user->m_GripRotate, c.rotate);
        EXPECT_EQ(user->m_GripResize, c.resize);
    }
}

TEST_F(CRedUserSelectTest, OldTextLosesItsRotationWhenSelected) {
    CRedElement* e = Add(ELEMENT_TEXT, 0, 0, 10, 10);
    e->Version = 0x4FFF;
    e->Rotation = 30;
    user->SelectElement(e->Handle);
    EXPECT_EQ(e->Version, 0x5000);
    EXPECT_EQ(e->Rotation, 0);
    CRedElement* newer = Add(ELEMENT_TEXT, 0, 0, 10, 10);
    newer->Version = 0x5000;
    newer->Rotation = 30;
    user->SelectElement(newer->Handle);
    EXPECT_EQ(newer->Rotation, 30);
}

// ---------------------------------------------------------------------------------------------
// Rubber band and click

TEST_F(CRedUserSelectTest, RubberBandCatchingSeveralArmsAMove) {
    Add(ELEMENT_SHAPE, 10, 10, 20, 20);
    Add(ELEMENT_SHAPE, 30, 10, 40, 20);
    Add(ELEMENT_SHAPE, 50, 10, 60, 20);
    Add(ELEMENT_SHAPE, 200, 10, 260, 20); // outside
    CRedElement* partly = Add(ELEMENT_SHAPE, 90, 10, 120, 20);
    state->m_Rotation = 45;
    user->m_GripRotate = 1;
    Band(0, 0, 100, 100);
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{100, 100, 0}), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(user->GetElement(i)->Selected, 1u) << i;
    EXPECT_EQ(user->GetElement(3)->Selected, 0u);
    EXPECT_EQ(partly->Selected, 0u);
    EXPECT_EQ(user->m_UndoAction, UNDO_MOVE);
    EXPECT_EQ(user->m_SingleSelection, 0);
    EXPECT_EQ(user->m_GripRotate, 0);
    EXPECT_EQ(state->m_Rotation, 0);
    EXPECT_EQ(state->m_MouseAction, 8);
    EXPECT_EQ(state->m_ElementSelected, 1);
    // The frame now surrounds the selection.
    EXPECT_EQ(user->m_pFrame->Box[0].x, user->GetElement(0)->Extents[0].x);
    EXPECT_EQ(user->m_pFrame->Box[1].x, user->GetElement(2)->Extents[1].x);
}

TEST_F(CRedUserSelectTest, RubberBandCatchingOneSelectsIt) {
    Add(ELEMENT_SHAPE, 200, 200, 220, 220);
    CRedElement* e = Add(ELEMENT_SHAPE, 10, 10, 20, 20);
    Band(100, 100, 0, 0); // corners in any order
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{0, 0, 0}), 1);
    EXPECT_EQ(e->Selected, 1u);
    EXPECT_EQ(user->m_Current, 1);
    EXPECT_EQ(user->m_UndoAction, UNDO_EDIT);
    EXPECT_EQ(state->m_MouseAction, 7);
    EXPECT_EQ(user->m_SingleSelection, 1);
}

TEST_F(CRedUserSelectTest, RubberBandWorksInStoredUnits) {
    state->m_FileLeft = 100; // device 0..50 is stored 100..150
    CRedElement* e = Add(ELEMENT_SHAPE, 110, 10, 120, 20);
    Add(ELEMENT_SHAPE, 10, 10, 20, 20);
    Band(0, 0, 50, 50);
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{0, 0, 0}), 1);
    EXPECT_EQ(e->Selected, 1u);
    EXPECT_EQ(user->GetElement(1)->Selected, 0u);
}

TEST_F(CRedUserSelectTest, ClickPicksTheSmallestAroundThePointAndTheEarlierOfEqualOnes) {
    Add(ELEMENT_SHAPE, 0, 0, 100, 100);
    CRedElement* small = Add(ELEMENT_SHAPE, 40, 40, 60, 60);
    Add(ELEMENT_SHAPE, 30, 30, 70, 70);
    CRedElement* twin = Add(ELEMENT_SHAPE, 45, 35, 55, 65); // same size as small: later
    Band(50, 50, 50, 50);
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{50, 50, 0}), 1);
    EXPECT_EQ(small->Selected, 1u);
    EXPECT_EQ(twin->Selected, 0u);
    EXPECT_EQ(user->m_Current, 1);
    EXPECT_EQ(state->m_MouseAction, 7);
}

TEST_F(CRedUserSelectTest, ClickOnAnEdgeOrADeletedElementSelectsNothing) {
    CRedElement* e = Add(ELEMENT_SHAPE, 40, 40, 60, 60);
    CRedElement* gone = Add(ELEMENT_SHAPE, 0, 0, 100, 100);
    gone->MarkDeleted(u"Ann");
    const Point3D edge{e->Extents[0].x, 50, 0};
    Band(edge.x, edge.y, edge.x, edge.y);
    EXPECT_EQ(user->SelectInRect(nullptr, edge), 0); // on the edge: not inside
    EXPECT_EQ(e->Selected, 0u);
    EXPECT_EQ(gone->Selected, 0u);
    user->m_Enabled = 0;
    EXPECT_EQ(user->SelectInRect(nullptr, Point3D{50, 50, 0}), 0);
}

TEST_F(CRedUserSelectTest, ElementsTheDrawerWouldNotShowAreNotPicked) {
    CRedElement* offLayer = Add(ELEMENT_SHAPE, 0, 0, 10, 10);
    offLayer->Layer = 7;
    state->m_LayerEnable[7] = 0;
    CRedElement* otherLayout = Add(ELEMENT_SHAPE, 20, 0, 30, 10);
    CopyFixedText(otherLayout->Layout, u"Sheet2");
    CopyFixedText(otherLayout->View, u"Sheet2");
    CRedElement* hidden = Add(ELEMENT_SHAPE, 40, 0, 50, 10);
    hidden->Hidden = 1;
    Band(-5, -5, 100, 100);
    EXPECT_EQ(user->SelectInRect(nullptr, Point3D{5, 5, 0}), 0);
    EXPECT_EQ(offLayer->Selected + otherLayout->Selected + hidden->Selected, 0u);
    state->m_LayerEnable[7] = 1;
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{5, 5, 0}), 1);
    EXPECT_EQ(offLayer->Selected, 1u);
    // A frame the author makes lives on its page.
    ASSERT_EQ(user->SelectElement(offLayer->Handle), S_OK);
    EXPECT_EQ(std::u16string(user->m_pFrame->Layout), u"Default");
    EXPECT_EQ(std::u16string(user->m_pFrame->View), u"Default");
    EXPECT_EQ(user->m_pFrame->Handle, 0u);
}

// ---------------------------------------------------------------------------------------------
// Frame and grip hit test

TEST_F(CRedUserSelectTest, GripsOfARotatedTextTurnWithIt) {
    CRedElement* e = Add(ELEMENT_TEXT, 0, 0, 100, 20);
    e->Rotation = 90;
    ASSERT_EQ(user->SelectElement(e->Handle), S_OK);
    ASSERT_TRUE(user->m_GripEditPoints && user->m_GripRotate && user->m_GripResize);
    EXPECT_EQ(user->m_pFrame->Rotation, 90);
    SetFrame(Point3D{0, 0, 0}, Point3D{100, 20, 0}, 90);
    // Turned by 90 degrees about (50, 10): c0 (0,0) -> (60,-40), c1 -> (60,60), c2 -> (40,60),
    // c3 -> (40,-40).
    EXPECT_EQ(user->HitTestFrame(Point3D{60, -40, 0}), FRAME_HIT_EDIT_POINTS);
    EXPECT_EQ(user->HitTestFrame(Point3D{66, -34, 0}), FRAME_HIT_EDIT_POINTS); // within 8
    EXPECT_EQ(user->HitTestFrame(Point3D{60, 60, 0}), FRAME_HIT_ROTATE);
    EXPECT_EQ(user->HitTestFrame(Point3D{40, 60, 0}), FRAME_HIT_RESIZE);
    EXPECT_NE(user->HitTestFrame(Point3D{40, -40, 0}), 3);
    EXPECT_EQ(user->HitTestFrame(Point3D{50, 10, 0}), FRAME_HIT_INSIDE);
    EXPECT_EQ(user->HitTestFrame(Point3D{0, 0, 0}), FRAME_HIT_NONE); // the unturned corner
    EXPECT_EQ(user->HitTestFrame(Point3D{90, 10, 0}), FRAME_HIT_NONE);
}

TEST_F(CRedUserSelectTest, CalloutFrameAnswersItsLeaderEnd) {
    CRedElement* e = Add(ELEMENT_TEXT, 0, 0, 100, 50);
    e->SubType = TEXT_CALLOUT;
    e->EditWork().BodyExtents[0] = Point3D{50, 0, 0};
    e->EditWork().BodyExtents[1] = Point3D{100, 50, 0};
    e->Box[1] = Point3D{0, 200, 0}; // the leader end
    ASSERT_EQ(user->SelectElement(e->Handle), S_OK);
    EXPECT_EQ(user->m_pFrame->FrameFlag, 1);
    EXPECT_EQ(user->m_pFrame->Display().TextOrigin.y, 200);
    EXPECT_EQ(user->m_pFrame->Work().BodyExtents[0].x, e->Work().BodyExtents[0].x);
    user->m_pFrame->EditWork().BodyExtents[0] = Point3D{50, 0, 0};
    user->m_pFrame->EditWork().BodyExtents[1] = Point3D{100, 50, 0};
    e->Box[1] = Point3D{0, 200, 0};
    EXPECT_EQ(user->HitTestFrame(Point3D{75, 25, 0}), FRAME_HIT_INSIDE);
    EXPECT_EQ(user->HitTestFrame(Point3D{20, 25, 0}), FRAME_HIT_NONE); // outside the body
    EXPECT_EQ(user->HitTestFrame(Point3D{4, 205, 0}), FRAME_HIT_LEADER);
    EXPECT_EQ(user->HitTestFrame(Point3D{50, 0, 0}), FRAME_HIT_EDIT_POINTS);
}

TEST_F(CRedUserSelectTest, VertexEditingHitsLineEndsAndLabel) {
    CRedElement* line = Add(ELEMENT_LINE, 0, 0, 100, 100);
    line->Box[0] = Point3D{10, 10, 0};
    line->Box[1] = Point3D{90, 80, 0};
    line->Display().DimensionTextPoint = Point3D{300, 300, 0}; // device units
    state->m_FileLeft = 1000;                                  // stored x 1300 is device x 300
    user->m_EditPoints = 1;
    EXPECT_EQ(user->HitTestFrame(Point3D{12, 8, 0}), 0);
    EXPECT_EQ(user->HitTestFrame(Point3D{90, 88, 0}), 1);
    EXPECT_EQ(user->HitTestFrame(Point3D{1305, 295, 0}), 2);
    EXPECT_EQ(user->HitTestFrame(Point3D{300, 300, 0}), -1);
}

TEST_F(CRedUserSelectTest, VertexEditingHitsVerticesAndTheMeasureLabel) {
    CRedElement* area = Add(ELEMENT_POLYLINE, 0, 0, 100, 100);
    area->SubType = POLYLINE_AREA;
    ASSERT_TRUE(area->SetPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}));
    area->Display().DimensionTextPoint = Point3D{50, 50, 0};
    user->m_EditPoints = 1;
    EXPECT_EQ(user->HitTestFrame(Point3D{98, 3, 0}), 1);
    EXPECT_EQ(user->HitTestFrame(Point3D{2, 97, 0}), 3);
    EXPECT_EQ(user->HitTestFrame(Point3D{52, 49, 0}), 4); // one past the last vertex
    area->SubType = POLYLINE_CLICKED;
    EXPECT_EQ(user->HitTestFrame(Point3D{52, 49, 0}), -1);
}

TEST_F(CRedUserSelectTest, PostPassDrawsTheFrameOfTheSelection) {
    CRedElement* e = Add(ELEMENT_SHAPE, 5, 6, 7, 8);
    user->SelectElement(e->Handle);
    e->Box[1] = Point3D{70, 80, 0}; // moved since the selection
    e->Extents[1] = Point3D{70, 80, 0};
    EXPECT_EQ(user->Draw(nullptr, FALSE), 1);
    // The frame follows the element's extents as the post pass leaves them.
    EXPECT_EQ(user->m_pFrame->Box[1].x, e->Extents[1].x);
    EXPECT_EQ(user->m_pFrame->Box[1].y, e->Extents[1].y);
}

} // namespace
