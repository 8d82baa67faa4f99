#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A page without a transform component (host units are device pixels) with one author, Ann.
class CRedUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyFixedText(state->m_Signature, u"Ann");
        ASSERT_EQ(page->AddUser(u"Ann"), 1);
        user = page->GetCurrentUser();
    }

    // Appends an element with the given extents; fromFile makes it one read from a file.
    CRedElement* Add(double x0, double y0, double x1, double y1, bool fromFile = false) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = ELEMENT_SHAPE;
        e->Extents[0] = Point3D{x0, y0, 0};
        e->Extents[1] = Point3D{x1, y1, 0};
        e->Display().LabelAnchor = Point3D{(x0 + x1) / 2, (y0 + y1) / 2, 0};
        e->Box[0] = e->Extents[0];
        e->Box[1] = e->Extents[1];
        if (fromFile)
            e->NoStamp = 0;
        return e;
    }

    std::vector<uint32_t> Handles() const {
        std::vector<uint32_t> out;
        for (int i = 0; i < user->GetElementCount(); ++i)
            out.push_back(user->GetElement(i)->Handle);
        return out;
    }

    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    std::unique_ptr<CRedFile> page = std::make_unique<CRedFile>(state.get());
    CRedUser* user = nullptr;
};

TEST_F(CRedUserTest, ConstructionState) {
    state->m_CreatingElement = 1;
    state->m_ElementSelected = 1;
    CRedUser bob(u"Bob", page.get(), state.get());
    EXPECT_EQ(state->m_CreatingElement, 0);
    EXPECT_EQ(state->m_ElementSelected, 0);
    EXPECT_EQ(std::u16string(bob.m_Name), u"Bob");
    EXPECT_EQ(bob.m_Enabled, 1);
    EXPECT_EQ(bob.m_UndoAction, UNDO_NONE);
    EXPECT_EQ(bob.m_EditPart, -1);
    EXPECT_EQ(bob.m_Capacity, 1000);
    EXPECT_EQ(bob.GetElementCount(), 0);
    EXPECT_EQ(bob.m_pFrame, nullptr);
    ASSERT_NE(bob.m_pUndoCopy, nullptr);
    EXPECT_EQ(bob.m_pUndoCopy->Handle, 0u); // scratch elements take no handle
    EXPECT_EQ(page->m_NextHandle, 0x10000000u);
}

TEST_F(CRedUserTest, NewElementsBecomeCurrentAndTakeHandles) {
    CRedElement* a = Add(0, 0, 1, 1);
    CRedElement* b = Add(0, 0, 1, 1);
    EXPECT_EQ(user->m_Current, 1);
    EXPECT_EQ(user->GetElementCount(), 2);
    EXPECT_EQ(a->Handle, 0x10000000u);
    EXPECT_EQ(b->Handle, 0x10000001u);
    EXPECT_EQ(a->Parent, user);
    EXPECT_EQ(user->GetElement(2), nullptr);
    EXPECT_EQ(user->GetElement(-1), nullptr);
}

TEST_F(CRedUserTest, ListGrowsInStepsOf1000) {
    for (int i = 0; i < 1001; ++i)
        ASSERT_EQ(user->NewElement(), 1);
    EXPECT_EQ(user->m_Capacity, 2000);
    EXPECT_EQ(user->GetElementCount(), 1001);
}

// The stored author block counts elements in 16 bits: no author may hold more than 32767.
TEST_F(CRedUserTest, NewElementRefusesPast32767) {
    Add(0, 0, 1, 1);
    const SHORT real = user->m_ElementCount;
    user->m_ElementCount = CRedUser::kMaxElements; // stands for a full list
    CRedElement* e = reinterpret_cast<CRedElement*>(1);
    EXPECT_EQ(user->NewElement(&e), 0);
    EXPECT_EQ(e, nullptr);
    user->m_ElementCount = real;
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->NewElement(), 1);
}

TEST_F(CRedUserTest, RemovingTheLastElementLeavesCurrentAtZero) {
    Add(0, 0, 1, 1);
    user->RemoveElement(0, FALSE);
    EXPECT_EQ(user->GetElementCount(), 0);
    EXPECT_EQ(user->m_Current, 0);
    user->RemoveElement(0, FALSE); // nothing there: nothing happens
    user->RemoveElement(-3, FALSE);
    EXPECT_EQ(user->GetElementCount(), 0);
}

TEST_F(CRedUserTest, RemoveOnlyIfNewSparesElementsReadFromAFile) {
    Add(0, 0, 1, 1, true);
    Add(0, 0, 1, 1);
    user->RemoveElement(0, TRUE);
    EXPECT_EQ(user->GetElementCount(), 2);
    user->RemoveElement(1, TRUE);
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->m_Current, 0);
}

