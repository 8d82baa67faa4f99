#include "platform/atl/CComBSTR.h"
#include "vellmark/OleAuto.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(ComBstr, CarriesByteLengthBeforeTextAndEndsWithNul) {
    BSTR s = SysAllocString(u"Kv\u00e9d");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(SysStringByteLen(s), 8u);
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const uint8_t*>(s) - 4, 4);
    EXPECT_EQ(prefix, 8u);
    EXPECT_EQ(s[4], u'\0');
    SysFreeString(s);
}

TEST(ComBstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr); // no effect
}

TEST(ComBstr, LengthCountsEmbeddedNulsAndNullSourceGivesZeroedText) {
    BSTR s = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'b');
    SysFreeString(s);

    BSTR blank = SysAllocStringLen(nullptr, 5);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 5u);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(blank[i], 0);
    SysFreeString(blank);
}

TEST(ComBstr, OddByteLengthKeepsItsBytes) {
    BSTR s = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    EXPECT_EQ(SysStringLen(s), 1u);
    EXPECT_EQ(std::memcmp(s, "abc", 3), 0);
    SysFreeString(s);
}

TEST(ComBstr, RefusesLengthsThatDoNotFitThirtyTwoBits) {
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(ComBstr, ReAllocFromItsOwnText) {
    BSTR s = SysAllocString(u"hello world");
    ASSERT_TRUE(SysReAllocString(&s, s + 6));
    EXPECT_EQ(std::u16string(s), u"world");
    ASSERT_TRUE(SysReAllocStringLen(&s, s, 3));
    EXPECT_EQ(std::u16string(s), u"wor");
    SysFreeString(s);
}

TEST(ComBstr, WrapperCopiesAppendsAndCompares) {
    CComBSTR a(u"abc");
    CComBSTR b(a);
    EXPECT_NE(a.m_str, b.m_str);
    EXPECT_TRUE(a == b);
    b += u"def";
    b.Append(b); // appending itself reads its own text before it is freed
    EXPECT_EQ(b.view(), u"abcdefabcdef");
    CComBSTR empty;
    EXPECT_TRUE(empty == u"");
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(CComBSTR(u"") == nullptr); // empty but not null
    EXPECT_EQ(empty.Length(), 0u);

    BSTR out = nullptr;
    EXPECT_EQ(a.CopyTo(&out), S_OK);
    EXPECT_EQ(std::u16string(out), u"abc");
    SysFreeString(out);

    BSTR* slot = &a; // out-parameter use frees what was held
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"x");
    EXPECT_EQ(a.Length(), 1u);
}
