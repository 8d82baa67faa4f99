/*
 * Exercises CRedElement from construction to destruction, and the byte layout of its attribute
 * block. The fixture pins the clock and the time zone bias, so stamps can be compared with fixed
 * numbers. An element takes its defaults from EngineState and its handle from the page while it is
 * being constructed, so the tests change the state first and call Make() afterwards. Further tests
 * follow the modify, delete and revision marks, the independence of copies, and the release of COM
 * references and metafiles held by an element. The tests at the end need no fixture and work on
 * raw bytes.
 */
#include "element/CRedElement.h"

#include "platform/gdi/Emf.h"
#include "platform/sys/Clock.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/FakeElementPage.h"
#include "support/FakeVBlock.h"
#include "support/RecordBytes.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// GoogleTest builds a new fixture for each test, so handle counting starts afresh with the new
// page. Elements keep a plain pointer to the page; the page is a fixture member and so outlives
// the elements that a test body holds in local variables.
class CRedElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a bias of 0 local time equals the test clock, so a new element is stamped 09:26:53.
        SetTimeZoneBiasMinutes(0);
        ASSERT_TRUE(SetTestClock(kNow));
    }
    // The clock and the bias are set through free functions and would outlast the fixture, so they
    // are undone here. GoogleTest runs TearDown even when the assertion in SetUp fails.
    void TearDown() override {
        ClearTestClock();
        ClearTimeZoneBias();
    }
    // Reads state and page at the moment of the call; later changes to the state do not reach the
    // constructor of an element already made.
    std::unique_ptr<CRedElement> Make() {
        return std::make_unique<CRedElement>(nullptr, state.get(), &page);
    }

    // SYSTEMTIME has the day of the week between month and day, so the 0 is wDayOfWeek and 14 is
    // the day of the month.
    static constexpr SYSTEMTIME kNow = {2024, 3, 0, 14, 9, 26, 53, 0};
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    FakeElementPage page;
};

// The five state fields differ from what a fresh state need hold, so the checks show that the
// values are really taken over. A year of 0 in Modified or Deleted means that the stamp was never
// set, and NoStamp is 1 because the element is new.
TEST_F(CRedElementTest, ConstructionTakesTheEngineDefaults) {
    state->m_Layer = 7;
    state->m_Color = 0x123456;
    state->m_Rotation = 30;
    state->m_LineSize = 3;
    CopyFixedText(state->m_Signature, u"Anna");
    auto e = Make();
    EXPECT_EQ(e->Version, 0xB500);
    EXPECT_EQ(e->Type, 0);
    EXPECT_EQ(e->On, 1u);
    EXPECT_EQ(e->Layer, 7);
    EXPECT_EQ(e->Color, 0x123456u);
    EXPECT_EQ(e->Rotation, 30);
    EXPECT_EQ(e->Width, 3.0);
    EXPECT_EQ(Str(e->Layout), u"Layout1");
    EXPECT_EQ(Str(e->View), u"Page1");
    EXPECT_EQ(Str(e->CreatedBy), u"Anna");
    EXPECT_EQ(e->Created.wYear, 2024);
    EXPECT_EQ(e->Created.wMonth, 3);
    EXPECT_EQ(e->Created.wDay, 14);
    EXPECT_EQ(e->Created.wHour, 9);
    EXPECT_EQ(e->Created.wSecond, 53);
    EXPECT_EQ(e->Extra().Modified.wYear, 0);
    EXPECT_EQ(e->Extra().Deleted.wYear, 0);
    EXPECT_EQ(e->Revision, 1u);
    EXPECT_EQ(e->ModifyPending, 0u);
    EXPECT_EQ(e->NoStamp, 1u);
    EXPECT_EQ(e->HatchStyle, 3u);
    EXPECT_EQ(e->LineStyle, 0u);
    EXPECT_EQ(e->Extra().LineStyleScale, 1.0);
    EXPECT_EQ(e->Extra().ArrowSize, 20.0);
    EXPECT_EQ(e->TextBackColor, 0xFFFFFFFFu);
    EXPECT_EQ(e->TextOpacity, 1.0);
    EXPECT_EQ(e->FillOpacity, 1.0);
    EXPECT_EQ(e->LineOpacity, 1.0);
    EXPECT_EQ(e->GetPointCount(), 0);
    EXPECT_EQ(e->GetText(), nullptr);
    EXPECT_FALSE(e->Attached().CustomData.has_value());
    EXPECT_FALSE(e->Attached().MetaData.has_value());
    // The attribute block's padding starts zeroed, as the file writer stores it.
    uint8_t bytes[kElementAttributesSize];
    WriteElementAttributes(*e, bytes);
    // The offsets cover the padding at 18-19, 26-31 and 132-135, and the first byte of the last
    // padding at 196.
    for (size_t off : {18u, 19u, 26u, 27u, 28u, 29u, 30u, 31u, 132u, 133u, 134u, 135u, 196u})
        EXPECT_EQ(bytes[off], 0) << off;
}

