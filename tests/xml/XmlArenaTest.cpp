#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xml/XmlDocument.h"
#include "xml/XmlNode.h"

namespace {

std::unique_ptr<XmlNode> Parse(const char16_t* text) {
    auto node = std::make_unique<XmlNode>();
    XmlParseOptions options;
    EXPECT_NE(node->Load(text, options), nullptr);
    return node;
}

constexpr const char16_t* kTree = u"<r a='1'><b k='v'><c>x</c></b><d>y</d></r>";

// Parsed records live in the tree's storage; records taken out of the tree, or put into it from
// elsewhere, must still live and die exactly once whichever side goes first.
TEST(XmlArena, DetachedRecordsOutliveTheirTree) {
    auto tree = Parse(kTree);
    XmlNode* b = tree->GetChild(u"b");
    std::unique_ptr<XmlNode> taken = tree->DetachChild(b);
    std::unique_ptr<XmlAttribute> attr = tree->DetachAttr(tree->GetAttrAt(0));
    tree.reset();
    ASSERT_EQ(taken.get(), b);
    EXPECT_EQ(taken->GetChild(u"c")->m_Value, u"x");
    EXPECT_EQ(taken->GetAttrValue(u"k"), std::u16string(u"v"));
    EXPECT_EQ(attr->m_Value, u"1");
    taken->m_Value = u"edited after the tree went";
    EXPECT_EQ(taken->m_Value, u"edited after the tree went");
}

TEST(XmlArena, RecordsMoveBetweenTreesAndBack) {
    auto one = Parse(kTree);
    auto two = Parse(u"<s><t/></s>");
    XmlNode* b = one->GetChild(u"b");
    // A parsed node into another parsed tree, under a parsed node of that tree.
    two->GetChild(u"t")->AppendChild(one->DetachChild(b));
    // A heap node and a heap attribute into a parsed node.
    XmlNode* added = one->GetChild(u"d")->AppendChild(u"e", u"z");
    one->GetChild(u"d")->AppendAttr(u"n", u"m");
    // A parsed node back into its own tree.
    XmlNode* d = one->GetChild(u"d");
    one->AppendChild(one->DetachChild(d));
    EXPECT_EQ(one->GetChildAt(0), d);
    EXPECT_EQ(d->GetChild(u"e"), added);
    one.reset(); // takes the heap node and attribute with it, leaves b to two
    EXPECT_EQ(two->Find(u"c")->m_Value, u"x");
    EXPECT_EQ(two->Find(u"b")->m_pParent, two->GetChild(u"t"));
    EXPECT_TRUE(two->GetChild(u"t")->RemoveChild(b));
    EXPECT_EQ(two->Find(u"c"), nullptr);
}

TEST(XmlArena, EditsOfParsedRecordsAndReloads) {
    XmlNode root;
    XmlParseOptions options;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(root.Load(kTree, options), nullptr);
        XmlNode* c = root.Find(u"c");
        c->m_Name = u"renamed";
        c->m_Value = c->m_Value.str() + u" and more";
        c->AppendChildBranch(root);
        EXPECT_EQ(root.Find(u"renamed")->m_Value, u"x and more");
        EXPECT_EQ(c->GetChildAt(0)->GetChild(u"d")->m_Value, u"y");
        root.GetChild(u"b")->CopyBranch(*root.GetChild(u"d"));
        EXPECT_EQ(root.GetChildAt(0)->m_Value, u"y");
        EXPECT_EQ(root.Find(u"renamed"), nullptr);
    }
    root.Clear();
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.m_Name, u"r");
}

// A list keeps its count and room in its block: parsed lists and lists grown by hand past their
// first block, mixing parsed records with records added by hand, keep their order until cleared.
TEST(XmlArena, ListsGrowPastTheirFirstBlock) {
    std::u16string text = u"<r";
    for (int i = 0; i < 10; ++i)
        text += u" a" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"='v'";
    text += u"><c/><c/><c/><c/><c/><c/><c/><c/><c/></r>";
    auto tree = Parse(text.c_str());
    ASSERT_EQ(tree->m_Attributes.size(), 10u);
    EXPECT_EQ(tree->GetAttrAt(9)->m_Name, u"a9");
    XmlNode* c = tree->GetChildAt(8);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 20; ++i) {
        c->AppendAttr(u"k", i % 2 ? u"odd" : u"even");
        c->AppendChild(u"h", nullptr)->AppendChild(u"g", u"x");
        tree->AppendChild(u"t", nullptr);
    }
    c->AppendChild(tree->DetachChild(tree->GetChildAt(0))); // a parsed node under a parsed node
    EXPECT_EQ(tree->GetChildCount(), 8 + 20);
    EXPECT_EQ(c->m_Attributes.size(), 20u);
    EXPECT_EQ(c->GetAttrAt(19)->m_Value, u"odd");
    ASSERT_EQ(c->GetChildCount(), 21);
    EXPECT_EQ(c->GetChildAt(20)->m_Name, u"c");
    EXPECT_EQ(c->m_Children.back()->m_pParent, c);
    EXPECT_TRUE(c->RemoveChild(c->GetChildAt(3)));
    EXPECT_EQ(c->GetChildAt(3)->GetChild(u"g")->m_Value, u"x");
    c->Clear();
    EXPECT_EQ(c->GetChildCount(), 0);
    EXPECT_TRUE(c->m_Attributes.empty());
    c->AppendAttr(u"again", u"1");
    EXPECT_EQ(c->GetAttrValue(u"again"), std::u16string(u"1"));
    tree->Clear();
    EXPECT_EQ(tree->GetChildCount(), 0);
    EXPECT_EQ(tree->m_Name, u"r");
}

// A document held through a node pointer is destroyed as a document, its options included.
TEST(XmlArena, ADocumentGoesAsADocumentThroughANodePointer) {
    std::unique_ptr<XmlNode> node(new XmlDocument());
    EXPECT_EQ(node->m_Type, XML_NODE_DOCUMENT);
    EXPECT_EQ(node->LoadDocument(u"<r><a>", nullptr), nullptr);
    EXPECT_FALSE(static_cast<XmlDocument*>(node.get())->m_ParseOptions.m_ErrorMessage.empty());
    ASSERT_NE(node->LoadDocument(u"<r><a/></r>", nullptr), nullptr);
    node.reset();
    XmlNode plain;
    plain.m_Type = XML_NODE_DOCUMENT; // a node that says so is still no document
    EXPECT_EQ(plain.LoadDocument(u"<r/>", nullptr), nullptr);
}

TEST(XmlArena, DocumentsKeepTheirInstructionsAndRoot) {
    XmlDocument document;
    const char16_t* text = u"<?xml version='1.0'?><!--c--><r><a/></r><!--after-->";
    ASSERT_NE(document.LoadDocument(text, nullptr), nullptr);
    std::unique_ptr<XmlNode> root = document.DetachChild(document.GetRoot());
    document.Clear();
    EXPECT_EQ(root->GetChildAt(0)->m_Name, u"a");
    EXPECT_EQ(root->m_pDocument, &document);
}

} // namespace