// ---------------------------------------------------------------------------------------------
// Purge rule

TEST_F(CRedUserTest, DeletedNewElementsLeaveAtTheNextDeleteOrReorder) {
    using Op = void (*)(CRedUser&, uint32_t);
    const Op ops[] = {
        [](CRedUser& u, uint32_t h) { u.DeleteElement(h); },
        [](CRedUser& u, uint32_t) { u.DeleteEdit(); },
        [](CRedUser& u, uint32_t) { u.PushEdit(TRUE); },
        [](CRedUser& u, uint32_t h) { u.PushByHandle(h, FALSE); },
    };
    for (Op op : ops) {
        while (user->GetElementCount() > 0)
            user->RemoveElement(0, FALSE);
        CRedElement* stored = Add(0, 0, 1, 1, true);
        CRedElement* made = Add(0, 0, 1, 1);
        CRedElement* kept = Add(0, 0, 1, 1);
        const uint32_t storedHandle = stored->Handle;
        const uint32_t keptHandle = kept->Handle;
        const uint32_t madeHandle = made->Handle;
        stored->MarkDeleted(u"Ann");
        made->MarkDeleted(u"Ann");
        op(*user, keptHandle);
        EXPECT_EQ(user->FindElement(madeHandle), nullptr);
        EXPECT_NE(user->FindElement(storedHandle), nullptr);
        EXPECT_NE(user->FindElement(keptHandle), nullptr);
        EXPECT_EQ(user->GetElementCount(), 2);
        EXPECT_EQ(user->FindElement(storedHandle)->IsDeleted, 1u);
    }
}

TEST_F(CRedUserTest, PurgeDeletedRemovesEveryDeletedElement) {
    CRedElement* stored = Add(0, 0, 1, 1, true);
    Add(0, 0, 1, 1);
    CRedElement* made = Add(0, 0, 1, 1);
    stored->MarkDeleted(u"Ann");
    made->MarkDeleted(u"Ann");
    user->PurgeDeletedNew();
    EXPECT_EQ(user->GetElementCount(), 2);
    user->PurgeDeleted();
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->GetElement(0)->IsDeleted, 0u);
}

// ---------------------------------------------------------------------------------------------
// Deletion and captions

TEST_F(CRedUserTest, DeleteEditMarksTheSelectionAndItsCaptions) {
    CRedElement* a = Add(0, 0, 1, 1);
    CRedElement* caption = Add(0, 0, 1, 1);
    CRedElement* other = Add(0, 0, 1, 1);
    caption->Associated = a->Handle;
    a->HasAttached = 1;
    a->Selected = 1;
    user->DeleteEdit();
    EXPECT_EQ(a->IsDeleted, 1u);
    EXPECT_EQ(std::u16string(a->Extra().DeletedBy), u"Ann");
    EXPECT_EQ(caption->IsDeleted, 1u);
    EXPECT_EQ(other->IsDeleted, 0u);
    EXPECT_EQ(a->Selected, 1u);
    EXPECT_EQ(user->m_UndoAction, UNDO_DELETE);
    EXPECT_EQ(state->m_MouseRefresh, 1);
    EXPECT_EQ(user->FindAttached(a->Handle), caption);
    EXPECT_EQ(user->FindAttached(0), nullptr);
}