// The bias is what must be added to local time to get UTC, so local time is UTC minus the bias:
// 09:26 minus -120 minutes is 11:26.
TEST_F(CRedElementTest, CreationStampIsLocalTime) {
    SetTimeZoneBiasMinutes(-120); // two hours east of UTC
    auto e = Make();
    EXPECT_EQ(e->Created.wHour, 11);
    EXPECT_EQ(e->Created.wMinute, 26);
}

// The counter starts at 0x10000000 and hands out its value before stepping on. Reserving
// 0x10000050 moves it past that handle, so the next element gets 0x10000051; reserving a lower
// handle must not move it back, or handles already given out would be repeated. A second page
// counts from the start again.
TEST_F(CRedElementTest, HandlesAreCountedPerPageAboveLoadedOnes) {
    auto first = Make();
    auto second = Make();
    EXPECT_EQ(first->Handle, 0x10000000u);
    EXPECT_EQ(second->Handle, 0x10000001u);
    ReserveElementHandle(&page, 0x10000050); // a loaded element above the counter
    EXPECT_EQ(Make()->Handle, 0x10000051u);
    ReserveElementHandle(&page, 0x10000010); // below: the counter stays
    EXPECT_EQ(Make()->Handle, 0x10000052u);
    FakeElementPage other;
    EXPECT_EQ(CRedElement(nullptr, state.get(), &other).Handle, 0x10000000u);
}

TEST_F(CRedElementTest, FlagsBy360ModeAndLabelDefaults) {
    struct Row {
        BOOL mode360, layout2, noBox, perimeter, volume;
        INT angle;
        uint32_t flags, flags2;
    };
    // Each single-switch row shows the bits of that switch alone. The label angle is a choice and
    // not a bit mask: 1 gives 0x40000, 2 gives 0x80000, and 3 gives neither instead of both. The
    // last row shows that the switches add up without disturbing each other; 360 mode is the one
    // that also sets Flags2.
    const Row rows[] = {
        {0, 0, 0, 0, 0, 0, 0x0, 0},
        {1, 0, 0, 0, 0, 0, 0xC0000000, 1},
        {0, 1, 0, 0, 0, 0, 0x20000, 0},
        {0, 0, 0, 0, 0, 1, 0x40000, 0},
        {0, 0, 0, 0, 0, 2, 0x80000, 0},
        {0, 0, 0, 0, 0, 3, 0x0, 0},
        {0, 0, 1, 0, 0, 0, 0x10000, 0},
        {0, 0, 0, 1, 0, 0, 0x8000, 0},
        {0, 0, 0, 0, 1, 0, 0x8000000, 0},
        {1, 1, 1, 1, 1, 2, 0xC0000000 | 0x20000 | 0x80000 | 0x10000 | 0x8000 | 0x8000000, 1},
    };
    // Every row writes all six switches, so nothing carries over from the row before.
    for (const Row& r : rows) {
        state->m_Enable360Mode = r.mode360;
        state->m_DefLabelLayout2 = r.layout2;
        state->m_DefNoLabelBox = r.noBox;
        state->m_DefIncludePerimeter = r.perimeter;
        state->m_DefIncludeVolume = r.volume;
        state->m_DefLabelAngle = r.angle;
        auto e = Make();
        EXPECT_EQ(e->Flags, r.flags) << "row flags " << std::hex << r.flags;
        EXPECT_EQ(e->Flags2, r.flags2) << "row flags " << std::hex << r.flags;
    }
}

