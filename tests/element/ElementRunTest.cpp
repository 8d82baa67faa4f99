// Elements made in runs of slots: each slot is room for one element, a run goes when its last
// element and its maker have let it go, and an element of no run frees its own memory.
#include "element/ElementRun.h"
#include "element/CRedElement.h"
#include "shared/EngineState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace {

TEST(ElementRunTest, SlotsAreDistinctAlignedAndCounted) {
    EXPECT_EQ(ElementRun::Make(0), nullptr);
    EXPECT_EQ(ElementRun::Make(ElementRun::kMostSlots + 1), nullptr);
    ElementRun::Held run = ElementRun::Make(3);
    ASSERT_NE(run, nullptr);
    std::set<uintptr_t> slots;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(run->Full());
        void* slot = run->NextSlot();
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % alignof(CRedElement), 0u);
        slots.insert(reinterpret_cast<uintptr_t>(slot));
    }
    EXPECT_TRUE(run->Full());
    EXPECT_EQ(run->NextSlot(), nullptr);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_GE(*std::next(slots.begin()) - *slots.begin(), sizeof(CRedElement));
}

// Elements outlive the maker's hold, go in any order, and a full or absent run makes elements on
// their own (run under the address sanitizer, a slot freed twice or too early shows).
TEST(ElementRunTest, ElementsHoldTheirRun) {
    EngineState state;
    std::vector<std::unique_ptr<CRedElement>> elements;
    ElementRun::Held run = ElementRun::Make(4);
    ASSERT_NE(run, nullptr);
    for (int i = 0; i < 7; ++i) {
        elements.push_back(
            CRedElement::MakeForRecord(i < 6 ? run.get() : nullptr, nullptr, &state, nullptr));
        ASSERT_NE(elements.back(), nullptr);
        elements.back()->SetText(u"kept", true);
        elements.back()->SetPoints(std::vector<Point3D>(3, Point3D{1, 2, 3}));
    }
    run.reset();
    for (size_t i : {2u, 0u, 5u, 6u, 3u}) {
        EXPECT_EQ(std::u16string(elements[i]->GetText()), u"kept");
        elements[i].reset();
    }
    EXPECT_EQ(elements[1]->Points.size(), 3u);
    elements.clear();
}

} // namespace
