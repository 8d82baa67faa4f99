/*
 * Checks that an XML tree turns back into the expected markup or plain text under different write
 * options. Most cases parse a short literal, call GetXML or GetText on the result and compare the
 * narrowed string exactly, so a stray space or line break fails the test. Others build trees by
 * hand for content that parsing would not give directly. The round-trip case closes the loop by
 * parsing written output again and comparing both trees, and the last one stresses very deep
 * nesting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TestText.h"
#include "xml/XmlDocument.h"
#include "xml/XmlEntities.h"
#include "xml/XmlNode.h"

namespace {

std::unique_ptr<XmlNode> Parse(const char16_t* text) {
    auto node = std::make_unique<XmlNode>();
    XmlParseOptions options;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one. After a failed load the caller still gets a node.
    EXPECT_NE(node->Load(text, options), nullptr) << Narrow(text);
    return node;
}

XmlWriteOptions Flat() {
    XmlWriteOptions o;
    // Only the layout is switched off; entity encoding and the double quote keep their defaults.
    o.m_Newline = false;
    return o;
}

// Structural equality of two trees: names, values, types and attributes.
bool SameTree(const XmlNode& a, const XmlNode& b) {
    // The counts must match before the loops below, which index both trees with the bounds of the
    // first.
    if (a.m_Name != b.m_Name || a.m_Value != b.m_Value || a.m_Type != b.m_Type ||
        a.m_Attributes.size() != b.m_Attributes.size() ||
        a.m_Children.size() != b.m_Children.size())
        return false;
    for (size_t i = 0; i < a.m_Attributes.size(); ++i) {
        if (a.m_Attributes[i]->m_Name != b.m_Attributes[i]->m_Name ||
            a.m_Attributes[i]->m_Value != b.m_Attributes[i]->m_Value)
            return false;
    }
    for (size_t i = 0; i < a.m_Children.size(); ++i) {
        // Recurses once per level, so keep it to shallow trees; the 200000-level test must not
        // call it.
        if (!SameTree(*a.m_Children[i], *b.m_Children[i]))
            return false;
    }
    return true;
}

TEST(XmlSerialise, DefaultWriteOptions) {
    const XmlWriteOptions& o = XmlDefaultWriteOptions;
    EXPECT_TRUE(o.m_Newline);
    EXPECT_TRUE(o.m_EncodeEntities);
    EXPECT_EQ(o.m_ValueQuote, '"');
    EXPECT_EQ(o.m_pEntities, &XmlDefaultEntities);
    EXPECT_EQ(o.m_TabBase, 0);
}

TEST(XmlSerialise, WritesElementsAttributesAndLayout) {
    // An element's children are written before its own text, so x<b>y</b> comes out as <b>y</b>x.
    // Text stays inline when there are no children; otherwise, with newlines on, it gets its own
    // line at the children's indent. A space follows the last attribute.
    const struct {
        const char16_t* text;
        bool newline;
        const char* xml;
    } rows[] = {
        {u"<a/>", false, "<a/>"},
        {u"<a/>", true, "\r\n<a/>"},
        {u"<a k='v'/>", false, "<a k=\"v\" />"},
        {u"<a k='v' j=w>t</a>", false, "<a k=\"v\" j=\"w\" >t</a>"},
        {u"<a>x<b>y</b></a>", false, "<a><b>y</b>x</a>"},
        {u"<a><b>x</b></a>", true, "\r\n<a>\r\n\t<b>x</b>\r\n</a>"},
        {u"<a>v<b><c/></b></a>", true, "\r\n<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n\tv\r\n</a>"},
        {u"<r><!--a<b--><![CDATA[c&d]]></r>", false, "<r><!--a<b--><![CDATA[c&d]]></r>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.text));
        auto node = Parse(row.text);
        XmlWriteOptions options;
        options.m_Newline = row.newline;
        EXPECT_EQ(Narrow(node->GetXML(options)), row.xml);
        EXPECT_EQ(options.m_TabBase, 0);
    }
}

TEST(XmlSerialise, EncodesValuesOnlyWhenAsked) {
    auto node = XmlNode::CreateNode(u"a", u"1<2 & \"3\"");
    node->AppendAttr(u"k", u"<\"");
    node->AppendChild(u"#COMMENT", u"")->m_Type = XML_NODE_COMMENT;
    // Comment text is written raw even while encoding is on.
    node->m_Children.back()->m_Value = u"<&>";
    XmlWriteOptions options = Flat();
    EXPECT_EQ(Narrow(node->GetXML(options)),
              "<a k=\"&lt;&quot;\" ><!--<&>-->1&lt;2 &amp; &quot;3&quot;</a>");
    options.m_EncodeEntities = false;
    EXPECT_EQ(Narrow(node->GetXML(options)), "<a k=\"<\"\" ><!--<&>-->1<2 & \"3\"</a>");
    options.m_EncodeEntities = true;
    // With no entity table, values are written raw although encoding is still requested.
    options.m_pEntities = nullptr;
    options.m_ValueQuote = '\'';
    EXPECT_EQ(Narrow(node->GetXML(options)), "<a k='<\"' ><!--<&>-->1<2 & \"3\"</a>");
}

TEST(XmlSerialise, TabBaseIndentsAndIsLeftAsFound) {
    auto node = Parse(u"<a><b/></a>");
    XmlWriteOptions options;
    options.m_TabBase = 2;
    EXPECT_EQ(Narrow(node->GetXML(options)), "\r\n\t\t<a>\r\n\t\t\t<b/>\r\n\t\t</a>");
    EXPECT_EQ(options.m_TabBase, 2);
}

TEST(XmlSerialise, DocumentWithInstructions) {
    XmlDocument document;
    ASSERT_NE(document.LoadDocument(u"<?xml version=\"1.0\"?><!--c--><r a='1'/>", nullptr),
              nullptr);
    EXPECT_EQ(Narrow(document.GetXML(Flat())), "<?xml version=\"1.0\" ?><!--c--><r a=\"1\" />");
    EXPECT_EQ(Narrow(document.GetXML(XmlDefaultWriteOptions)),
              "\r\n\r\n<?xml version=\"1.0\" ?>\r\n<!--c-->\r\n<r a=\"1\" />");
}

TEST(XmlSerialise, TextContent) {
    auto node = Parse(u"<a>x<b>y</b><!--c--><![CDATA[<z>]]></a>");
    // Children come first, then the node's own value: y from b, <z> from the CDATA, then x. The
    // comment adds nothing.
    EXPECT_EQ(Narrow(node->GetText(Flat())), "y<z>x");
    EXPECT_EQ(Narrow(node->GetChildText(u"b", Flat())), "y");
    EXPECT_EQ(Narrow(node->GetChildText(u"missing", Flat())), "");
    EXPECT_EQ(Narrow(node->GetChildText(u"#COMMENT", Flat())), "");

    // The children use the default options; the given ones apply to the node's own value.
    auto enc = Parse(u"<a>&lt;<b>&amp;</b></a>");
    XmlWriteOptions plain = Flat();
    plain.m_EncodeEntities = false;
    EXPECT_EQ(Narrow(enc->GetText(plain)), "&amp;<");
    EXPECT_EQ(Narrow(Parse(u"<a/>")->GetText(plain)), "");
}

TEST(XmlSerialise, RoundTripsThroughTheParser) {
    const char16_t* texts[] = {
        u"<VantrellMarkup><Header><FileVersion>0xB500</FileVersion><Scale>1.0000</Scale>"
        u"</Header><Users count=\"1\"><User name=\"Ann &amp; Bo\"><Time year=\"2024\" "
        u"month=\"5\"/><Entities count=\"1\"><Entity><Type>3</Type><Text>a &lt; b &quot;q&quot;"
        u"</Text><Data><![CDATA[eJzLSM3JyQcABiwCFQ==]]></Data></Entity></Entities></User>"
        u"</Users></VantrellMarkup>",
        u"<r k='&apos;' j=\"&gt;\"><!--note--><e/><e a=\"\"/></r>",
    };
    for (const char16_t* text : texts) {
        auto first = Parse(text);
        for (bool newline : {false, true}) {
            XmlWriteOptions w;
            w.m_Newline = newline;
            const std::u16string xml = first->GetXML(w);
            XmlParseOptions p;
            p.m_TrimValue = newline; // the layout adds blank runs around children
            XmlNode second;
            // Fatal, since comparing against a tree that failed to load would only add noise.
            ASSERT_NE(second.Load(xml.c_str(), p), nullptr) << Narrow(xml);
            EXPECT_TRUE(SameTree(*first, second)) << Narrow(xml);
        }
    }
}

TEST(XmlSerialise, DeepTreesBuiltByEditingCostNoRecursion) {
    constexpr int kDepth = 200000;
    auto root = XmlNode::CreateNode(u"n", nullptr);
    XmlNode* leaf = root.get();
    for (int i = 0; i < kDepth; ++i)
        leaf = leaf->AppendChild(u"n", nullptr);
    // A distinct name lets Find single out the deepest node among the n elements.
    leaf->m_Name = u"leaf";
    leaf->m_Value = u"v";

    const std::u16string xml = root->GetXML(Flat());
    // Each of the 200000 enclosing elements costs 7 characters, <n></n>, and <leaf>v</leaf> costs
    // 14.
    EXPECT_EQ(xml.size(), static_cast<size_t>(kDepth) * 7 + 14);
    EXPECT_EQ(Narrow(root->GetText(Flat())), "v");
    EXPECT_EQ(root->Find(u"leaf"), leaf);
    XmlNode copy;
    copy.CopyBranch(*root);
    EXPECT_NE(copy.Find(u"leaf"), nullptr);
    EXPECT_NE(copy.Find(u"leaf"), leaf);
    // Destroys the source tree, leaving leaf dangling, so the final check shows that the copy
    // holds its own data.
    root.reset(); // the destructor is iterative as well
    EXPECT_EQ(Narrow(copy.Find(u"leaf")->m_Value), "v");
}

} // namespace