// NoStamp decides whether MarkModified does anything. It is 1 on a constructed element, whose
// creation stamp already tells its story, and must be 0 before a modification is recorded.
// MarkDeleted then looks at ModifyPending to decide whether the modification stamp is dropped or
// kept.
TEST_F(CRedElementTest, StampRulesForNewAndLoadedElements) {
    auto fresh = Make();
    fresh->MarkModified(u"Bob");
    EXPECT_EQ(fresh->ModifyPending, 0u);
    EXPECT_EQ(fresh->Extra().Modified.wYear, 0);
    EXPECT_EQ(Str(fresh->Extra().ModifiedBy), u"");

    auto loaded = Make();
    loaded->NoStamp = 0; // as the binary reader leaves it
    loaded->MarkModified(u"Bob");
    EXPECT_EQ(loaded->ModifyPending, 1u);
    EXPECT_EQ(loaded->Extra().Modified.wYear, 2024);
    EXPECT_EQ(Str(loaded->Extra().ModifiedBy), u"Bob");

    loaded->MarkDeleted(u"Carl");
    EXPECT_EQ(loaded->IsDeleted, 1u);
    EXPECT_EQ(loaded->Extra().Deleted.wYear, 2024);
    EXPECT_EQ(Str(loaded->Extra().DeletedBy), u"Carl");
    EXPECT_EQ(loaded->ModifyPending, 0u); // the deletion cancels the pending modification
    EXPECT_EQ(loaded->Extra().Modified.wYear, 0);
    EXPECT_EQ(Str(loaded->Extra().ModifiedBy), u"");

    // Deleting an element whose modification was already written keeps that stamp.
    auto written = Make();
    written->NoStamp = 0;
    written->MarkModified(u"Bob");
    // A cleared mark is what ApplyPendingRevision leaves behind, so the deletion finds no pending
    // modification to cancel and Bob's stamp stays.
    written->ModifyPending = 0;
    written->MarkDeleted(u"Carl");
    EXPECT_EQ(Str(written->Extra().ModifiedBy), u"Bob");
}

// MarkModified only sets the pending mark; the revision moves when ApplyPendingRevision runs. The
// first call goes from 1 to 2 and clears the mark, which is why the second call leaves 2.
TEST_F(CRedElementTest, PendingModificationRaisesTheRevisionOnceWhenWritten) {
    auto loaded = Make();
    loaded->NoStamp = 0;
    loaded->ApplyPendingRevision(); // nothing pending
    EXPECT_EQ(loaded->Revision, 1u);
    loaded->MarkModified(u"Bob");
    loaded->ApplyPendingRevision();
    EXPECT_EQ(loaded->Revision, 2u);
    EXPECT_EQ(loaded->ModifyPending, 0u);
    loaded->ApplyPendingRevision();
    EXPECT_EQ(loaded->Revision, 2u);

    auto fresh = Make();
    // The mark is forced by hand, so NoStamp, still 1, is the only thing that holds the revision
    // at 1.
    fresh->ModifyPending = 1; // a new element is never stamped
    fresh->ApplyPendingRevision();
    EXPECT_EQ(fresh->Revision, 1u);
}

// The deleted state is held twice, in IsDeleted and as a bit of Flags. Undelete has to clear both,
// or the element would still carry the mark in its flags, and it must leave the other bits, here
// the hyperlink bit, alone.
TEST_F(CRedElementTest, UndeleteClearsTheStoredDeletedMark) {
    auto e = Make();
    e->Flags = ELEMENT_FLAG_DELETED | ELEMENT_FLAG_HYPERLINK; // as read from a file
    e->IsDeleted = 1;
    e->Undelete();
    EXPECT_EQ(e->IsDeleted, 0u);
    EXPECT_EQ(e->Extra().Deleted.wYear, 0);
    EXPECT_EQ(e->Flags, uint32_t(ELEMENT_FLAG_HYPERLINK));
}