TEST_F(CRedUserTest, DeleteElementOfAnUnselectedElementLeavesUndoAlone) {
    CRedElement* a = Add(0, 0, 1, 1);
    CRedElement* b = Add(0, 0, 1, 1);
    user->m_UndoAction = UNDO_EDIT;
    user->DeleteElement(a->Handle);
    EXPECT_EQ(a->IsDeleted, 1u);
    EXPECT_EQ(user->m_UndoAction, UNDO_EDIT);
    b->Selected = 1;
    user->DeleteElement(b->Handle);
    EXPECT_EQ(user->m_UndoAction, UNDO_DELETE);
    user->DeleteElement(0x7FFFFFFF); // unknown handle: only the purge of a and b
    EXPECT_EQ(user->GetElementCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Drawing order

TEST_F(CRedUserTest, PushByHandleMovesOneElementAndKeepsTheCurrentIndex) {
    const uint32_t h0 = Add(0, 0, 1, 1)->Handle;
    const uint32_t h1 = Add(0, 0, 1, 1)->Handle;
    const uint32_t h2 = Add(0, 0, 1, 1)->Handle;
    user->m_Current = 1;
    user->PushByHandle(h2, TRUE);
    EXPECT_EQ(Handles(), (std::vector<uint32_t>{h2, h0, h1}));
    EXPECT_EQ(user->m_Current, 1);
    user->PushByHandle(h2, FALSE);
    EXPECT_EQ(Handles(), (std::vector<uint32_t>{h0, h1, h2}));
    user->PushByHandle(0x1234, FALSE);
    EXPECT_EQ(Handles(), (std::vector<uint32_t>{h0, h1, h2}));
}

TEST_F(CRedUserTest, PushEditMovesTheSelectionInItsOrderAndMakesItCurrent) {
    std::vector<uint32_t> h;
    for (int i = 0; i < 5; ++i)
        h.push_back(Add(0, 0, 1, 1)->Handle);
    user->GetElement(1)->Selected = 1;
    user->GetElement(3)->Selected = 1;
    user->PushEdit(TRUE);
    EXPECT_EQ(Handles(), (std::vector<uint32_t>{h[1], h[3], h[0], h[2], h[4]}));
    EXPECT_EQ(user->m_Current, 0);
    user->PushEdit(FALSE);
    EXPECT_EQ(Handles(), (std::vector<uint32_t>{h[0], h[2], h[4], h[1], h[3]}));
    EXPECT_EQ(user->m_Current, 4);
}

// ---------------------------------------------------------------------------------------------
// Undo and abort

TEST_F(CRedUserTest, UndoAfterCreationRemovesTheNewElementOnce) {
    Add(0, 0, 1, 1, true);
    Add(0, 0, 1, 1);
    user->m_UndoAction = UNDO_NEW;
    page->Ok2Undo = 1;
    state->m_CreatingElement = 1;
    EXPECT_EQ(user->Undo(), 1);
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->m_Current, 0);
    EXPECT_EQ(state->m_MouseAction, 13);
    EXPECT_EQ(state->m_CreatingElement, 0);
    EXPECT_EQ(page->Ok2Undo, 0u);
    EXPECT_EQ(user->m_UndoAction, UNDO_NONE);
    EXPECT_EQ(user->Undo(), 0);
    EXPECT_EQ(user->GetElementCount(), 1);
}

// Undo of a creation removes only the element the creation made, never one read from a file
// that happens to be current, and never leaves the current index at -1.
TEST_F(CRedUserTest, UndoOfCreationNeverRemovesAnotherElement) {
    Add(0, 0, 1, 1);
    user->RemoveElement(0, FALSE); // the new element is gone already (e.g. aborted)
    CRedElement* stored = Add(0, 0, 1, 1, true);
    const uint32_t storedHandle = stored->Handle;
    user->m_UndoAction = UNDO_NEW;
    user->m_pUndoNew = nullptr;
    EXPECT_EQ(user->Undo(), 1);
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->GetElement(0)->Handle, storedHandle);
    EXPECT_EQ(user->m_Current, 0);

    // The new element is not the current one: it still is the one removed.
    CRedElement* mine = Add(0, 0, 1, 1);
    const uint32_t mine_handle = mine->Handle;
    Add(0, 0, 1, 1, true);
    user->m_pUndoNew = mine;
    user->m_UndoAction = UNDO_NEW;
    EXPECT_EQ(user->Undo(), 1);
    EXPECT_EQ(user->FindElement(mine_handle), nullptr);
    EXPECT_EQ(user->GetElementCount(), 2);
    EXPECT_GE(user->m_Current, 0);
    EXPECT_LT(user->m_Current, user->GetElementCount());
}

TEST_F(CRedUserTest, UndoOfAnEditRestoresTheSelectedElement) {
    CRedElement* e = Add(0, 0, 10, 10);
    e->Color = 0x0000FF;
    ASSERT_EQ(user->SelectElement(e->Handle), S_OK);
    EXPECT_EQ(user->m_UndoAction, UNDO_EDIT);
    e->Color = 0x00FF00;
    e->Box[1] = Point3D{50, 50, 0};
    Add(0, 0, 1, 1); // something else becomes current; the undo still targets the edited one
    user->m_UndoAction = UNDO_EDIT;
    EXPECT_EQ(user->Undo(), 1);
    EXPECT_EQ(e->Color, 0x0000FFu);
    EXPECT_EQ(e->Box[1].x, 10);
    EXPECT_EQ(e->Selected, 0u);
    EXPECT_EQ(state->m_ElementSelected, 0);
}

