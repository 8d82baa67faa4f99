/*
 * Tests how the engine object finds things on the active page: elements by handle, by author and
 * by point. Pages go straight into the table, and elements get explicit extents, so each hit point
 * can be worked out by hand. Searches across authors try the page's current author first and then
 * the others, answering 1 with the element and the author's index, or 0. The last tests cover
 * selecting a page's bitmap into the shared memory device context and deleting the pages with the
 * object.
 */
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "shared/EngineState.h"
#include "support/EngineObjectTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An engine object with pages put straight into its table, as the page members would.
class LookupsTest : public EngineObjectTest {
protected:
    // The active index is left alone, so the first page is the current one until a test changes
    // m_ActiveFile.
    CRedFile* OpenPage() {
        EngineState& s = State();
        auto* page = new CRedFile(&s);
        s.m_Files[s.m_FileCount++] = AdoptPage(page);
        return page;
    }

    // The label anchor is put at the middle of the extents: corners (0, 0) and (100, 20) give (50,
    // 10). NewElement supplies the handle the lookups search for.
    static CRedElement* Add(CRedUser* user, int16_t type, double x0, double y0, double x1,
                            double y1) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = type;
        e->Extents[0] = Point3D{x0, y0, 0};
        e->Extents[1] = Point3D{x1, y1, 0};
        e->Display().LabelAnchor = Point3D{(x0 + x1) / 2, (y0 + y1) / 2, 0};
        return e;
    }
};

TEST_F(LookupsTest, NothingIsFoundWithoutPagesOrAuthors) {
    EXPECT_EQ(red->GetActiveFile(), nullptr);
    EXPECT_EQ(red->GetCurrentUser(), nullptr);
    EXPECT_EQ(red->FindElement(0x10000000), nullptr);
    EXPECT_EQ(red->FindUserElement(0, 0x10000000), nullptr);
    CRedElement* e = nullptr;
    int user = -7;
    EXPECT_EQ(red->FindElementAndUser(0x10000000, &e, &user), 0);
    EXPECT_EQ(red->HitTest(0, 0, &e, &user), 0);
    // Neither index names a page here; the calls only have to return.
    red->SelectFileDib(0);
    red->SelectFileDib(-1);
    OpenPage();
    EXPECT_NE(red->GetActiveFile(), nullptr);
    EXPECT_EQ(red->GetCurrentUser(), nullptr);
    EXPECT_EQ(red->FindElement(0x10000000), nullptr);
}

TEST_F(LookupsTest, FindElementSearchesTheCurrentAuthorThenTheOthers) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    page->AddUser(u"Bob");
    page->AddUser(u"Cid");
    CRedElement* ann = Add(page->GetUser(0), ELEMENT_SHAPE, 0, 0, 1, 1);
    CRedElement* cid = Add(page->GetUser(2), ELEMENT_SHAPE, 0, 0, 1, 1);
    // Bob is current and has no elements yet, so ann and cid are found only by going on to the
    // authors before and after him.
    page->m_CurrentUser = 1;
    EXPECT_EQ(red->GetCurrentUser(), page->GetUser(1));
    EXPECT_EQ(red->FindElement(ann->Handle), ann);
    CRedElement* found = nullptr;
    int user = -1;
    ASSERT_EQ(red->FindElementAndUser(cid->Handle, &found, &user), 1);
    EXPECT_EQ(found, cid);
    EXPECT_EQ(user, 2);
    EXPECT_EQ(red->FindElement(0x0BADF00D), nullptr);
    EXPECT_EQ(red->FindElementAndUser(0x0BADF00D, &found, &user), 0);

    // The same handle in two lists (as after a merge): the current author's copy wins.
    CRedElement* bob = Add(page->GetUser(1), ELEMENT_SHAPE, 0, 0, 1, 1);
    bob->Handle = ann->Handle;
    ASSERT_EQ(red->FindElementAndUser(ann->Handle, &found, &user), 1);
    EXPECT_EQ(found, bob);
    EXPECT_EQ(user, 1);
}