// HasAttached and the deleted mark are separate; setting the one must not show up in Flags or
// IsDeleted as the other.
TEST_F(CRedElementTest, AttachedMarkIsNotTheDeletedMark) {
    auto e = Make();
    e->HasAttached = 1;
    EXPECT_EQ(e->Flags & ELEMENT_FLAG_DELETED, 0u);
    EXPECT_EQ(e->IsDeleted, 0u);
}

TEST_F(CRedElementTest, HandleTestSkipsOnlyTheElementChecked) {
    auto a1 = Make();
    auto a2 = Make();
    auto b1 = Make();
    auto b2 = Make();
    page.Authors = {{a1.get(), a2.get()}, {b1.get(), b2.get()}};
    // The element just read carries the handle of the last element of the other author.
    b2->Handle = a2->Handle;
    // Excluding b2 is not enough here, because a2 of the other author still has the same handle.
    // The search therefore has to go through the elements of both authors and skip by element, not
    // by handle value.
    EXPECT_EQ(IsElementHandleFree(&page, a2->Handle, b2.get()), 0);
    EXPECT_EQ(IsElementHandleFree(&page, a2->Handle, nullptr), 0);
    EXPECT_EQ(IsElementHandleFree(&page, b1->Handle, b1.get()), 1);
    EXPECT_EQ(IsElementHandleFree(&page, 0x20000000, nullptr), 1);
    // Without a page there is nothing to collide with, so the handle counts as free.
    EXPECT_EQ(IsElementHandleFree(nullptr, 0x10000000, nullptr), 1);
}

// CopyFrom takes over geometry, text and attached data into buffers of its own, but the target
// keeps its own Handle, FillColor and LineOpacity. The target's colour and opacity are set to
// other values beforehand so that an overwrite would be noticed.
TEST_F(CRedElementTest, DeepCopyWithRingsTextAndData) {
    auto src = Make();
    src->Type = ELEMENT_POLYLINE;
    src->SubType = POLYLINE_AREA;
    std::vector<Point3D> pts;
    // The outline and its cutouts share one array: 4 outline points, then rings of 3, 3 and 4,
    // together 14. Point i has y = 2 * i, so the last one, index 13, is recognised later by y =
    // 26.
    for (int i = 0; i < 4 + 3 + 3 + 4; ++i)
        pts.push_back(Point3D{double(i), double(i * 2), 0.5});
    const uint32_t rings[] = {3, 3, 4};
    ASSERT_TRUE(src->SetPoints(pts.data(), 4, rings, 3));
    // With true the terminating NUL is counted, so "Area" has a TextLength of 5.
    ASSERT_TRUE(src->SetText(u"Area", true));
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(src->SetData(bytes, 5));
    ASSERT_EQ(src->SetCustomData(u"custom"), S_OK);
    ASSERT_EQ(src->SetMetaData(u"meta"), S_OK);
    CopyFixedText(src->EditExtra().Hyperlink, u"http://example.invalid/");
    src->FillColor = 0x111111;
    src->LineOpacity = 0.25;
    src->HasAttached = 1;
    src->Revision = 4;

    auto copy = Make();
    copy->FillColor = 0x222222;
    copy->LineOpacity = 0.5;
    copy->CopyFrom(*src);
    EXPECT_NE(copy->Handle, src->Handle);
    EXPECT_EQ(copy->FillColor, 0x222222u);
    EXPECT_EQ(copy->LineOpacity, 0.5);
    EXPECT_EQ(copy->Type, ELEMENT_POLYLINE);
    EXPECT_EQ(copy->Revision, 4u);
    EXPECT_EQ(copy->HasAttached, 1u);
    EXPECT_EQ(copy->GetPointCount(), 14);
    ASSERT_EQ(copy->Points.size(), 14u);
    EXPECT_EQ(copy->Points[13].y, 26.0);
    EXPECT_EQ(copy->CutoutCount, 3);
    EXPECT_EQ(copy->Attached().CutoutCounts, src->Attached().CutoutCounts);
    EXPECT_NE(copy->Points.data(), src->Points.data());
    EXPECT_EQ(copy->TextLength, 5u);
    EXPECT_EQ(std::u16string(copy->GetText()), u"Area");
    EXPECT_EQ(copy->Attached().Data, src->Attached().Data);
    EXPECT_EQ(*copy->Attached().CustomData, u"custom");
    EXPECT_EQ(*copy->Attached().MetaData, u"meta");
    EXPECT_EQ(Str(copy->Extra().Hyperlink), u"http://example.invalid/");
    EXPECT_EQ(copy->Page, src->Page);

    // The source is changed after the copy; a buffer shared between the two would show the new
    // values in the copy.
    src->Points[0].x = 99.0;
    src->EditAttached().Data[0] = 9;
    src->Text[0] = u'X';
    EXPECT_EQ(copy->Points[0].x, 0.0);
    EXPECT_EQ(copy->Attached().Data[0], 1);
    EXPECT_EQ(copy->Text[0], u'A');
}

