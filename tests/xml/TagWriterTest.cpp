#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "io/CRedIO.h"
#include "io/CStringWrite.h"
#include "shared/EngineState.h"
#include "xml/XmlTagWriters.h"

namespace {

// Keeps the bytes handed to Write as they are.
class CaptureIO : public CRedIO {
public:
    explicit CaptureIO(EngineState* owner) : CRedIO(owner) {}
    BOOL Write(const void* buffer, DWORD length) override {
        bytes.append(static_cast<const char*>(buffer), length);
        return 1;
    }
    std::string bytes;
};

bool g_FailNothrowArrays = false;

} // namespace

// The line buffer of WriteUtf8 is the one nothrow array allocation of a write; tests can make it
// fail to see how a dropped line is reported.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (g_FailNothrowArrays)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

struct WriterCase {
    const char* name;
    std::function<void(CRedIO*)> write;
    std::string expected;
};

class TagWriterTest : public ::testing::Test {
protected:
    EngineState state;
    CaptureIO io{&state};
};

TEST_F(TagWriterTest, SimpleElementsHaveTheirValueForms) {
    const WriterCase cases[] = {
        {"null text",
         [](CRedIO* s) { WriteXmlText(s, u"T", static_cast<const char16_t*>(nullptr)); },
         "<T></T>\r\n"},
        {"empty text", [](CRedIO* s) { WriteXmlText(s, u"T", u""); }, "<T></T>\r\n"},
        {"specials", [](CRedIO* s) { WriteXmlText(s, u"T", u"a&b<c>d\"e'f"); },
         "<T>a&amp;b&lt;c&gt;d&quot;e&apos;f</T>\r\n"},
        {"entity escaped again", [](CRedIO* s) { WriteXmlText(s, u"T", u"&amp;"); },
         "<T>&amp;amp;</T>\r\n"},
        {"backslashes doubled", [](CRedIO* s) { WriteXmlText(s, u"Path", u"C:\\dir\\file"); },
         "<Path>C:\\\\dir\\\\file</Path>\r\n"},
        {"two-byte UTF-8", [](CRedIO* s) { WriteXmlText(s, u"T", u"\u00E9"); },
         "<T>\xC3\xA9</T>\r\n"},
        {"surrogate pair", [](CRedIO* s) { WriteXmlText(s, u"T", u"\U0001F600"); },
         "<T>\xF0\x9F\x98\x80</T>\r\n"},
        // Units XML 1.0 cannot carry go out as a backslash, u and four hexadecimal digits.
        {"lone surrogates", [](CRedIO* s) { WriteXmlText(s, u"T", u"\xD800x\xDC00"); },
         "<T>\\uD800x\\uDC00</T>\r\n"},
        {"surrogates out of order",
         [](CRedIO* s) { WriteXmlText(s, u"T", u"\xDE00\xD83D\xD83D\xDE00"); },
         "<T>\\uDE00\\uD83D\xF0\x9F\x98\x80</T>\r\n"},
        {"controls", [](CRedIO* s) { WriteXmlText(s, u"T", u"a\vb\x01\x1F\x0C"); },
         "<T>a\\u000Bb\\u0001\\u001F\\u000C</T>\r\n"},
        {"NUL inside the text",
         [](CRedIO* s) { WriteXmlText(s, u"T", std::u16string_view(u"a\0b", 3)); },
         "<T>a\\u0000b</T>\r\n"},
        {"noncharacters", [](CRedIO* s) { WriteXmlText(s, u"T", u"\xFFFE\xFFFF\xFFFD"); },
         "<T>\\uFFFE\\uFFFF\xEF\xBF\xBD</T>\r\n"},
        {"tab, line ends and DEL stay", [](CRedIO* s) { WriteXmlText(s, u"T", u"\t\r\n\x7F"); },
         "<T>\t\r\n\x7F</T>\r\n"},
        {"backslash before u is doubled", [](CRedIO* s) { WriteXmlText(s, u"T", u"\\u000B"); },
         "<T>\\\\u000B</T>\r\n"},
        {"tag not escaped", [](CRedIO* s) { WriteXmlInt(s, u"A&B", 1); }, "<A&B>1</A&B>\r\n"},
        {"int -1", [](CRedIO* s) { WriteXmlInt(s, u"I", -1); }, "<I>-1</I>\r\n"},
        {"int min", [](CRedIO* s) { WriteXmlInt(s, u"I", INT32_MIN); }, "<I>-2147483648</I>\r\n"},
        {"double 1", [](CRedIO* s) { WriteXmlDouble(s, u"D", 1.0); }, "<D>1.0000</D>\r\n"},
        {"double long", [](CRedIO* s) { WriteXmlDouble(s, u"D", 12345.678901); },
         "<D>12345.6789</D>\r\n"},
        {"double negative", [](CRedIO* s) { WriteXmlDouble(s, u"D", -0.00005); },
         "<D>-0.0001</D>\r\n"},
        {"double rounds", [](CRedIO* s) { WriteXmlDouble(s, u"D", 2.49996); }, "<D>2.5000</D>\r\n"},
        {"colour", [](CRedIO* s) { WriteXmlColor(s, u"Color", 0x00FF8000); },
         "<Color>#0080FF</Color>\r\n"},
        {"colour high byte", [](CRedIO* s) { WriteXmlColor(s, u"Color", 0xFFFFFFFF); },
         "<Color>#FFFFFF</Color>\r\n"},
        {"colour red", [](CRedIO* s) { WriteXmlColor(s, u"Color", 0x000000FF); },
         "<Color>#FF0000</Color>\r\n"},
        {"hex", [](CRedIO* s) { WriteXmlHex(s, u"FileVersion", 0xB500); },
         "<FileVersion>0xB500</FileVersion>\r\n"},
        {"hex zero", [](CRedIO* s) { WriteXmlHex(s, u"H", 0); }, "<H>0x0</H>\r\n"},
        {"hex max", [](CRedIO* s) { WriteXmlHex(s, u"H", 0xFFFFFFFF); }, "<H>0xFFFFFFFF</H>\r\n"},
        {"bool 2", [](CRedIO* s) { WriteXmlBool(s, u"B", 2); }, "<B>true</B>\r\n"},
        {"bool -1", [](CRedIO* s) { WriteXmlBool(s, u"B", -1); }, "<B>true</B>\r\n"},
        {"bool 0", [](CRedIO* s) { WriteXmlBool(s, u"B", 0); }, "<B>false</B>\r\n"},
        {"no NUL from WriteUtf8", [](CRedIO* s) { WriteUtf8(s, u"<a/>"); }, "<a/>"},
    };
    for (const WriterCase& c : cases) {
        io.bytes.clear();
        c.write(&io);
        EXPECT_EQ(io.bytes, c.expected) << c.name;
    }
    EXPECT_EQ(state.m_LastError, 0);
}