TEST_F(CRedUserTest, UndoOfDeleteBringsBackOnlyWhatThatDeleteMarked) {
    CRedElement* stored = Add(0, 0, 1, 1, true);
    stored->MarkDeleted(u"Old");
    CRedElement* earlier = Add(0, 0, 1, 1, true);
    earlier->Selected = 1;
    user->DeleteEdit();
    earlier->Selected = 0;
    CRedElement* a = Add(0, 0, 1, 1);
    CRedElement* caption = Add(0, 0, 1, 1);
    caption->Associated = a->Handle;
    a->HasAttached = 1;
    a->Selected = 1;
    user->DeleteEdit();
    ASSERT_EQ(user->Undo(), 1);
    EXPECT_EQ(a->IsDeleted, 0u);
    EXPECT_EQ(a->Extra().DeletedBy[0], 0);
    EXPECT_EQ(caption->IsDeleted, 0u);
    EXPECT_EQ(stored->IsDeleted, 1u);
    EXPECT_EQ(earlier->IsDeleted, 1u);
    EXPECT_EQ(a->Selected, 1u); // the selection stays
}

// A rubber band that selects several elements arms a move undo; with no drag after it the
// undo must not replay the vector of an earlier drag.
TEST_F(CRedUserTest, UndoOfAMoveWithoutADragMovesNothing) {
    Add(10, 10, 20, 20);
    Add(30, 10, 40, 20);
    user->m_PressPoint = Point3D{0, 0, 0};
    user->m_LastPoint = Point3D{500, 500, 0}; // left by an earlier drag
    user->m_pFrame = std::make_unique<CRedElement>(user, state.get(), nullptr);
    user->m_pFrame->Box[0] = Point3D{0, 0, 0};
    user->m_pFrame->Box[1] = Point3D{100, 100, 0};
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{50, 50, 0}), 1);
    ASSERT_EQ(user->m_UndoAction, UNDO_MOVE);
    EXPECT_EQ(user->m_LastPoint.x, user->m_PressPoint.x);
    EXPECT_EQ(user->m_LastPoint.y, user->m_PressPoint.y);
    EXPECT_EQ(user->Undo(), 1);
    EXPECT_EQ(user->GetElement(0)->Box[0].x, 10);
    EXPECT_EQ(user->GetElement(1)->Box[0].x, 30);
    EXPECT_EQ(user->GetElement(0)->Selected, 0u);
    EXPECT_EQ(user->GetElement(1)->Selected, 0u);
}

TEST_F(CRedUserTest, UndoAndAbortDoNothingWhenEmptyOrDisabled) {
    user->m_UndoAction = UNDO_DELETE;
    state->m_CreatingElement = 1;
    EXPECT_EQ(user->Undo(), 0);
    EXPECT_EQ(user->Abort(), 0);
    Add(0, 0, 1, 1);
    user->m_Enabled = 0;
    EXPECT_EQ(user->Undo(), 0);
    EXPECT_EQ(user->Abort(), 0);
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(user->m_UndoAction, UNDO_DELETE);
}

TEST_F(CRedUserTest, AbortDropsTheElementBeingCreated) {
    Add(0, 0, 1, 1, true);
    Add(0, 0, 1, 1);
    user->m_UndoAction = UNDO_NEW;
    state->m_CreatingElement = 1;
    user->m_MouseState = 1;
    page->Ok2Undo = 1;
    EXPECT_EQ(user->Abort(), 1);
    EXPECT_EQ(user->GetElementCount(), 1);
    EXPECT_EQ(state->m_CreatingElement, 0);
    EXPECT_EQ(user->m_MouseState, 0);
    EXPECT_EQ(page->Ok2Undo, 0u);
    EXPECT_EQ(user->m_UndoAction, UNDO_NEW); // abort leaves the undo as it was
    // The current element is one read from a file: abort while "creating" keeps it.
    state->m_CreatingElement = 1;
    EXPECT_EQ(user->Abort(), 1);
    EXPECT_EQ(user->GetElementCount(), 1);
}

TEST_F(CRedUserTest, AbortEndsASelection) {
    CRedElement* e = Add(0, 0, 1, 1);
    user->SelectElement(e->Handle);
    e->WasSelected = 1;
    user->m_EditPoints = 1;
    EXPECT_EQ(user->Abort(), 1);
    EXPECT_EQ(e->Selected, 0u);
    EXPECT_EQ(e->WasSelected, 0u);
    EXPECT_EQ(state->m_ElementSelected, 0);
    EXPECT_EQ(user->m_EditPoints, 0);
    EXPECT_EQ(user->m_MouseState, 0);
    EXPECT_EQ(user->Abort(), 0);
}

TEST_F(CRedUserTest, DrawOfAnEmptyAuthorDrawsNothingAndAnswers1) {
    state->m_ElementSelected = 1;
    user->m_MouseState = 2;
    EXPECT_EQ(user->Draw(nullptr, TRUE), 1);
    EXPECT_EQ(user->Draw(nullptr, FALSE), 1);
    EXPECT_EQ(user->m_pFrame, nullptr);
}

} // namespace