// The buffer holds a NUL whether or not TextLength counts it: "note" has length 4 and 5 stored
// units. Code that walks the text to its NUL relies on this in the copy too.
TEST_F(CRedElementTest, CopiedTextEndsWithNulAndCountsAgreeWithBuffers) {
    auto src = Make();
    ASSERT_TRUE(src->SetText(u"note", false)); // note text does not count the NUL
    auto copy = Make();
    copy->CopyFrom(*src);
    EXPECT_EQ(copy->TextLength, 4u);
    ASSERT_EQ(copy->Text.size(), 5u);
    EXPECT_EQ(copy->Text[4], 0);

    // A source whose counts claim buffers it does not hold gives a copy without them.
    auto broken = Make();
    // The counts are public fields and can disagree with the buffers. CopyFrom must go by what the
    // buffers hold; copying 10 units or 3 points here would read past empty vectors.
    broken->TextLength = 10;
    broken->PointCount = 3;
    broken->DataSize = 100;
    auto copy2 = Make();
    copy2->CopyFrom(*broken);
    EXPECT_EQ(copy2->TextLength, 0u);
    EXPECT_TRUE(copy2->Text.empty());
    EXPECT_EQ(copy2->PointCount, 0u);
    EXPECT_EQ(copy2->GetPointCount(), 0);
    EXPECT_EQ(copy2->DataSize, 0u);
    EXPECT_TRUE(copy2->Attached().Data.empty());
}

// FreeGeometry leaves MetaData in place, so CopyFrom itself has to remove it when the source has
// none. Otherwise a reused scratch element would pass "old" on to an element that never had it.
TEST_F(CRedElementTest, ScratchCopyDoesNotKeepAnEarlierElementsMetaData) {
    auto withMeta = Make();
    withMeta->SetMetaData(u"old");
    auto without = Make();
    auto scratch = Make();
    scratch->CopyFrom(*withMeta);
    scratch->FreeGeometry(); // keeps MetaData, as authors do before the next copy
    EXPECT_TRUE(scratch->Attached().MetaData.has_value());
    scratch->CopyFrom(*without);
    EXPECT_FALSE(scratch->Attached().MetaData.has_value());
}

