// What one element costs in memory: counted through the allocations of its construction, so that
// a field that zero-fills kilobytes or allocates whatever it holds shows up here.
#include "element/CRedElement.h"
#include "shared/EngineState.h"
#include "support/AllocationHooks.h"
#include "support/FakeElementPage.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
// Counting is on only inside a Counted scope of this test.
bool g_Counting = false;
size_t g_Allocations = 0;
size_t g_Bytes = 0;

void* Allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (g_Counting) {
        ++g_Allocations;
        g_Bytes += malloc_usable_size(p);
    }
    return p;
}
} // namespace

void* AllocationHook(size_t size) {
    return Allocate(size);
}
void ReleaseHook(void* p) noexcept {
    std::free(p);
}

namespace {

struct Counted {
    Counted() {
        g_Allocations = 0;
        g_Bytes = 0;
        g_Counting = true;
    }
    ~Counted() { g_Counting = false; }
};

// What an element holds besides its points and texts, the heap block of the element included.
constexpr size_t kElementBytesBound = 600;

class ElementMemoryTest : public ::testing::Test {
protected:
    std::unique_ptr<CRedElement> Make(ElementPage* on) {
        Counted counted;
        auto e = std::make_unique<CRedElement>(nullptr, state.get(), on);
        allocations = g_Allocations;
        bytes = g_Bytes;
        return e;
    }
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    FakeElementPage page;
    size_t allocations = 0;
    size_t bytes = 0;
};

TEST_F(ElementMemoryTest, AnElementWithoutTextsIsOneSmallBlock) {
    ClearFixedText(state->m_Signature);
    auto e = Make(nullptr);
    EXPECT_EQ(allocations, 1u);
    EXPECT_LE(bytes, kElementBytesBound);
    EXPECT_GE(bytes, sizeof(CRedElement));
}

TEST_F(ElementMemoryTest, TextsOfTheNewElementCostWhatTheyCarry) {
    CopyFixedText(state->m_Signature, u"Anna");
    auto e = Make(&page); // layout, page name and author: three short texts
    EXPECT_EQ(allocations, 4u);
    EXPECT_LE(bytes, kElementBytesBound + 3 * 32);
}

TEST_F(ElementMemoryTest, FieldsAtTheirLimitsTakeTheirTextAndGiveItBack) {
    auto e = Make(nullptr);
    const std::u16string longest(CRedElement::kHyperlinkSize + 10, u'h');
    CRedElement::ExtraFields& extra = e->EditExtra();
    {
        Counted counted;
        EXPECT_FALSE(CopyFixedText(extra.Hyperlink, longest));
        EXPECT_EQ(g_Allocations, 1u);
        EXPECT_LE(g_Bytes, CRedElement::kHyperlinkSize * sizeof(char16_t) + 16);
    }
    EXPECT_EQ(e->Extra().Hyperlink.size(), CRedElement::kHyperlinkSize - 1);
    ClearFixedText(extra.Hyperlink);
    EXPECT_TRUE(e->Extra().Hyperlink.empty());
    EXPECT_EQ(e->Extra().Hyperlink[0], u'\0');
}

} // namespace

namespace {

// Parts made on first use read as the zeros (or absence) of the fields they stand for, and reading
// them from a const element makes nothing.
TEST_F(ElementMemoryTest, PartsMadeOnFirstUseReadAsTheirDefaults) {
    ClearFixedText(state->m_Signature);
    auto e = Make(nullptr);
    const CRedElement& view = *e;
    {
        Counted counted;
        EXPECT_EQ(view.Work().BodyExtents[1].x, 0.0);
        EXPECT_EQ(view.Work().StoredExtents[0].y, 0.0);
        EXPECT_FALSE(view.Attached().SvgContent.has_value());
        EXPECT_TRUE(view.Attached().CutoutCounts.empty());
        EXPECT_EQ(view.Attached().StrokeCounts.size(), 0u);
        EXPECT_TRUE(view.Attached().Replies.empty());
        EXPECT_EQ(view.Attached().CutoutCounts, std::vector<uint32_t>{});
        EXPECT_EQ(view.Work().ExportMode, 0u);
        EXPECT_EQ(view.Work().VBlock, nullptr);
        EXPECT_EQ(view.Extra().ArrowSize, 20.0);
        EXPECT_EQ(view.Extra().LineStyleScale, 1.0);
        EXPECT_EQ(view.Extra().Modified.wYear, 0);
        EXPECT_TRUE(view.Extra().Hyperlink.empty());
        EXPECT_TRUE(view.Extra().IsDefault());
        // Defaults written into absent fields make nothing either.
        e->SetModified(SYSTEMTIME{});
        e->SetDeleted(SYSTEMTIME{});
        e->SetDimensionOffset(0.0);
        e->SetAreaTextOffset(Point3D{});
        e->SetElementHeight(0.0);
        e->SetElementWidth(0.0);
        EXPECT_TRUE(e->SetData(nullptr, 0));
        EXPECT_TRUE(e->SetStrokes({}));
        EXPECT_TRUE(e->SetReplies({}));
        CRedElement::ExtraFields scratch;
        e->TakeExtra(std::move(scratch));
        EXPECT_EQ(g_Allocations, 0u);
    }
    // Anything else is kept, a negative zero as read.
    e->SetDimensionOffset(-0.0);
    EXPECT_TRUE(std::signbit(view.Extra().DimensionOffset));
    EXPECT_FALSE(view.Extra().IsDefault());
    const CRedElement::CreationWork& work = e->Creation();
    EXPECT_EQ(work.MousePoint.x, 0.0);
    EXPECT_EQ(work.MouseDevicePoint.y, 0.0);
    EXPECT_EQ(work.CreateWidth, 0.0);
    e->EditWork().BodyExtents[1] = Point3D{4, 5, 6};
    const Point3D square[] = {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}, {0, 0, 0},
                              {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}};
    const uint32_t ring = 4;
    ASSERT_TRUE(e->SetPoints(square, 5, &ring, 1));
    ASSERT_TRUE(e->SetStrokes({2, 3}));
    auto copy = Make(nullptr);
    copy->CopyFrom(*e);
    EXPECT_EQ(copy->Work().BodyExtents[1].y, 5.0);
    EXPECT_EQ(copy->Work().StoredExtents[1].z, 0.0);
    EXPECT_EQ(copy->Attached().CutoutCounts, std::vector<uint32_t>{4});
    EXPECT_EQ(copy->GetPointCount(), 9);
    // Emptied, a vector is given back.
    ASSERT_TRUE(e->SetPoints(square, 5, nullptr, 0));
    ASSERT_TRUE(e->SetStrokes({}));
    EXPECT_TRUE(e->Attached().CutoutCounts.empty());
    EXPECT_TRUE(e->Attached().StrokeCounts.empty());
}

} // namespace
