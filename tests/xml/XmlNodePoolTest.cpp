#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "xml/XmlNode.h"

namespace {

std::u16string ManyRecords(int count) {
    std::u16string text = u"<r>";
    for (int i = 0; i < count; ++i)
        text += u"<e a='1' b='2'>t</e>";
    text += u"</r>";
    return text;
}

// Trees may be built on one thread and destroyed on another, also after the building thread has
// ended; each record's storage must be given back exactly once.
TEST(XmlNodePool, TreesOutliveAndCrossTheirThreads) {
    const std::u16string text = ManyRecords(20000);
    std::vector<std::unique_ptr<XmlNode>> trees(4);
    std::vector<std::thread> builders;
    for (auto& tree : trees) {
        builders.emplace_back([&tree, &text] {
            tree = std::make_unique<XmlNode>();
            XmlParseOptions options;
            EXPECT_NE(tree->Load(text.c_str(), text.size(), options), nullptr);
        });
    }
    for (auto& t : builders)
        t.join();
    // The builders have ended; half the trees go on the main thread, half on new threads.
    for (size_t i = 0; i < trees.size(); ++i) {
        ASSERT_EQ(trees[i]->GetChildCount(), 20000);
        EXPECT_EQ(trees[i]->GetChildAt(19999)->GetAttrAt(1)->m_Value, u"2");
    }
    trees[0].reset();
    trees[1].reset();
    std::thread a([&] { trees[2].reset(); });
    std::thread b([&] {
        // Interleave: this thread also builds while it releases another's records.
        XmlNode local;
        XmlParseOptions options;
        EXPECT_NE(local.Load(text.c_str(), text.size(), options), nullptr);
        trees[3].reset();
        EXPECT_EQ(local.GetChildCount(), 20000);
    });
    a.join();
    b.join();

    // Records released one by one while others of the same block stay alive.
    XmlNode root;
    for (int i = 0; i < 5000; ++i)
        root.AppendChild(u"n", u"v");
    for (int i = 4999; i >= 0; i -= 2)
        EXPECT_TRUE(root.RemoveChild(root.GetChildAt(i)));
    EXPECT_EQ(root.GetChildCount(), 2500);
    for (int i = 0; i < root.GetChildCount(); ++i)
        EXPECT_EQ(root.GetChildAt(i)->m_Value, u"v");
}

} // namespace
