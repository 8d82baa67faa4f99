#include "platform/atl/Base64.h"
#include "platform/atl/FixedString.h"
#include "platform/atl/Utf.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/LastError.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

TEST(AtlUtf, RoundTripAndReplacement) {
    const std::string text = "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"; // a, a-umlaut, euro, emoji
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"a\u00e4\u20ac\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case bad[] = {
        {"\x80", u"\uFFFD"},                               // stray continuation byte
        {"\xc3", u"\uFFFD"},                               // truncated at the end
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                     // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xe2\x82x", u"\uFFFDx"}, // cut short inside, the next byte survives
    };
    for (const Case& c : bad)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "x\xef\xbf\xbdy\xef\xbf\xbd");
    EXPECT_FALSE(IsValidUtf16(lone));
    EXPECT_TRUE(IsValidUtf8(text));
}

namespace {

// What the fast conversion must give: the text decoded one code point at a time.
std::u16string OneByOne(std::string_view s) {
    std::u16string out;
    size_t pos = 0;
    bool valid = true;
    while (pos < s.size())
        AppendUtf16(out, DecodeUtf8(s, &pos, &valid));
    return out;
}

} // namespace

// The conversion widens ASCII many bytes at a time, decodes short sequences on a path of their
// own and buffers its output: a sequence of every length, well-formed or not, at every place in
// and around those steps converts as one code point at a time does.
TEST(AtlUtf, LongTextsConvertAsCodePointByCodePoint) {
    const std::string inserts[] = {
        "\xc3\xa4",     "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\x80",
        "\xf0\x9f",     "\xc2\x80",     "\xdf\xbf",         "\xc2",
        "\xe0\xa0\x80", "\xef\xbf\xbf", "\xe0\x9f\xbf",     "\xed\x9f\xbf",
        "\xed\xa0\x80", "\xe2\x82",     "\xc0\xaf",         "\xff"};
    std::vector<size_t> places;
    for (size_t at = 0; at < 70; ++at)
        places.push_back(at);
    for (size_t at = 2000; at < 2060; ++at)
        places.push_back(at);
    for (size_t at = 4070; at < 4100; ++at)
        places.push_back(at);
    for (const std::string& insert : inserts) {
        for (size_t at : places) {
            std::string text;
            for (size_t i = 0; i < 4200; ++i)
                text += static_cast<char>('a' + i % 26);
            text.insert(at, insert);
            text.insert(at + insert.size() + 3, insert); // a second one close behind
            EXPECT_EQ(Utf8ToUtf16(text), OneByOne(text)) << at;
            const std::string cut = text.substr(0, at + insert.size() - 1); // ends inside it
            EXPECT_EQ(Utf8ToUtf16(cut), OneByOne(cut)) << at;
        }
    }
}

// Random byte strings, from well-formed UTF-8 with long ASCII runs to noise: the fast conversion
// gives what decoding one code point at a time gives, replacements included.
TEST(AtlUtf, RandomBytesConvertAsCodePointByCodePoint) {
    std::mt19937 random(20);
    const char32_t samples[] = {0x41,   0x7F,   0x80,   0xE4,   0x7FF,   0x800,   0x20AC,
                                0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int round = 0; round < 400; ++round) {
        const size_t length = random() % 9000;
        const int mode = round % 4; // ASCII with a few sequences, dense sequences, noise, cut noise
        std::string text;
        while (text.size() < length) {
            const unsigned r = random() % 100;
            if (mode == 2) {
                text += static_cast<char>(random() % 256);
            } else if (mode == 3) {
                text += static_cast<char>(r < 50 ? 'a' + r % 26 : 0x80 + random() % 128);
            } else if (r < (mode == 0 ? 97u : 30u)) {
                text += static_cast<char>(' ' + random() % 95);
            } else {
                std::string utf8;
                AppendUtf8(utf8, samples[random() % std::size(samples)]);
                text += utf8;
            }
        }
        EXPECT_EQ(Utf8ToUtf16(text), OneByOne(text)) << round;
        EXPECT_EQ(IsValidUtf8(text), Utf16ToUtf8(Utf8ToUtf16(text)) == text) << round;
    }
}

