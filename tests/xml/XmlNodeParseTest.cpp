#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestText.h"
#include "xml/XmlDocument.h"
#include "xml/XmlEntities.h"
#include "xml/XmlNode.h"

namespace {

// A compact picture of a tree: name[attr=value ...]"value"(children...).
std::u16string Dump(const XmlNode& node) {
    std::u16string out = node.m_Name;
    if (!node.m_Attributes.empty()) {
        out += u'[';
        for (size_t i = 0; i < node.m_Attributes.size(); ++i) {
            if (i)
                out += u' ';
            out += node.m_Attributes[i]->m_Name + u"=" + node.m_Attributes[i]->m_Value;
        }
        out += u']';
    }
    if (!node.m_Value.empty())
        out += u"\"" + node.m_Value + u"\"";
    if (!node.m_Children.empty()) {
        out += u'(';
        for (size_t i = 0; i < node.m_Children.size(); ++i) {
            if (i)
                out += u',';
            out += Dump(*node.m_Children[i]);
        }
        out += u')';
    }
    return out;
}

// True when every name and value of the tree ends with a NUL just after its last character, as
// the readers that take c_str() rely on.
bool AllTextsEndInNul(const XmlNode& node) {
    const auto ends = [](const XmlString& s) {
        return std::char_traits<char16_t>::length(s.c_str()) == s.size();
    };
    if (!ends(node.m_Name) || !ends(node.m_Value))
        return false;
    for (const XmlAttribute* a : node.m_Attributes) {
        if (!ends(a->m_Name) || !ends(a->m_Value))
            return false;
    }
    for (const XmlNode* child : node.m_Children) {
        if (!AllTextsEndInNul(*child))
            return false;
    }
    return true;
}

constexpr ptrdiff_t kNull = -1; // the parse gives null
constexpr ptrdiff_t kEnd = -2;  // the parse gives the end of the text

struct ParseCase {
    const char16_t* text;
    bool force;
    ptrdiff_t result; // offset of the returned position, kNull or kEnd
    XmlParseError error;
    const char16_t* message; // expected error message, or null to skip the check
    ptrdiff_t errorPos;      // offset of the error position, or kNull for none
    const char16_t* tree;    // Dump of the node afterwards
};

const ParseCase kCases[] = {
    // Empty element, and the position just after it.
    {u"<a/>", false, 4, XML_ERROR_NONE, nullptr, kNull, u"a"},
    {u"<a/>tail<b/>", false, 4, XML_ERROR_NONE, nullptr, kNull, u"a"},
    {u"  text <a/>", false, 11, XML_ERROR_NONE, nullptr, kNull, u"a"},
    // A "/" that no ">" follows.
    {u"<a / >", false, kNull, XML_ERROR_NOT_CLOSED, u"Element must be closed.", 4, u"a"},
    // Unquoted values run to a blank or ">", so "/" is part of the value.
    {u"<a b=1/></a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[b=1/]"},
    {u"<a b=1 c=x\\ y=2>v</a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"a[b=1 c=x y=2]\"v\""},
    {u"<a b = \"q r\" c='s\"t'/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[b=q r c=s\"t]"},
    // Attributes without a value, and repeated names.
    {u"<a c d='1'/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[c= d=1]"},
    {u"<a k=1 k=2 />", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[k=1 k=2]"},
    {u"<a b>", false, kNull, XML_ERROR_ATTRIBUTE, u"<a> attribute has error ", 3, u"a"},
    // Empty values, an empty name, and attributes with no blank between them.
    {u"<a k=\"\" j=''/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[k= j=]"},
    {u"<a =\"x\" k='1'/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[=x k=1]"},
    {u"<a k=\"1\"j='2'i=3 h=\"4\">t</a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"a[k=1 j=2 i=3 h=4]\"t\""},
    // The value is the first run that is not blank; later runs are passed over.
    {u"<a>x<b/>y</a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a\"x\"(b)"},
    {u"<a> <b/>y</a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a\"y\"(b)"},
    {u"<a> </a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a\" \""},
    {u"<p><a></a >x</p>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"p\"x\"(a)"},
    // Entities: only the five named references decode.
    {u"<a>&lt;b&gt; &#60; &amp</a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"a\"<b> &#60; &amp\""},
    {u"<a k='&quot;&apos;&amp;amp;'/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"a[k=\"'&amp;]"},
    // Backslash pairs store one backslash; a backslash keeps "<" in the text.
    {u"<a k=\"x\\\\y\\\"z\">p\\\\q\\<r</a>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"a[k=x\\y\"z]\"p\\q<r\""},
    {u"<a>t\\</a>", false, kNull, XML_ERROR_END_MISSING, u"it must be closed with </a>", 9,
     u"a\"t</a>\""},
    // End tags.
    {u"<a></b></a>", false, kNull, XML_ERROR_MISMATCH, u"'<a> ... </b>' is not wel-formed.", 7,
     u"a"},
    {u"<a></b></a>", true, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a"},
    {u"<a></a", false, kNull, XML_ERROR_END_MISSING, u"it must be closed with </a>", 5, u"a"},
    {u"<a></ a >", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a"},
    // A text that ends inside an element is a cut document.
    {u"<a><b>", false, kNull, XML_ERROR_END_MISSING, u"it must be closed with </b>", 6, u"a(b)"},
    {u"<a>text", false, kNull, XML_ERROR_END_MISSING, u"it must be closed with </a>", 7,
     u"a\"text\""},
    // Failures that record nothing: no "<", or the text ends inside a start tag.
    {u"no markup", false, kNull, XML_ERROR_NONE, nullptr, kNull, u""},
    {u"", false, kNull, XML_ERROR_NONE, nullptr, kNull, u""},
    {u"<abc", false, kNull, XML_ERROR_NONE, nullptr, kNull, u""},
    {u"<a k='v", false, kNull, XML_ERROR_NONE, nullptr, kNull, u"a[k=v]"},
    {u"<a k=v", false, kNull, XML_ERROR_NONE, nullptr, kNull, u"a[k=v]"},
    {u"<a k ", false, kNull, XML_ERROR_NONE, nullptr, kNull, u"a[k=]"},
    // Declarations, instructions and comments in front of the root leave nothing behind.
    {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n<r/>", false, kEnd,
     XML_ERROR_NONE, nullptr, kNull, u"r"},
    {u"<!--a--><?pi x?> <!--b--><r/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"r"},
    {u"<?xml version=\"1.0\"?>", false, kNull, XML_ERROR_NONE, nullptr, kNull, u""},
    {u"<?xml version=\"1.0\"", false, kNull, XML_ERROR_NONE, nullptr, kNull, u""},
    {u"<!-- open", false, kNull, XML_ERROR_NONE, nullptr, kNull, u""},
    // Comments and sections inside an element become its children.
    {u"<r><!--c--><![CDATA[x<y]]></r>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"r(#COMMENT\"c\",#CDATA\"x<y\")"},
    {u"<r><![cdata[\\a&amp;]]>t</r>", false, kEnd, XML_ERROR_NONE, nullptr, kNull,
     u"r\"t\"(#CDATA\"\\a&amp;\")"},
    {u"<r><a><![CDATA[x", false, kNull, XML_ERROR_NONE, nullptr, kNull, u"r(a)"},
    // Instructions inside an element are passed over without a document.
    {u"<r><?pi a=1?><b/></r>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"r(b)"},
    {u"<r><?pi?></r>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"r"},
    {u"<r> <?pi?>t<b/></r>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"r\"t\"(b)"},
    // A tag without a name is dropped with its attributes; the next element takes none of them.
    {u"<r>< k='1'/><b/></r>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"r(b)"},
    // Names end at blanks, tab, CR, LF, "/" and ">".
    {u"<a\tk='1'\r\n/>", false, kEnd, XML_ERROR_NONE, nullptr, kNull, u"a[k=1]"},
};

TEST(XmlNodeParse, TableOfCases) {
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        XmlParseOptions options;
        options.m_ForceParse = c.force;
        XmlNode node;
        const std::u16string text = c.text;
        const char16_t* result = node.Load(text.c_str(), options);
        const char16_t* end = text.c_str() + text.size();
        const char16_t* expected = c.result == kNull  ? nullptr
                                   : c.result == kEnd ? end
                                                      : text.c_str() + c.result;
        EXPECT_EQ(result, expected);
        EXPECT_EQ(options.m_ErrorCode, c.error);
        EXPECT_EQ(options.m_ErrorOccurred, c.error != XML_ERROR_NONE);
        if (c.message) {
            EXPECT_EQ(Narrow(options.m_ErrorMessage), Narrow(c.message));
        }
        const char16_t* errorPos = c.errorPos == kNull ? nullptr : text.c_str() + c.errorPos;
        EXPECT_EQ(options.m_pErrorPos, errorPos);
        EXPECT_EQ(Narrow(Dump(node)), Narrow(c.tree));
        EXPECT_TRUE(AllTextsEndInNul(node));
        EXPECT_EQ(Narrow(text), Narrow(c.text)); // the caller's text is left as it was

        // The same text handed over to the tree gives the same tree and the same error, at the
        // same place of the text the tree now holds.
        XmlParseOptions taken;
        taken.m_ForceParse = c.force;
        XmlNode owner;
        const char16_t* ownResult = owner.Load(std::u16string(c.text), taken);
        EXPECT_EQ(ownResult == nullptr, expected == nullptr);
        EXPECT_EQ(taken.m_ErrorCode, c.error);
        if (ownResult && taken.m_pErrorPos) {
            EXPECT_EQ(ownResult - taken.m_pErrorPos, result - options.m_pErrorPos);
        }
        EXPECT_EQ(Narrow(Dump(owner)), Narrow(c.tree));
        EXPECT_TRUE(AllTextsEndInNul(owner));
    }
}

// A tree parsed from a text it took keeps its texts after the caller's string is gone, and the
// options that change how texts are stored give the same texts as from a copied text.
TEST(XmlNodeParse, TreeTakingItsTextOutlivesTheCallersString) {
    const std::u16string source =
        u"<r a=' x ' b=\"&amp;\\\\\"> t&lt;\\\\u <c>1</c>\r\n<c k=v>2</c>\r\n</r>";
    for (const bool trim : {false, true}) {
        SCOPED_TRACE(trim);
        XmlParseOptions copiedOptions;
        copiedOptions.m_TrimValue = trim;
        XmlNode copied;
        ASSERT_NE(copied.Load(source.c_str(), source.size(), copiedOptions), nullptr);
        XmlParseOptions takenOptions;
        takenOptions.m_TrimValue = trim;
        XmlNode taken;
        {
            std::u16string text = source;
            ASSERT_NE(taken.Load(std::move(text), takenOptions), nullptr);
        }
        EXPECT_EQ(Narrow(Dump(taken)), Narrow(Dump(copied)));
        EXPECT_TRUE(AllTextsEndInNul(taken));
        EXPECT_TRUE(AllTextsEndInNul(copied));
        // Edits after the parse copy their texts; the parsed ones stay as they were.
        taken.GetChildAt(0)->m_Value = u"changed";
        taken.AppendChild(u"d", u"new");
        EXPECT_EQ(Narrow(taken.GetChildAt(1)->m_Value), "2");
        EXPECT_EQ(Narrow(taken.GetChildAt(2)->m_Value), "new");
        EXPECT_TRUE(AllTextsEndInNul(taken));
    }
}

TEST(XmlNodeParse, ChildrenKnowTheirParent) {
    XmlNode root;
    ASSERT_NE(root.Load(u"<r k='1'><a><b/></a></r>", XmlDefaultParseOptions), nullptr);
    XmlNode* a = root.GetChildAt(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_pParent, &root);
    EXPECT_EQ(a->GetChildAt(0)->m_pParent, a);
    EXPECT_EQ(root.GetAttrAt(0)->m_pParent, &root);
    EXPECT_EQ(root.m_pParent, nullptr);
    EXPECT_EQ(a->m_pDocument, nullptr);
}

TEST(XmlNodeParse, OptionsChangeTrimEscapeAndDecoding) {
    const std::u16string text = u"<a k=' &amp; \\\\ '> &lt;\\\\ </a>";
    struct Row {
        bool trim;
        bool decode;
        char16_t escape;
        const char16_t* attr;
        const char16_t* value;
    };
    const Row rows[] = {
        {false, true, u'\\', u" & \\ ", u" <\\ "},
        {true, true, u'\\', u"& \\", u"<\\"},
        {false, false, u'\\', u" &amp; \\ ", u" &lt;\\ "},
        {false, true, 0, u" & \\\\ ", u" <\\\\ "},
    };
    for (const Row& r : rows) {
        XmlParseOptions options;
        options.m_TrimValue = r.trim;
        options.m_DecodeEntities = r.decode;
        options.m_EscapeChar = r.escape;
        XmlNode node;
        ASSERT_NE(node.Load(text.c_str(), options), nullptr);
        EXPECT_EQ(Narrow(node.GetAttrValue(u"k")), Narrow(r.attr));
        EXPECT_EQ(Narrow(node.m_Value), Narrow(r.value));
    }
    XmlParseOptions noTable;
    noTable.m_pEntities = nullptr;
    XmlNode node;
    ASSERT_NE(node.Load(text.c_str(), noTable), nullptr);
    EXPECT_EQ(Narrow(node.m_Value), " &lt;\\ ");
}

TEST(XmlNodeParse, FirstErrorIsKept) {
    XmlParseOptions options;
    const std::u16string first = u"<a></b></a>";
    XmlNode one;
    EXPECT_EQ(one.Load(first.c_str(), options), nullptr);
    const char16_t* pos = options.m_pErrorPos;
    XmlNode two;
    EXPECT_EQ(two.Load(u"<x / >", options), nullptr);
    EXPECT_EQ(options.m_ErrorCode, XML_ERROR_MISMATCH);
    EXPECT_EQ(options.m_pErrorPos, pos);
    EXPECT_EQ(Narrow(options.m_ErrorMessage), "'<a> ... </b>' is not wel-formed.");
    // A text without "<" leaves the report as it was, too.
    XmlNode three;
    EXPECT_EQ(three.Load(u"plain", options), nullptr);
    EXPECT_EQ(options.m_ErrorCode, XML_ERROR_MISMATCH);

    options.ClearError();
    XmlNode four;
    EXPECT_EQ(four.Load(u"<x / >", options), nullptr);
    EXPECT_EQ(options.m_ErrorCode, XML_ERROR_NOT_CLOSED);
}

TEST(XmlNodeParse, LoadReplacesChildrenAndAttributesOnly) {
    XmlNode node;
    ASSERT_NE(node.Load(u"<a k='1'><b/></a>", XmlDefaultParseOptions), nullptr);
    ASSERT_NE(node.Load(u"<c/>", XmlDefaultParseOptions), nullptr);
    EXPECT_EQ(Narrow(Dump(node)), "c");
    // A record taken out before the next parse keeps its texts.
    ASSERT_NE(node.Load(u"<a><b k='1'>t</b></a>", XmlDefaultParseOptions), nullptr);
    std::unique_ptr<XmlNode> taken = node.DetachChild(node.GetChildAt(0));
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(node.Load(std::u16string(u"<d/>"), XmlDefaultParseOptions), nullptr);
    ASSERT_NE(node.Load(u"<e/>", XmlDefaultParseOptions), nullptr);
    EXPECT_EQ(Narrow(Dump(node)), "e");
    EXPECT_EQ(Narrow(Dump(*taken)), "b[k=1]\"t\"");
    EXPECT_TRUE(AllTextsEndInNul(*taken));
    // A node whose value is not blank keeps it and reads no text.
    XmlNode filled;
    filled.m_Value = u"kept";
    ASSERT_NE(filled.Load(u"<a>new</a>", XmlDefaultParseOptions), nullptr);
    EXPECT_EQ(Narrow(filled.m_Value), "kept");
}

TEST(XmlNodeParse, LengthBoundsTheText) {
    const std::u16string text = u"<a>x</a><b/>";
    XmlNode node;
    XmlParseOptions options;
    EXPECT_EQ(node.Load(text.c_str(), 8, options), text.c_str() + 8);
    EXPECT_EQ(Narrow(node.m_Value), "x");
    // The first NUL ends the text even when the length goes further.
    const std::u16string withNul(u"<a>x\0</a>", 9);
    XmlNode cut;
    EXPECT_EQ(cut.Load(withNul.c_str(), withNul.size(), options), nullptr);
    EXPECT_EQ(options.m_ErrorCode, XML_ERROR_END_MISSING);
}

// Every proper prefix of a document is a cut document: it must fail, and it must never be read
// past its last character (the prefix lives in a buffer of exactly its size, so a sanitised build
// reports any read beyond it).
TEST(XmlNodeParse, CutDocumentsFailWithoutReadingPastTheEnd) {
    const std::u16string doc =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n"
        u"<VantrellMarkup><Header k=\"v\" j='w' u=1><FileVersion>0xB500</FileVersion>"
        u"<T>a&amp;b\\\\c\\<</T><E n /><![CDATA[z]]><!--x--><?pi q?></Header ></VantrellMarkup>";
    for (bool force : {false, true}) {
        for (size_t len = 0; len <= doc.size(); ++len) {
            SCOPED_TRACE(len);
            auto buffer = std::make_unique<char16_t[]>(len);
            std::copy(doc.begin(), doc.begin() + static_cast<ptrdiff_t>(len), buffer.get());
            XmlParseOptions options;
            options.m_ForceParse = force;
            XmlNode node;
            const char16_t* result = node.Load(buffer.get(), len, options);
            if (len == doc.size()) {
                EXPECT_EQ(result, buffer.get() + len);
            } else {
                EXPECT_EQ(result, nullptr);
            }
            if (options.m_pErrorPos) {
                EXPECT_GE(options.m_pErrorPos, buffer.get());
                EXPECT_LE(options.m_pErrorPos, buffer.get() + len);
            }

            XmlDocument document;
            const char16_t* docResult = document.LoadDocument(buffer.get(), len, &options);
            EXPECT_EQ(docResult != nullptr, len == doc.size());
        }
    }
}

std::u16string Nested(size_t depth, bool closed) {
    std::u16string text;
    text.reserve(depth * 7);
    for (size_t i = 0; i < depth; ++i)
        text += u"<a>";
    if (closed) {
        for (size_t i = 0; i < depth; ++i)
            text += u"</a>";
    }
    return text;
}

TEST(XmlNodeParse, DeepNestingFailsWithoutExhaustingTheStack) {
    for (bool closed : {true, false}) {
        const std::u16string text = Nested(1000000, closed);
        XmlParseOptions options;
        XmlNode node;
        EXPECT_EQ(node.Load(text.c_str(), text.size(), options), nullptr);
        EXPECT_EQ(options.m_ErrorCode, XML_ERROR_TOO_DEEP);
        EXPECT_EQ(Narrow(options.m_ErrorMessage), "Elements are nested too deeply.");
        EXPECT_EQ(options.m_pErrorPos, text.c_str() + 3 * XML_MAX_DEPTH);
    }
}

TEST(XmlNodeParse, NestingUpToTheLimitLoads) {
    const std::u16string text = Nested(XML_MAX_DEPTH, true);
    XmlParseOptions options;
    XmlNode node;
    EXPECT_EQ(node.Load(text.c_str(), options), text.c_str() + text.size());
    int depth = 1;
    for (const XmlNode* n = &node; n->GetChildCount() == 1; n = n->GetChildAt(0))
        ++depth;
    EXPECT_EQ(depth, XML_MAX_DEPTH);
    EXPECT_FALSE(options.m_ErrorOccurred);

    const std::u16string deeper = Nested(XML_MAX_DEPTH + 1, true);
    XmlNode over;
    EXPECT_EQ(over.Load(deeper.c_str(), options), nullptr);
    EXPECT_EQ(options.m_ErrorCode, XML_ERROR_TOO_DEEP);
}

TEST(XmlNodeParse, DocumentKeepsInstructionsAndComments) {
    XmlDocument document;
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding='UTF-8'?><!--before--><r><?inner x=1?><!--in--></r>"
        u"<!--after--><?tail?>";
    EXPECT_EQ(document.LoadDocument(text.c_str(), nullptr), text.c_str() + text.size());
    EXPECT_EQ(Narrow(Dump(document)),
              "(xml[version=1.0 encoding=UTF-8],#COMMENT\"before\",inner[x=1],"
              "r(#COMMENT\"in\"),#COMMENT\"after\",tail)");
    XmlNode* root = document.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Narrow(root->m_Name), "r");
    EXPECT_EQ(root->m_pParent, &document);
    EXPECT_EQ(root->m_pDocument, &document);
    EXPECT_EQ(document.m_Children[0]->m_Type, XML_NODE_PI);
    EXPECT_EQ(document.m_Children[1]->m_Type, XML_NODE_COMMENT);
    EXPECT_EQ(root->GetChildAt(0)->m_pParent, root);
    EXPECT_TRUE(AllTextsEndInNul(document));

    // Texts that follow one another without a unit between them (an instruction's name ending
    // at ">", an unquoted value running into the next name) keep their own ends.
    XmlDocument joined;
    const std::u16string tight = u"<?pi>x y=1>z w=2?><r/>";
    EXPECT_NE(joined.LoadDocument(tight.c_str(), nullptr), nullptr);
    EXPECT_EQ(Narrow(Dump(joined)), "(pi[>x= y=1 >z= w=2],r)");
    EXPECT_TRUE(AllTextsEndInNul(joined));
}

TEST(XmlNodeParse, InstructionAttributeErrorDoesNotEndTheParse) {
    XmlDocument document;
    XmlParseOptions options;
    EXPECT_NE(document.LoadDocument(u"<?pi bad?><r/>", &options), nullptr);
    EXPECT_EQ(options.m_ErrorCode, XML_ERROR_ATTRIBUTE);
    EXPECT_EQ(Narrow(options.m_ErrorMessage), "<pi> attribute has error ");
    EXPECT_NE(document.GetRoot(), nullptr);
}

TEST(XmlNodeParse, DocumentLoadUsesItsOwnOptionsAndFailsOnOtherNodes) {
    XmlDocument document;
    EXPECT_EQ(document.LoadDocument(u"<a></b>", nullptr), nullptr);
    EXPECT_EQ(document.m_ParseOptions.m_ErrorCode, XML_ERROR_MISMATCH);
    EXPECT_EQ(document.GetRoot(), nullptr);

    XmlNode plain;
    EXPECT_EQ(plain.LoadDocument(u"<a/>", &document.m_ParseOptions), nullptr);
    EXPECT_EQ(plain.GetChildCount(), 0);
}

TEST(XmlNodeParse, DefaultOptions) {
    const XmlParseOptions o;
    EXPECT_FALSE(o.m_TrimValue);
    EXPECT_TRUE(o.m_DecodeEntities);
    EXPECT_EQ(o.m_pEntities, &XmlDefaultEntities);
    EXPECT_EQ(o.m_EscapeChar, u'\\');
    EXPECT_FALSE(o.m_ForceParse);
    EXPECT_FALSE(o.m_ErrorOccurred);
    EXPECT_EQ(o.m_pErrorPos, nullptr);
    EXPECT_EQ(o.m_ErrorCode, XML_ERROR_NONE);
    EXPECT_TRUE(o.m_ErrorMessage.empty());
    EXPECT_EQ(XmlDefaultParseOptions.m_pEntities, &XmlDefaultEntities);
}

} // namespace