TEST_F(LookupsTest, FindUserElementLooksInOneAuthorOnly) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    page->AddUser(u"Bob");
    CRedElement* bob = Add(page->GetUser(1), ELEMENT_SHAPE, 0, 0, 1, 1);
    EXPECT_EQ(red->FindUserElement(1, bob->Handle), bob);
    EXPECT_EQ(red->FindUserElement(0, bob->Handle), nullptr);
    // With two authors, 2 and -1 lie outside the list and must give null.
    EXPECT_EQ(red->FindUserElement(2, bob->Handle), nullptr);
    EXPECT_EQ(red->FindUserElement(-1, bob->Handle), nullptr);
}

TEST_F(LookupsTest, LookupsFollowTheActivePage) {
    CRedFile* first = OpenPage();
    CRedFile* second = OpenPage();
    first->AddUser(u"Ann");
    second->AddUser(u"Ann");
    CRedElement* e = Add(second->GetUser(0), ELEMENT_SHAPE, 0, 0, 1, 1);
    // The element is on the second page while index 0 is active, so its handle is unknown for now.
    EXPECT_EQ(red->FindElement(e->Handle), nullptr);
    State().m_ActiveFile = 1;
    EXPECT_EQ(red->GetActiveFile(), second);
    EXPECT_EQ(red->FindElement(e->Handle), e);
    State().m_ActiveFile = 5; // outside the open pages
    EXPECT_EQ(red->GetCurrentUser(), nullptr);
}

TEST_F(LookupsTest, HitTestPrefersTheCurrentAuthorAndTheEarlierElement) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    page->AddUser(u"Bob");
    CRedElement* other = Add(page->GetUser(0), ELEMENT_SHAPE, 0, 0, 100, 100);
    // This element and the smaller one added after it both cover (50, 50); the earlier one must
    // win. The point (5, 5) lies outside both and reaches only Ann's.
    CRedElement* back = Add(page->GetUser(1), ELEMENT_SHAPE, 10, 10, 90, 90);
    Add(page->GetUser(1), ELEMENT_SHAPE, 20, 20, 80, 80);
    page->m_CurrentUser = 1;
    CRedElement* hit = nullptr;
    int user = -1;
    ASSERT_EQ(red->HitTest(50, 50, &hit, &user), 1);
    EXPECT_EQ(hit, back);
    EXPECT_EQ(user, 1);
    // Only where the current author has nothing does another author's element count.
    ASSERT_EQ(red->HitTest(5, 5, &hit, &user), 1);
    EXPECT_EQ(hit, other);
    EXPECT_EQ(user, 0);
    EXPECT_EQ(red->HitTest(500, 5, &hit, &user), 0);
    // Deleted elements are not hit.
    back->MarkDeleted(u"Bob");
    ASSERT_EQ(red->HitTest(50, 50, &hit, &user), 1);
    EXPECT_NE(hit, back);
}

TEST_F(LookupsTest, HitTestUsesTheTurnedExtents) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    CRedElement* e = Add(page->GetUser(0), ELEMENT_TEXT, 0, 0, 100, 20);
    e->Rotation = 90; // about (50, 10): now x 40..60, y -40..60
    CRedElement* hit = nullptr;
    int user = -1;
    // (90, 10) lies only in the unturned box and (50, 50) only in the turned one, so this pair
    // fails if the rotation is ignored.
    EXPECT_EQ(red->HitTest(90, 10, &hit, &user), 0);
    EXPECT_EQ(red->HitTest(50, 50, &hit, &user), 1);
}

