// The parser's scans step over many units at a time: names, values and texts of every length
// around those steps, with the characters the scans stop at in every place, parse as one by one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xml/XmlEntities.h"
#include "xml/XmlNode.h"

namespace {

// Lengths around the steps of 8 and 32 units.
constexpr size_t kLongest = 70;

std::u16string Letters(size_t n) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char16_t>(u'a' + i % 26);
    return s;
}

XmlParseOptions DecodingOptions() {
    XmlParseOptions options;
    options.m_pEntities = &XmlDefaultEntities;
    return options;
}

// Parses text from an exactly sized heap copy, so a read past its end is caught by the
// sanitisers.
const char16_t* ParseCopy(XmlNode& node, const std::u16string& text, XmlParseOptions& options,
                          ptrdiff_t* offset) {
    auto copy = std::make_unique<char16_t[]>(text.size());
    std::copy(text.begin(), text.end(), copy.get());
    const char16_t* end = node.Load(copy.get(), text.size(), options);
    *offset = end ? end - copy.get() : -1;
    return end;
}

TEST(XmlNodeScan, NamesOfEveryLength) {
    for (size_t n = 1; n <= kLongest; ++n) {
        const std::u16string name = Letters(n);
        for (const char16_t* ending : {u">x</", u" k=\"v\">x</", u"\t>x</", u"\r\n>x</"}) {
            const std::u16string text = u"<" + name + ending + name + u">";
            XmlNode node;
            XmlParseOptions options;
            ptrdiff_t offset = 0;
            ASSERT_NE(ParseCopy(node, text, options, &offset), nullptr) << n;
            EXPECT_EQ(offset, static_cast<ptrdiff_t>(text.size()));
            EXPECT_EQ(node.m_Name, name);
            EXPECT_EQ(node.m_Value, u"x");
        }
    }
}

TEST(XmlNodeScan, NamesHoldControlUnitsThatEndNoName) {
    // Units up to U+0020 other than the blanks that end a name are part of it, wherever they are.
    for (const char16_t unit : {u'\x01', u'\v', u'\f', u'\x1F'}) {
        for (size_t n = 1; n <= kLongest; ++n) {
            for (size_t at = 1; at <= n; at += (n > 20 ? 5 : 1)) {
                const std::u16string letters = Letters(n);
                const std::u16string name = letters.substr(0, at) + unit + letters.substr(at);
                const std::u16string text = u"<" + name + u" k='v'>x</" + name + u">";
                XmlNode node;
                XmlParseOptions options;
                ptrdiff_t offset = 0;
                ASSERT_NE(ParseCopy(node, text, options, &offset), nullptr) << n << " " << at;
                EXPECT_EQ(offset, static_cast<ptrdiff_t>(text.size()));
                EXPECT_EQ(node.m_Name, name);
                EXPECT_EQ(node.m_Value, u"x");
            }
        }
    }
}

TEST(XmlNodeScan, ValuesAndTextsWithAStopAnywhere) {
    // Each marker put at every position of a run of letters, in a text and in an attribute.
    struct Marker {
        const char16_t* raw;
        const char16_t* stored;
    };
    const Marker markers[] = {
        {u"&amp;", u"&"},
        {u"&lt;", u"<"},
        {u"\\\\", u"\\"},
        {u"\\u000B", u"\v"},
        {u"\xD83D\xDE00", u"\xD83D\xDE00"}, // a surrogate pair
        {u"\xE9", u"\xE9"},
        {u"", u""},
    };
    for (const Marker& m : markers) {
        for (size_t n = 0; n <= kLongest; ++n) {
            for (size_t at = 0; at <= n; at += (n > 20 ? 7 : 1)) {
                const std::u16string letters = Letters(n);
                const std::u16string raw = letters.substr(0, at) + m.raw + letters.substr(at);
                const std::u16string stored = letters.substr(0, at) + m.stored + letters.substr(at);
                const std::u16string text =
                    u"<e a=\"" + raw + u"\" b='" + raw + u"'>" + raw + u"<c>" + raw + u"</c></e>";
                XmlNode node;
                XmlParseOptions options = DecodingOptions();
                ptrdiff_t offset = 0;
                ASSERT_NE(ParseCopy(node, text, options, &offset), nullptr) << n << " " << at;
                EXPECT_EQ(offset, static_cast<ptrdiff_t>(text.size()));
                ASSERT_EQ(node.m_Attributes.size(), 2u);
                EXPECT_TRUE(node.m_Attributes[0]->m_Value == stored) << n << " " << at;
                EXPECT_TRUE(node.m_Attributes[1]->m_Value == stored) << n << " " << at;
                EXPECT_TRUE(node.m_Value == stored) << n << " " << at;
                ASSERT_EQ(node.m_Children.size(), 1u);
                EXPECT_TRUE(node.m_Children[0]->m_Value == stored) << n << " " << at;
            }
        }
    }
}