TEST_F(CRedElementTest, FreeGeometryClearsBuffersWithTheirCounts) {
    auto e = Make();
    const Point3D pts[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    const uint32_t ring[] = {1};
    // One ring of one point after 2 outline points, so SetPoints needs all 3 entries of the array.
    ASSERT_TRUE(e->SetPoints(pts, 2, ring, 1));
    e->SetText(u"x", true);
    e->SetCustomData(u"c");
    e->SetMetaData(u"m");
    e->FreeGeometry();
    EXPECT_EQ(e->GetPointCount(), 0);
    EXPECT_TRUE(e->Points.empty());
    EXPECT_EQ(e->TextLength, 0u);
    EXPECT_FALSE(e->Attached().CustomData.has_value());
    EXPECT_TRUE(e->Attached().MetaData.has_value());
    // Counts that do not fit the points given are refused.
    EXPECT_FALSE(e->SetPoints(nullptr, 2, nullptr, 0));
    // One ring is announced but no array of ring sizes is given.
    EXPECT_FALSE(e->SetPoints(pts, 2, nullptr, 1));
}

// Only pure black gives 15. The row 0x000001 is one step away from black and already gives 9, so
// the test is for equality and not for a dark colour.
TEST_F(CRedElementTest, HighlightRopFollowsThePageBackground) {
    auto e = Make();
    const struct {
        COLORREF back;
        int rop;
    } rows[] = {{0x000000, 15}, {0xFFFFFF, 9}, {0x000001, 9}, {0x808080, 9}};
    for (const auto& r : rows) {
        page.BackColor = r.back;
        EXPECT_EQ(e->GetHighlightRop(), r.rop) << r.back;
    }
}

// In 360 mode a polyline marker gets exactly one of the two highlight opacities: alternatives 2, 3
// and 4 take the fill value 0.4, while 0 and 5 take the line value 0.6. The other opacity stays
// 1.0. The freehand row loses its Marker and gets no opacity, and with the mode off nothing
// changes.
TEST_F(CRedElementTest, HighlightOpacityIn360Mode) {
    state->m_HighlightLineOpacity = 0.6;
    state->m_HighlightFillOpacity = 0.4;
    const struct {
        BOOL mode;
        int16_t type, alternative;
        uint32_t marker;
        double line, fill;
        bool opacityFlag;
        uint32_t markerAfter;
    } rows[] = {
        {0, ELEMENT_POLYLINE, 0, 1, 1.0, 1.0, false, 1},
        {1, ELEMENT_POLYLINE, 0, 1, 0.6, 1.0, true, 1},
        {1, ELEMENT_POLYLINE, 2, 1, 1.0, 0.4, true, 1},
        {1, ELEMENT_POLYLINE, 3, 1, 1.0, 0.4, true, 1},
        {1, ELEMENT_POLYLINE, 4, 1, 1.0, 0.4, true, 1},
        {1, ELEMENT_POLYLINE, 5, 1, 0.6, 1.0, true, 1},
        {1, ELEMENT_FREEHAND, 0, 1, 1.0, 1.0, false, 0},
        {1, ELEMENT_SHAPE, 0, 0, 1.0, 1.0, false, 0},
    };
    for (const auto& r : rows) {
        // The element is made with the mode off and its flags are cleared, so an opacity flag
        // found afterwards can only come from UpdateHighlightOpacity.
        state->m_Enable360Mode = 0;
        auto e = Make();
        e->Flags = 0;
        e->Type = r.type;
        e->Alternative = r.alternative;
        e->Marker = r.marker;
        state->m_Enable360Mode = r.mode;
        e->UpdateHighlightOpacity();
        EXPECT_EQ(e->LineOpacity, r.line) << r.type << "/" << r.alternative;
        EXPECT_EQ(e->FillOpacity, r.fill) << r.type << "/" << r.alternative;
        EXPECT_EQ((e->Flags & ELEMENT_FLAG_OPACITY) != 0, r.opacityFlag) << r.type;
        EXPECT_EQ(e->Marker, r.markerAfter) << r.type;
    }
}

// A null target must be refused before the working fields are filled, so ExportMode and VBlock
// still have their starting values.
TEST_F(CRedElementTest, ExportAnswersFailureWithoutTouchingTheHost) {
    auto e = Make();
    EXPECT_FALSE(e->ExportTo(nullptr));
    EXPECT_EQ(e->Work().ExportMode, 0u);
    EXPECT_EQ(e->Work().VBlock, nullptr);
}

TEST_F(CRedElementTest, HeldVectorBlockReferencesGoWithTheElement) {
    FakeVBlock host(FakeVBlock::Answers::Both);
    {
        auto e = Make();
        // QueryInterface returns a counted reference directly into the element's field, so from
        // here on the element owns it. The destructor has to release VBlock and VBlockD
        // separately; the host counts 2 references inside the scope and 0 after it.
        ASSERT_EQ(host.Unknown()->QueryInterface(IID_IVBlock,
                                                 reinterpret_cast<void**>(&e->EditWork().VBlock)),
                  S_OK);
        ASSERT_EQ(host.Unknown()->QueryInterface(IID_IVBlockD,
                                                 reinterpret_cast<void**>(&e->EditWork().VBlockD)),
                  S_OK);
        EXPECT_EQ(host.References(), 2u);
    }
    EXPECT_EQ(host.References(), 0u);
}

// A null file name makes the metafile live in memory. The caller owns the returned handle; it is
// null when no device context could be made.
HENHMETAFILE MakeMetafile() {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    return dc != nullptr ? CloseEnhMetaFile(dc) : nullptr;
}

// The element owns the handle put into MetafileCache. Both ways of giving it up are tried: first
// goes with FreeGeometry, second with the destructor.
TEST_F(CRedElementTest, CachedMetafileIsDeletedWithTheGeometryAndTheElement) {
    HENHMETAFILE first = MakeMetafile();
    HENHMETAFILE second = MakeMetafile();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Called without a buffer, GetEnhMetaFileBits returns the size of the data, or 0 for a handle
    // that is no longer valid. This check shows that a live handle gives a nonzero size, so the
    // zeros below do mean deletion.
    ASSERT_NE(GetEnhMetaFileBits(first, 0, nullptr), 0u);
    {
        auto e = Make();
        e->EditAttached().MetafileCache = first;
        e->FreeGeometry();
        EXPECT_EQ(e->Attached().MetafileCache, nullptr);
        EXPECT_EQ(GetEnhMetaFileBits(first, 0, nullptr), 0u);
        e->EditAttached().MetafileCache = second;
    }
    EXPECT_EQ(GetEnhMetaFileBits(second, 0, nullptr), 0u);
}

TEST_F(CRedElementTest, OldPointConversion) {
    auto e = Make();
    struct Row {
        uint16_t version;
        double hScale, hOx, hOy;
        INT hHeight;
        INT dirX, dirY;
        bool legacy;
        double pageHeight;
        double scale, ox, oy;
        Point3D in;
        double x, y;
    };
    // First row: x is 40 / 2 - 10 + 4 = 14 and y is 60 / 2 - 20 + 6 = 16. In the second row both
    // directions are -1, which turns the signs of the origins, and the scale is 2: x is (40 / 2 +
    // 10 - 4) * 2 = 52. Third row: y is 100 - 30 + 2 = 72 from the header's height, then 500 - 72
    // = 428 from the page height. The two legacy rows differ in version: 0x2F00 shifts the point
    // by -200 and +200, 0x3100 leaves it.
    const Row rows[] = {
        // Newer headers: back to page units, moved from the header's origin to the caller's.
        {0x5000, 2.0, 10.0, 20.0, 0, 1, 1, false, 0, 1.0, 4.0, 6.0, {40, 60, 0}, 14.0, 16.0},
        {0x5000, 2.0, 10.0, 20.0, 0, -1, -1, false, 0, 2.0, 4.0, 6.0, {40, 60, 0}, 52.0, 88.0},
        // Older headers: mirrored against the legacy height and then against the page height.
        {0x3300, 1.0, 1.0, 2.0, 100, 1, -1, false, 500, 1.0, 0.0, 0.0, {10, 30, 0}, 11.0, 428.0},
        {0x2F00, 1.0, 0.0, 0.0, 0, 1, 1, true, 0, 1.0, 0.0, 0.0, {10, 30, 0}, -190.0, 230.0},
        {0x3100, 1.0, 0.0, 0.0, 0, 1, 1, true, 0, 1.0, 0.0, 0.0, {10, 30, 0}, 10.0, 30.0},
        // A stored scale of 0 is taken as unscaled rather than turning points into infinity.
        {0x5000, 0.0, 0.0, 0.0, 0, 1, 1, false, 0, 1.0, 0.0, 0.0, {10, 30, 0}, 10.0, 30.0},
        {0x3000, 0.0, 0.0, 0.0, 0, 1, 1, false, 0, 1.0, 0.0, 0.0, {10, 30, 0}, 10.0, 30.0},
    };
    for (const Row& r : rows) {
        page.DirectionX = r.dirX;
        page.DirectionY = r.dirY;
        page.LegacyComments = r.legacy;
        page.PageHeight = r.pageHeight;
        OldPointHeader h;
        h.Version = r.version;
        h.Scale = r.hScale;
        h.OrigoX = r.hOx;
        h.OrigoY = r.hOy;
        h.Height = r.hHeight;
        // ConvertOldPoint changes the point in place, so it works on a copy and the row keeps its
        // input; z must come back unchanged.
        Point3D p = r.in;
        e->ConvertOldPoint(h, r.scale, r.ox, r.oy, p);
        EXPECT_DOUBLE_EQ(p.x, r.x) << std::hex << r.version;
        EXPECT_DOUBLE_EQ(p.y, r.y) << std::hex << r.version;
        EXPECT_EQ(p.z, r.in.z);
    }
}

// The padding bytes get distinct nonzero values, so a writer that skipped or zeroed them would be
// caught by the probes and by the comparison at the end.
TEST(ElementAttributesTest, BlockIsLittleEndianAndKeepsPadding) {
    ElementAttributes a;
    a.Version = 0xB500;
    a.Type = 2;
    a.Layer = -3;
    a.Padding1[0] = 0xAA;
    a.Color = 0x00112233;
    a.Rotation = 45;
    a.Padding2[5] = 0xBB;
    a.Width = 1.5;
    a.Font.lfHeight = -16;
    a.Font.lfFaceName[0] = u'A';
    a.Padding3[1] = 0xCC;
    a.Box[1].z = -2.0;
    a.TextLength = 0x01020304;
    a.DataSize = 7;
    a.Padding4[3] = 0xDD;
    uint8_t bytes[kElementAttributesSize];
    WriteElementAttributes(a, bytes);
    // The expected bytes follow from the values, lowest byte first: Layer -3 is 0xFFFD, so FD
    // stands at 16 and FF at 17. Width 1.5 is 0x3FF8000000000000 as a double, so its top bytes F8
    // and 3F stand at 38 and 39. TextLength 0x01020304 puts 4 at 184 and 1 at 187.
    const struct {
        size_t offset;
        uint8_t value;
    } probes[] = {{0, 0x00},   {1, 0xB5},  {2, 2},     {16, 0xFD}, {17, 0xFF},
                  {18, 0xAA},  {20, 0x33}, {22, 0x11}, {24, 45},   {31, 0xBB},
                  {38, 0xF8},  {39, 0x3F}, {40, 0xF0}, {68, 'A'},  {69, 0},
                  {133, 0xCC}, {184, 4},   {187, 1},   {192, 7},   {199, 0xDD}};
    for (const auto& p : probes)
        EXPECT_EQ(bytes[p.offset], p.value) << p.offset;
    // Reading back and writing again must give the same block; the three fields checked after it
    // show that signs and padding also arrive in the structure.
    ElementAttributes back;
    ReadElementAttributes(bytes, back);
    uint8_t again[kElementAttributesSize];
    WriteElementAttributes(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    EXPECT_EQ(back.Box[1].z, -2.0);
    EXPECT_EQ(back.Layer, -3);
    EXPECT_EQ(back.Padding4[3], 0xDD);
}

// Every byte of the block comes back from a read and a write, padding and the whole face name
// included.
TEST(ElementAttributesTest, EveryByteSurvivesReadAndWrite) {
    recordbytes::ExpectBytesSurvive(WriteElementAttributes, ReadElementAttributes, {});
}

} // namespace