TEST_F(LookupsTest, ClickedPolylinesAndAreasAreHitInsideTheirPath) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    CRedElement* area = Add(page->GetUser(0), ELEMENT_POLYLINE, 0, 0, 100, 100);
    ASSERT_TRUE(area->SetPoints({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}})); // lower-left half
    CRedElement* hit = nullptr;
    int user = -1;
    for (int16_t subType : {POLYLINE_CLICKED, POLYLINE_AREA}) {
        area->SubType = subType;
        // The slanted side runs along x + y = 100: (20, 20) gives 40 and is inside, (80, 80) gives
        // 160 and is outside although the extents contain it.
        EXPECT_EQ(red->HitTest(20, 20, &hit, &user), 1);
        EXPECT_EQ(red->HitTest(80, 80, &hit, &user), 0);
    }
    area->SubType = POLYLINE_DRAGGED; // the extents are enough
    EXPECT_EQ(red->HitTest(80, 80, &hit, &user), 1);
}

TEST_F(LookupsTest, LineArrowIsHitWithinTwiceItsWidth) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    // The extents are far larger than the arrow, so only the distance to its line can turn a point
    // down.
    CRedElement* arrow = Add(page->GetUser(0), ELEMENT_LINE, -100, -100, 200, 200);
    arrow->SubType = LINE_ARROW;
    arrow->Width = 2;
    arrow->Box[0] = Point3D{0, 0, 0};
    arrow->Box[1] = Point3D{100, 0, 0};
    CRedElement* hit = nullptr;
    int user = -1;
    // With a width of 2 the reach is 4, and the limit itself still counts: 4 hits and 4.01 misses.
    EXPECT_EQ(red->HitTest(50, 4, &hit, &user), 1);
    EXPECT_EQ(hit, arrow);
    EXPECT_EQ(red->HitTest(50, 4.01, &hit, &user), 0);
    EXPECT_EQ(red->HitTest(104, 0, &hit, &user), 1); // past the end, along the line
    EXPECT_EQ(red->HitTest(103, 3, &hit, &user), 0); // 4.24 from the end point
    arrow->SubType = LINE_DIMENSION_ALIGNED;         // other lines: the extents decide
    EXPECT_EQ(red->HitTest(50, 40, &hit, &user), 1);
}

TEST_F(LookupsTest, SelectFileDibKeepsTheOriginalBitmapOnce) {
    // Without the device context there is nothing to select into, so the test is skipped, not
    // failed.
    if (State().m_hMemDC == nullptr || State().m_ScreenWidth <= 0)
        GTEST_SKIP() << "no memory device context";
    CRedFile* first = OpenPage();
    CRedFile* second = OpenPage();
    ASSERT_NE(first->m_hDib, nullptr);
    ASSERT_EQ(State().m_hOrgBitmap, nullptr);
    // The bitmap that was in the device context before any page's. It must be remembered on the
    // first selection only; storing it again on the second would replace it with the first page's
    // bitmap, and the original could no longer be put back.
    const HGDIOBJ original = GetCurrentObject(State().m_hMemDC, OBJ_BITMAP);
    red->SelectFileDib(0);
    EXPECT_EQ(GetCurrentObject(State().m_hMemDC, OBJ_BITMAP), first->m_hDib);
    EXPECT_EQ(State().m_hOrgBitmap, original);
    red->SelectFileDib(1);
    EXPECT_EQ(GetCurrentObject(State().m_hMemDC, OBJ_BITMAP), second->m_hDib);
    EXPECT_EQ(State().m_hOrgBitmap, original);
    red->SelectFileDib(2); // no such page: nothing changes
    EXPECT_EQ(GetCurrentObject(State().m_hMemDC, OBJ_BITMAP), second->m_hDib);
}

TEST_F(LookupsTest, DestroyingTheObjectDeletesEveryPage) {
    CRedFile* page = OpenPage();
    page->AddUser(u"Ann");
    Add(page->GetUser(0), ELEMENT_SHAPE, 0, 0, 1, 1);
    OpenPage();
    // Drops the object while it still holds two pages, one with an author and an element and one
    // bare. The pointer is then cleared so that the released object is not reached through it
    // again.
    red->Release(); // ASan reports what a missing delete leaks
    red = nullptr;
}

} // namespace
