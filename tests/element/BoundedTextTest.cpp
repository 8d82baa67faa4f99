// Bounded texts: copies that share one stored text stay independent texts, and an assignment
// that shares keeps the cut of the field.
#include "element/BoundedText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(BoundedTextTest, CopiesStayIndependentTexts) {
    BoundedText<16> a;
    ASSERT_TRUE(CopyFixedText(a, u"Default"));
    BoundedText<16> b = a;
    BoundedText<16> c;
    c = b;
    ASSERT_TRUE(CopyFixedText(b, u"Other"));
    EXPECT_EQ(a.View(), u"Default");
    EXPECT_EQ(b.View(), u"Other");
    EXPECT_EQ(c.View(), u"Default");
    a.Clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(c.View(), u"Default");
    const BoundedText<16>& alias = c;
    c = alias;
    EXPECT_EQ(c.View(), u"Default");
    BoundedText<16> d = std::move(c);
    EXPECT_EQ(d.View(), u"Default");
    EXPECT_STREQ(reinterpret_cast<const char*>(c.c_str()), "");
    // A text taken from the stored units themselves.
    ASSERT_TRUE(d.Assign(d.View().substr(3), 16));
    EXPECT_EQ(d.View(), u"ault");
    EXPECT_EQ(d.size(), 4u);
}

TEST(BoundedTextTest, AssigningLikeAnotherSharesOnlyTheSameCutText) {
    BoundedText<4> like;
    ASSERT_TRUE(CopyFixedText(like, u"abc"));
    BoundedTextStorage same;
    EXPECT_TRUE(same.Assign(u"abc", 4, like));
    EXPECT_EQ(same.c_str(), like.c_str()); // one stored text
    BoundedTextStorage cut;
    EXPECT_FALSE(cut.Assign(u"abcd", 4, like)); // cut, then the same as like
    EXPECT_EQ(cut.View(), u"abc");
    BoundedTextStorage other;
    EXPECT_TRUE(other.Assign(u"abd", 4, like));
    EXPECT_EQ(other.View(), u"abd");
    EXPECT_EQ(like.View(), u"abc");
    BoundedTextStorage empty;
    EXPECT_TRUE(empty.Assign(u"", 4, like));
    EXPECT_TRUE(empty.empty());
    ASSERT_TRUE(CopyFixedText(like, u"xyz"));
    EXPECT_EQ(same.View(), u"abc");
}

} // namespace
