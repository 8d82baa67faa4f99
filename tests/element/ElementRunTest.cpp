// Elements made in runs of slots: each slot is room for one element, a run goes when its last
// element and its maker have let it go, and an element of no run frees its own memory. The
// buffers of a run's elements are carved from the run while its maker holds it.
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

// Run under the address sanitizer: a buffer given back to the heap that the run carved, or one
// that outlives its run, shows.
TEST(ElementRunTest, BuffersAreCarvedFromTheRunWhileItsMakerHoldsIt) {
    EngineState state;
    ElementRun::Held run = ElementRun::Make(8);
    ASSERT_NE(run, nullptr);
    ElementRun* where = run.get();
    auto carved = CRedElement::MakeForRecord(where, nullptr, &state, nullptr);
    auto own = CRedElement::MakeForRecord(nullptr, nullptr, &state, nullptr);
    ASSERT_TRUE(carved->SetPoints(std::vector<Point3D>(10, Point3D{1, 2, 3})));
    ASSERT_TRUE(carved->SetText(u"carved", true));
    ASSERT_TRUE(own->SetPoints(std::vector<Point3D>(10, Point3D{4, 5, 6})));
    EXPECT_TRUE(where->HoldsBuffer(carved->Points.data()));
    EXPECT_TRUE(where->HoldsBuffer(carved->GetText()));
    EXPECT_FALSE(where->HoldsBuffer(own->Points.data()));

    // Large buffers take the heap; many small ones fill more than one chunk.
    auto large = CRedElement::MakeForRecord(where, nullptr, &state, nullptr);
    const size_t many = ElementRun::kLargestBuffer / sizeof(Point3D) + 1;
    ASSERT_TRUE(large->SetPoints(std::vector<Point3D>(many, Point3D{7, 8, 9})));
    EXPECT_FALSE(where->HoldsBuffer(large->Points.data()));
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(large->SetText(std::u16string(size_t(100 + i), u'x'), true));
        EXPECT_TRUE(where->HoldsBuffer(large->GetText()));
    }

    // Copies are made on the heap, and outlive the element they were taken from.
    auto copy = carved->Points;
    EXPECT_FALSE(where->HoldsBuffer(copy.data()));
    own->CopyFrom(*carved);
    EXPECT_FALSE(where->HoldsBuffer(own->Points.data()));
    EXPECT_EQ(std::u16string(own->GetText()), u"carved");

    // Once the maker lets go, new buffers come from the heap, and the old ones stay readable.
    run.reset();
    ASSERT_TRUE(carved->SetText(u"later", true));
    EXPECT_FALSE(where->HoldsBuffer(carved->GetText()));
    EXPECT_TRUE(where->HoldsBuffer(carved->Points.data()));
    EXPECT_EQ(carved->Points[9].z, 3.0);
    carved.reset();
    large.reset(); // the run goes here
    EXPECT_EQ(copy.size(), 10u);
    EXPECT_EQ(copy[9].y, 2.0);
    EXPECT_EQ(own->Points[0].x, 1.0);
}

} // namespace