TEST_F(TagWriterTest, EscapeXmlReplacesEachSpecialOnce) {
    std::u16string text = u"\\&<>\"'plain";
    EscapeXml(text);
    EXPECT_EQ(text, u"\\\\&amp;&lt;&gt;&quot;&apos;plain");
    std::u16string plain = u"nothing to do";
    EscapeXml(plain);
    EXPECT_EQ(plain, u"nothing to do");
}

TEST_F(TagWriterTest, DroppedLineLeavesTheWriteError) {
    g_FailNothrowArrays = true;
    const bool written = WriteUtf8(&io, u"<Lost/>\r\n");
    g_FailNothrowArrays = false;
    EXPECT_FALSE(written);
    EXPECT_EQ(io.bytes, "");
    EXPECT_EQ(state.m_LastError, 4);

    // The next lines still go out; the word keeps the first failure.
    WriteXmlInt(&io, u"I", 7);
    EXPECT_EQ(io.bytes, "<I>7</I>\r\n");
    EXPECT_EQ(state.m_LastError, 4);
}

TEST_F(TagWriterTest, TextStreamCollectsTheLinesAsWideText) {
    CStringWrite text(&state);
    WriteXmlText(&text, u"Name", u"O'Neil \u00E9");
    WriteXmlDouble(&text, u"Scale", 0.5);
    EXPECT_EQ(text.m_Text.str(), u"<Name>O&apos;Neil \u00E9</Name>\r\n<Scale>0.5000</Scale>\r\n");
}

} // namespace