TEST(XmlNodeScan, BlanksBetweenChildrenReplaceABlankValueOnly) {
    struct Case {
        const char16_t* text;
        const char16_t* value;
    };
    const Case cases[] = {
        {u"<a>\r\n<b/>\r\n<c/>\r\n</a>", u"\r\n"}, {u"<a>\r\n<b/>\n<c/>  <d/></a>", u"  "},
        {u"<a>\r\n<b/>x<c/>\r\n</a>", u"x"},       {u"<a>\r\n<b/>\r\n&amp;<c/>\r\n</a>", u"\r\n&"},
        {u"<a> <b/> \\<c/> </a>", u" <c/> "}, // the backslash protects the "<"
        {u"<a> <b/> \\\\<c/> </a>", u" \\"},  // an escaped backslash
        {u"<a><b/>\t<c/>\t</a>", u"\t"},
    };
    for (const Case& c : cases) {
        XmlNode node;
        XmlParseOptions options = DecodingOptions();
        ASSERT_NE(node.Load(c.text, options), nullptr);
        EXPECT_TRUE(node.m_Value == c.value) << static_cast<int>(&c - cases);
    }
}

TEST(XmlNodeScan, TheTextEndsAtANulAnywhere) {
    // A NUL after the element ends the text there; one inside it cuts the element.
    for (size_t n = 0; n <= 2 * kLongest; ++n) {
        const std::u16string element = u"<r>" + Letters(n) + u"</r>";
        std::u16string text = element + u'\0' + u"<junk>";
        XmlNode whole;
        XmlParseOptions options;
        const char16_t* end = whole.Load(text.c_str(), text.size(), options);
        ASSERT_NE(end, nullptr) << n;
        EXPECT_EQ(end - text.c_str(), static_cast<ptrdiff_t>(element.size()));

        text[3 + n / 2] = 0;
        XmlNode cut;
        XmlParseOptions cutOptions;
        EXPECT_EQ(cut.Load(text.c_str(), text.size(), cutOptions), nullptr) << n;
        EXPECT_EQ(cutOptions.m_ErrorCode, XML_ERROR_END_MISSING) << n;
    }
}

TEST(XmlNodeScan, ALongTextEndsAtANulAnywhere) {
    // Long texts are copied or measured many units a step, the copy with stores that want an
    // aligned destination: a NUL at every place in and around the first steps, at the last ones
    // and in the units left over ends the text there, wherever the text starts.
    const size_t n = 300 * 1024;
    const std::u16string element = u"<r>" + Letters(n) + u"</r>";
    std::vector<size_t> places;
    for (size_t at = 3; at < 3 + 140; ++at)
        places.push_back(at);
    for (size_t at = element.size() - 140; at < element.size() + 3; ++at)
        places.push_back(at);
    for (size_t start : {0, 1, 5}) {
        std::u16string text = std::u16string(start, u' ') + element + u"<junk>";
        XmlNode whole;
        XmlParseOptions options;
        const char16_t* end = whole.Load(text.c_str(), text.size(), options);
        ASSERT_NE(end, nullptr) << start;
        EXPECT_EQ(end - text.c_str(), static_cast<ptrdiff_t>(start + element.size()));
        for (size_t at : places) {
            std::u16string cut = text;
            cut[start + at] = 0;
            XmlNode node;
            XmlParseOptions cutOptions;
            const char16_t* result = node.Load(cut.c_str(), cut.size(), cutOptions);
            // The same text taken by the tree instead of copied is measured the same way.
            XmlNode taker;
            XmlParseOptions takerOptions;
            const bool taken = taker.Load(std::u16string(cut), takerOptions) != nullptr;
            EXPECT_EQ(taken, result != nullptr) << start << " " << at;
            EXPECT_EQ(takerOptions.m_ErrorCode, cutOptions.m_ErrorCode) << start << " " << at;
            EXPECT_EQ(taker.m_Value.size(), node.m_Value.size()) << start << " " << at;
            if (at >= element.size()) {
                EXPECT_EQ(result, cut.c_str() + start + element.size()) << start << " " << at;
                EXPECT_EQ(node.m_Value.size(), n) << start << " " << at;
            } else {
                EXPECT_EQ(result, nullptr) << start << " " << at;
                if (at < 3 + n) { // cut in the text: the element ends unclosed at the NUL
                    EXPECT_EQ(cutOptions.m_ErrorCode, XML_ERROR_END_MISSING) << start << at;
                    EXPECT_EQ(cutOptions.m_pErrorPos, cut.c_str() + start + at) << start << at;
                }
            }
        }
    }
}

TEST(XmlNodeScan, EveryCutOfADocumentStaysInsideItsText) {
    const std::u16string doc =
        u"<?xml version=\"1.0\"?><Markup><Entity><Handle>12</Handle><Text>Check &amp; revise "
        u"\\\\ Stra\xDF"
        u"e</Text><Font face=\"Arial\" height=\"-12\"/><Points count=\"2\">"
        u"<Point x=\"100.2500\" y=\"200.7500\"/><Point x='1' y='2'/></Points></Entity></Markup>";
    for (size_t n = 0; n <= doc.size(); ++n) {
        XmlNode node;
        XmlParseOptions options = DecodingOptions();
        ptrdiff_t offset = 0;
        const char16_t* end = ParseCopy(node, doc.substr(0, n), options, &offset);
        if (n == doc.size()) {
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(offset, static_cast<ptrdiff_t>(n));
        } else {
            EXPECT_EQ(end, nullptr) << n; // every cut leaves the root open
        }
    }
}

} // namespace
