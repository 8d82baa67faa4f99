#include <gtest/gtest.h>

#include <string>

#include "support/TestText.h"
#include "xml/XmlEntities.h"
#include "xml/XmlTextScan.h"

namespace {

TEST(XmlNodeEntities, DefaultTableHasTheFiveReferencesInOrder) {
    const struct {
        char16_t c;
        const char* ref;
    } expected[] = {
        {u'&', "&amp;"}, {u'"', "&quot;"}, {u'\'', "&apos;"}, {u'<', "&lt;"}, {u'>', "&gt;"}};
    ASSERT_EQ(XmlDefaultEntities.GetCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const XmlEntity* e = XmlDefaultEntities.GetAt(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_Char, expected[i].c);
        EXPECT_EQ(Narrow(e->m_Ref), expected[i].ref);
        EXPECT_EQ(e->m_Length, static_cast<int32_t>(std::string(expected[i].ref).size()));
    }
    EXPECT_EQ(XmlDefaultEntities.GetAt(5), nullptr);
}

TEST(XmlNodeEntities, DecodeAndEncode) {
    const struct {
        const char16_t* text;
        const char16_t* decoded;
    } decode[] = {
        {u"&lt;b&gt; &#60; &amp", u"<b> &#60; &amp"},
        {u"&amp;lt;", u"&lt;"},
        {u"&quot;&apos;&AMP;&nbsp;", u"\"'&AMP;&nbsp;"},
        {u"plain", u"plain"},
        {u"", u""},
        {u"&", u"&"},
    };
    for (const auto& row : decode)
        EXPECT_EQ(Narrow(XmlDecodeEntities(row.text)), Narrow(row.decoded));

    EXPECT_EQ(Narrow(XmlEncodeEntities(u"a<b & \"c\" 'd'>")),
              "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
    EXPECT_EQ(Narrow(XmlEncodeEntities(u"plain \\ text")), "plain \\ text");
    const std::u16string mixed = u"<&>\"' x";
    EXPECT_EQ(XmlDecodeEntities(XmlEncodeEntities(mixed)), mixed);
    EXPECT_EQ(XmlDefaultEntities.CountEncodable(mixed), 5);
}

TEST(XmlNodeEntities, LookupsStopAtTheEndOfTheText) {
    const std::u16string text = u"&amp;";
    const char16_t* p = text.c_str();
    EXPECT_EQ(XmlDefaultEntities.FindByRef(p, p + 5)->m_Char, u'&');
    EXPECT_EQ(XmlDefaultEntities.FindByRef(p, p + 4), nullptr); // ";" cut off
    EXPECT_EQ(XmlDefaultEntities.FindByChar(u'>')->m_Length, 4);
    EXPECT_EQ(XmlDefaultEntities.FindByChar(u'x'), nullptr);
}

TEST(XmlNodeEntities, BufferFormsKeepToTheirCapacity) {
    char16_t buffer[8];
    EXPECT_EQ(XmlDefaultEntities.DecodeTo(u"&lt;abcdefgh", buffer, 4), 4);
    EXPECT_EQ(Narrow(buffer), "<abc");
    EXPECT_EQ(XmlDefaultEntities.DecodeTo(u"&gt;", buffer, 7), 1);
    EXPECT_EQ(Narrow(buffer), ">");
    // A reference is written whole or not at all.
    EXPECT_EQ(XmlDefaultEntities.EncodeTo(u"ab<c", buffer, 5), 2);
    EXPECT_EQ(Narrow(buffer), "ab");
    EXPECT_EQ(XmlDefaultEntities.EncodeTo(u"ab<c", buffer, 7), 7);
    EXPECT_EQ(Narrow(buffer), "ab&lt;c");
}

TEST(XmlNodeEntities, TableBoundsEachLengthByItsReference) {
    XmlEntity records[] = {{u'x', u"&x;", 40}, {u'y', u"", 3}, {u'z', u"&zz;", 4}};
    const XmlEntityTable table(records, 3);
    EXPECT_EQ(table.GetAt(0)->m_Length, 3);
    EXPECT_EQ(table.GetAt(1)->m_Length, 0);
    // An empty reference never matches, so decoding still advances.
    EXPECT_EQ(Narrow(table.Decode(u"&x;&zz;q")), "xzq");
    EXPECT_EQ(Narrow(table.Encode(u"xyz")), "&x;y&zz;");
}

TEST(XmlNodeTextScan, FindCharHonoursTheEscape) {
    const std::u16string text = u"a\\<b<c\\";
    const char16_t* p = text.c_str();
    const char16_t* end = p + text.size();
    EXPECT_EQ(XmlFindChar(p, end, u'<', u'\\'), p + 4);
    EXPECT_EQ(XmlFindChar(p, end, u'<', 0), p + 2);
    EXPECT_EQ(XmlFindChar(p + 5, end, u'<', u'\\'), end); // escape as last character
    EXPECT_EQ(XmlFindChar(nullptr, end, u'<', u'\\'), nullptr);
    EXPECT_EQ(XmlFindAnyEscaped(p, end, u"<", u'\\'), p + 2); // the escape does not protect
    EXPECT_EQ(XmlFindAny(p, p + 2, u"<"), nullptr);
}

TEST(XmlNodeTextScan, CompareAndFindTextFoldCaseAndPassOverEscapes) {
    const std::u16string text = u"x<![cdata[ -\\-> -->";
    const char16_t* p = text.c_str();
    const char16_t* end = p + text.size();
    EXPECT_EQ(XmlCompareNoCase(p + 1, end, u"<![CDATA[", 0), 0);
    EXPECT_NE(XmlCompareNoCase(p + 1, p + 5, u"<![CDATA[", 0), 0);
    EXPECT_EQ(XmlFindText(p, end, u"-->", u'\\'), p + 11);
    EXPECT_EQ(XmlFindText(p, end, u"-->", 0), p + 16);
    EXPECT_EQ(XmlFindText(p, end, u"]]>", 0), end);
}

TEST(XmlNodeTextScan, SetStringTrimsAndRemovesEscapes) {
    const struct {
        const char16_t* range;
        bool trim;
        char16_t escape;
        const char16_t* stored; // null: the target keeps its old text
    } rows[] = {
        {u"a\\\\b", false, u'\\', u"a\\b"},
        {u"\\x\\", false, u'\\', u"x"},
        {u"\\\\\\", false, u'\\', u"\\"},
        {u"a\\\\b", false, 0, u"a\\\\b"},
        {u"  a b \t", true, u'\\', u"a b"},
        {u" \u00a0 ", true, u'\\', nullptr},
        {u"", false, u'\\', nullptr},
        // The coded form of the units XML cannot carry; other escaped u's stay as they were.
        {u"a\\u000Bb", false, u'\\', u"a\vb"},
        {u"\\u000b\\u001f", false, u'\\', u"\v\x1F"},
        {u"\\uFFFE\\uFFFF", false, u'\\', u"\xFFFE\xFFFF"},
        {u"\\uD800", false, u'\\', u"\xD800"},
        {u"\\u0041", false, u'\\', u"u0041"},
        {u"\\u0009", false, u'\\', u"u0009"},
        {u"\\u00", false, u'\\', u"u00"},
        {u"\\u00G1", false, u'\\', u"u00G1"},
        {u"\\\\u000B", false, u'\\', u"\\u000B"},
        {u"\\U000B", false, u'\\', u"U000B"},
        {u"\\u000B", false, 0, u"\\u000B"},
    };
    for (const auto& row : rows) {
        const std::u16string range = row.range;
        std::u16string target = u"old";
        const bool stored =
            XmlSetString(range.c_str(), range.c_str() + range.size(), target, row.trim, row.escape);
        EXPECT_EQ(stored, row.stored != nullptr);
        EXPECT_EQ(Narrow(target), Narrow(row.stored ? row.stored : u"old"));
        if (row.escape && row.stored && !row.trim) {
            EXPECT_EQ(XmlUnescapedLength(row.escape, range.c_str(), range.c_str() + range.size()),
                      target.size());
        }
    }
    EXPECT_TRUE(XmlIsBlankText(u" \t\r\n\u3000"));
    EXPECT_FALSE(XmlIsBlankText(u" x "));
}

} // namespace
