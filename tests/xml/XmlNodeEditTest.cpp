#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TestText.h"
#include "xml/XmlDocument.h"
#include "xml/XmlNode.h"

namespace {

TEST(XmlNodeQuery, ByNameAndIndex) {
    XmlNode root;
    ASSERT_NE(root.Load(u"<r k='1' k='2' j='3'><Entity v='a'>x</Entity><b/><Entity>y</Entity></r>",
                        XmlDefaultParseOptions),
              nullptr);
    EXPECT_EQ(root.GetChild(u"entity"), nullptr); // names compare with case
    ASSERT_NE(root.GetChild(u"Entity"), nullptr);
    EXPECT_EQ(Narrow(root.GetChildValue(u"Entity")), "x");
    EXPECT_EQ(root.GetChildValue(u"none"), nullptr);
    EXPECT_EQ(root.GetChildren(u"Entity").size(), 2u);
    EXPECT_EQ(root.GetChildren().size(), 3u);
    EXPECT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChildAt(-1), nullptr);
    EXPECT_EQ(root.GetChildAt(3), nullptr);
    EXPECT_EQ(Narrow(root.GetChildAt(2)->m_Value), "y");
    EXPECT_EQ(Narrow(root.GetAttrValue(u"k")), "1");
    EXPECT_EQ(root.GetAttrValue(u"K"), nullptr);
    EXPECT_EQ(root.GetAttrValue(nullptr), nullptr);
    EXPECT_EQ(root.GetAttrs(u"k").size(), 2u);
    EXPECT_EQ(root.GetAttrAt(-1), nullptr);
    EXPECT_EQ(root.GetAttrAt(3), nullptr);
    EXPECT_EQ(Narrow(root.GetAttrAt(2)->m_Value), "3");
    EXPECT_EQ(Narrow(root.GetChildAttrValue(u"Entity", u"v")), "a");
    EXPECT_EQ(root.GetChildAttr(u"b", u"v"), nullptr);
    EXPECT_EQ(root.GetChildAttrValue(u"none", u"v"), nullptr);
}

TEST(XmlNodeEdit, AppendRemoveAndDetach) {
    XmlNode root;
    XmlNode* a = root.AppendChild(u"a", u"1");
    XmlNode* b = root.AppendChild(XmlNode::CreateNode(u"b", nullptr));
    EXPECT_EQ(a->m_pParent, &root);
    EXPECT_EQ(root.FindChildPos(b), 1);

    XmlNode stranger;
    EXPECT_FALSE(root.RemoveChild(&stranger));
    EXPECT_EQ(root.DetachChild(&stranger), nullptr);
    EXPECT_EQ(root.FindChildPos(&stranger), root.GetChildCount());
    EXPECT_EQ(root.GetChildCount(), 2);

    std::unique_ptr<XmlNode> detached = root.DetachChild(a);
    ASSERT_EQ(detached.get(), a);
    EXPECT_EQ(a->m_pParent, &root); // left as it was
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_TRUE(root.RemoveChild(b));
    EXPECT_EQ(root.GetChildCount(), 0);

    XmlAttribute* k = root.AppendAttr(u"k", nullptr);
    EXPECT_EQ(k->m_pParent, &root);
    EXPECT_TRUE(k->m_Value.empty());
    XmlAttribute other;
    EXPECT_FALSE(root.RemoveAttr(&other));
    EXPECT_EQ(root.DetachAttr(&other), nullptr);
    EXPECT_EQ(root.FindAttrPos(&other), 1);
    auto taken = root.DetachAttr(k);
    EXPECT_EQ(taken.get(), k);
    EXPECT_TRUE(root.m_Attributes.empty());
    root.AppendAttr(std::move(taken));
    EXPECT_TRUE(root.RemoveAttr(k));
}

TEST(XmlNodeEdit, AppendedNodesTakeTheDocument) {
    XmlDocument document;
    ASSERT_NE(document.LoadDocument(u"<r/>", nullptr), nullptr);
    XmlNode* child = document.GetRoot()->AppendChild(u"c", nullptr);
    EXPECT_EQ(child->m_pDocument, &document);
}

TEST(XmlNodeEdit, FindSearchesInDocumentOrder) {
    XmlNode root;
    ASSERT_NE(root.Load(u"<r><a><c v='1'/></a><c v='2'/></r>", XmlDefaultParseOptions), nullptr);
    XmlNode* c = root.Find(u"c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Narrow(c->GetAttrValue(u"v")), "1");
    EXPECT_EQ(root.Find(u"r"), nullptr); // the node itself is not compared
    EXPECT_EQ(root.Find(u"zz"), nullptr);
}

TEST(XmlNodeEdit, CopyBranchMakesAnIndependentTree) {
    auto source = std::make_unique<XmlNode>();
    ASSERT_NE(source->Load(u"<r k='v'><a x='1'><b>t</b></a><c/></r>", XmlDefaultParseOptions),
              nullptr);
    XmlNode copy;
    copy.AppendChild(u"old", nullptr);
    copy.CopyBranch(*source);
    const std::u16string before = source->GetXML(XmlDefaultWriteOptions);
    EXPECT_EQ(copy.GetXML(XmlDefaultWriteOptions), before);
    XmlNode* a = copy.GetChildAt(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, source->GetChildAt(0));
    EXPECT_EQ(a->m_pParent, &copy);
    EXPECT_EQ(a->GetChildAt(0)->m_pParent, a);
    EXPECT_EQ(a->GetAttrAt(0)->m_pParent, a);
    source.reset();
    EXPECT_EQ(copy.GetXML(XmlDefaultWriteOptions), before);

    // CopyNode takes the node alone.
    XmlNode single;
    single.CopyNode(copy);
    EXPECT_EQ(Narrow(single.GetXML(XmlDefaultWriteOptions)), "\r\n<r k=\"v\" />");

    // Copying a node of one's own subtree over oneself keeps the copy intact.
    copy.CopyBranch(*copy.GetChildAt(0));
    EXPECT_EQ(Narrow(copy.GetXML(XmlDefaultWriteOptions)),
              "\r\n<a x=\"1\" >\r\n\t<b>t</b>\r\n</a>");

    XmlNode holder;
    XmlNode* branch = holder.AppendChildBranch(copy);
    EXPECT_EQ(branch->m_pParent, &holder);
    EXPECT_EQ(branch->GetChildAt(0)->m_pParent, branch);
}

} // namespace