TEST(AtlCodePage, SizeQueriesAndBuffersFollowWindowsRules) {
    // -1 counts the NUL; 0 asks for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xc3\xa4", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xc3\xa4", 3, nullptr, 0), 2);
    char16_t wbuf[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xc3\xa4", -1, wbuf, 8), 3);
    EXPECT_EQ(std::u16string(wbuf), u"h\u00e4");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "hello", -1, wbuf, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xff", 1, wbuf, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(MultiByteToWideChar(37, 0, "x", 1, wbuf, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The Windows code pages that fonts' character sets name.
    EXPECT_EQ(MultiByteToWideChar(1253, 0, "\xc1\xe1", -1, wbuf, 8), 3);
    EXPECT_EQ(std::u16string(wbuf), u"\u0391\u03b1");
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xa0", 2, wbuf, 8), 1);
    EXPECT_EQ(wbuf[0], u'\u3042');
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xc0", 1, nullptr, 0), 1);

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", -1, nullptr, 0, nullptr, nullptr), 4);
    char buf[8] = {};
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac!", 2, buf, 8, nullptr, &used), 4);
    EXPECT_EQ(std::string(buf, 4), "\xe2\x82\xac!");
    EXPECT_FALSE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", -1, buf, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(AtlBase64, RoundTripsAndRejectsBadText) {
    const std::string samples[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const std::string encoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (size_t i = 0; i < std::size(samples); ++i) {
        EXPECT_EQ(Base64Encode(samples[i].data(), samples[i].size()), encoded[i]);
        std::vector<uint8_t> back;
        ASSERT_TRUE(Base64Decode(encoded[i], &back));
        EXPECT_EQ(std::string(back.begin(), back.end()), samples[i]);
    }
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const std::string wrapped = Base64Encode(all.data(), all.size(), 76);
    EXPECT_EQ(wrapped.find("\r\n"), 76u);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Base64Decode(wrapped, &back));
    EXPECT_EQ(back, all);
    ASSERT_TRUE(Base64Decode(std::u16string_view(u" Zm9v\r\nYmFy "), &back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "foobar");
    const char* bad[] = {"Zm9", "Zm9v!", "Z===", "Zg=a", "=Zg=", "Zg==Zg==", "Zm9vY"};
    for (const char* b : bad) {
        EXPECT_FALSE(Base64Decode(std::string(b), &back)) << b;
        EXPECT_TRUE(back.empty());
    }
}

TEST(AtlFixedString, CutsAndAlwaysEndsWithNul) {
    char16_t field[5];
    EXPECT_TRUE(CopyFixed(field, u"abcd"));
    EXPECT_EQ(std::u16string(field), u"abcd");
    EXPECT_FALSE(CopyFixed(field, u"abcdefgh"));
    EXPECT_EQ(std::u16string(field), u"abcd");
    EXPECT_TRUE(CopyFixed(field, static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(field[0], 0);
    const char16_t pair[] = {u'a', u'b', u'c', 0xD83D, 0xDE00, 0};
    EXPECT_FALSE(CopyFixed(field, pair)); // the cut would split the pair: it is left out
    EXPECT_EQ(std::u16string(field), u"abc");
    char16_t guard[3] = {u'x', u'x', u'x'};
    EXPECT_FALSE(CopyFixed(guard, 1, u"long"));
    EXPECT_EQ(guard[0], 0);
    EXPECT_EQ(guard[1], u'x'); // nothing written past the capacity
    EXPECT_FALSE(CopyFixed(guard, 0, u"a"));
    EXPECT_EQ(FixedLength(u"ab\0cd", 5), 2u);
}
