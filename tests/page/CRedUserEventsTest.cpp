#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "support/EventConnection.h"
#include "support/EventLog.h"
#include "vellmark/CComPtr.h"
#include "vellmark/KvRedDispIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// An engine object with a sink connected and one page of one author, Ann.
class CRedUserEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)),
                  S_OK);
        ASSERT_EQ(events.Connect(red, &sink), S_OK);
        page = std::make_unique<CRedFile>(&static_cast<CKvRed*>(red.p)->State());
        page->AddUser(u"Ann");
        user = page->GetCurrentUser();
    }
    void TearDown() override {
        page.reset();
        events.Disconnect();
    }

    CRedElement* Add(double x0, double y0, double x1, double y1) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        // A shape of a SubType without an outline keeps the extents given here when drawn.
        e->Type = ELEMENT_SHAPE;
        e->SubType = 5;
        e->Extents[0] = Point3D{x0, y0, 0};
        e->Extents[1] = Point3D{x1, y1, 0};
        return e;
    }

    EventLog sink;
    CComPtr<IKvRed> red;
    EventConnection events;
    std::unique_ptr<CRedFile> page;
    CRedUser* user = nullptr;
};

using Calls = std::vector<std::pair<DISPID, uint32_t>>;

TEST_F(CRedUserEventsTest, SelectionRaisesPickElement) {
    CRedElement* e = Add(0, 0, 10, 10);
    Add(20, 0, 30, 10);
    EXPECT_EQ(user->SelectElement(0x7777), E_FAIL);
    EXPECT_TRUE(sink.calls.empty());
    user->SelectElement(e->Handle);
    EXPECT_EQ(sink.calls, (Calls{{KvRedEventsDispId::PickElement, e->Handle}}));
    sink.calls.clear();
    user->ClearSelectionMarks();
    user->m_pFrame->Box[0] = Point3D{-1, -1, 0};
    user->m_pFrame->Box[1] = Point3D{50, 50, 0};
    ASSERT_EQ(user->SelectInRect(nullptr, Point3D{50, 50, 0}), 1);
    EXPECT_EQ(sink.calls, (Calls{{KvRedEventsDispId::PickElement, 0}}));
}

TEST_F(CRedUserEventsTest, DeleteEditRaisesDeleteElementForTheSelectionOnly) {
    CRedElement* a = Add(0, 0, 1, 1);
    CRedElement* caption = Add(0, 0, 1, 1);
    CRedElement* b = Add(0, 0, 1, 1);
    caption->Associated = a->Handle;
    a->HasAttached = 1;
    a->Selected = 1;
    b->Selected = 1;
    user->DeleteEdit();
    EXPECT_EQ(caption->IsDeleted, 1u);
    EXPECT_EQ(sink.calls, (Calls{{KvRedEventsDispId::DeleteElement, a->Handle},
                                 {KvRedEventsDispId::DeleteElement, b->Handle}}));
    sink.calls.clear();
    CRedElement* c = Add(0, 0, 1, 1);
    user->DeleteElement(c->Handle); // by handle: no event
    EXPECT_TRUE(sink.calls.empty());
}

} // namespace
