#include "platform/atl/CComBSTR.h"
#include "platform/atl/CStringW.h"
#include "platform/atl/FormatW.h"
#include "platform/atl/WideCase.h"
#include "support/AtlTestLocale.h"
#include "vellmark/OleAuto.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

TEST(AtlFormatW, Conversions) {
    struct Case {
        std::u16string got;
        std::u16string want;
    };
    const Case cases[] = {
        {FormatW(u"<%s>%s</%s>", u"Tag", u"v\u00e4l", u"Tag"), u"<Tag>v\u00e4l</Tag>"},
        {FormatW(u"%S|%hs", "narrow", "h"), u"narrow|h"},
        {FormatW(u"%ls", u"wide"), u"wide"},
        {FormatW(u"%d", -42), u"-42"},
        {FormatW(u"%i|%u", 7, 4294967295u), u"7|4294967295"},
        {FormatW(u"%ld|%lu", static_cast<LONG>(-5), static_cast<ULONG>(6)), u"-5|6"},
        {FormatW(u"%lld|%I64d", -9000000000LL, 9000000000LL), u"-9000000000|9000000000"},
        {FormatW(u"%hd", 70000), u"4464"}, // h cuts to 16 bits
        {FormatW(u"0x%X|%x|%08X|%#x", 0xBEEFu, 255u, 0x1Au, 255u), u"0xBEEF|ff|0000001A|0xff"},
        {FormatW(u"%4.4f", 3.14159265), u"3.1416"},
        {FormatW(u"%4.4f", -0.5), u"-0.5000"},
        {FormatW(u"%4.6f;%4.6f", 1.0, -2.25), u"1.000000;-2.250000"},
        {FormatW(u"%f", 1e6), u"1000000.000000"},
        {FormatW(u"%.0f|%.0f", 2.5, 3.5), u"2|4"},
        {FormatW(u"%e", 12345.678), u"1.234568e+04"},
        {FormatW(u"%E", 0.00012), u"1.200000E-04"},
        {FormatW(u"%g|%g|%g", 0.0001, 1e-5, 123456789.0), u"0.0001|1e-05|1.23457e+08"},
        {FormatW(u"%G", 1e-10), u"1E-10"},
        {FormatW(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42),
         u"[   42][42   ][-0042][+42][ 42]"},
        {FormatW(u"[%8.3f][%-8.2f][%08.2f]", 3.14159, 2.5, -2.5),
         u"[   3.142][2.50    ][-0002.50]"},
        {FormatW(u"[%*d][%.*f]", 4, 7, 2, 1.005), u"[   7][1.00]"},
        {FormatW(u"[%.3d][%.0d]", 5, 0), u"[005][]"},
        {FormatW(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]"},
        {FormatW(u"%c%c%C", u'A', u'\u00e9', 'z'), u"A\u00e9z"},
        {FormatW(u"100%%"), u"100%"},
        {FormatW(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {FormatW(u"%u.%u.%u.%u", 1u, 2u, 3u, 4u), u"1.2.3.4"},
        {FormatW(u"%o", 8u), u"10"},
        {FormatW(u"%f|%F", INFINITY, -INFINITY), u"inf|-INF"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(AtlFormatW, RealsUseAPointUnderAGermanLocale) {
    std::u16string got;
    {
        ScopedGermanLocale german;
        if (!german.active())
            GTEST_SKIP() << "no German locale could be installed or compiled";
        got = FormatW(u"%4.4f|%g|%e|%d|%.2f", 1234.5, 0.25, 1.5, 1234567, -0.125);
    }
    EXPECT_EQ(got, u"1234.5000|0.25|1.500000e+00|1234567|-0.12");
}

TEST(AtlCStringW, BasicsAndSlicing) {
    CStringW s(u"Hello, World");
    EXPECT_EQ(s.GetLength(), 12);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.Left(5), u"Hello");
    EXPECT_EQ(s.Right(5), u"World");
    EXPECT_EQ(s.Mid(7), u"World");
    EXPECT_EQ(s.Mid(7, 3), u"Wor");
    // Out-of-range positions are clamped, never read past the text.
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Right(100), s);
    EXPECT_EQ(s.Mid(-3, 2), u"He");
    EXPECT_EQ(s.Mid(50), u"");
    EXPECT_EQ(s.Mid(10, 100), u"ld");
    EXPECT_EQ(s.GetAt(99), 0);
    EXPECT_EQ(s.Find(u'o'), 4);
    EXPECT_EQ(s.Find(u'o', 5), 8);
    EXPECT_EQ(s.Find(u"World"), 7);
    EXPECT_EQ(s.Find(u"xyz"), -1);
    EXPECT_EQ(s.Find(u'o', 99), -1);
    EXPECT_EQ(s.ReverseFind(u'o'), 8);
    EXPECT_EQ(s.ReverseFind(u'#'), -1);
    const LPCWSTR raw = s;
    EXPECT_EQ(std::u16string(raw), u"Hello, World");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(*s.GetString(), 0);
}

TEST(AtlCStringW, JoinCompareAndCase) {
    CStringW a(u"ab");
    a += u"cd";
    a += u'e';
    a += CStringW(u"f");
    EXPECT_EQ(a, u"abcdef");
    EXPECT_EQ(u"x" + a + u'!', u"xabcdef!");
    EXPECT_TRUE(a != u"abc");
    EXPECT_EQ(CStringW(u"Stra\u00dfe \u00c4pfel \u0416").MakeUpper(),
              u"STRA\u00dfE \u00c4PFEL \u0416");
    EXPECT_EQ(CStringW(u"\u00c4BC \u0416 \u0100").MakeLower(), u"\u00e4bc \u0436 \u0101");
    EXPECT_EQ(CStringW(u"Vellmark").CompareNoCase(u"VELLMARK"), 0);
    EXPECT_LT(CStringW(u"abc").CompareNoCase(u"ABD"), 0);
    EXPECT_GT(CStringW(u"abcd").CompareNoCase(u"ABC"), 0);
    EXPECT_EQ(CompareNoCaseW(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
    EXPECT_EQ(CStringW("utf-8 \xc3\xa4"), u"utf-8 \u00e4");
}

TEST(AtlCStringW, Editing) {
    CStringW s(u"a.b.c");
    EXPECT_EQ(s.Replace(u'.', u';'), 2);
    EXPECT_EQ(s, u"a;b;c");
    EXPECT_EQ(s.Replace(u";", u"::"), 2);
    EXPECT_EQ(s, u"a::b::c");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Replace(u"::", u""), 2);
    EXPECT_EQ(s, u"abc");
    CStringW t(u" \t padded \r\n");
    EXPECT_EQ(t.Trim(), u"padded");
    CStringW u(u"xxcorexx");
    EXPECT_EQ(u.TrimLeft(u'x'), u"corexx");
    EXPECT_EQ(u.TrimRight(u"x"), u"core");
    CStringW blank(u"   ");
    EXPECT_EQ(blank.Trim(), u"");
    CStringW ins(u"ac");
    ins.Insert(1, u'b');
    ins.Insert(99, u"d");
    EXPECT_EQ(ins, u"abcd");
    ins.Delete(1, 2);
    EXPECT_EQ(ins, u"ad");
    ins.Delete(5, 3);
    EXPECT_EQ(ins, u"ad");
}

TEST(AtlCStringW, TokenizeSplitsOnAnyDelimiter) {
    CStringW line(u"19:1;;2:x");
    int pos = 0;
    std::u16string seen;
    for (CStringW tok = line.Tokenize(u":;", pos); pos != -1; tok = line.Tokenize(u":;", pos))
        seen += tok.str() + u"|";
    EXPECT_EQ(seen, u"19|1|2|x|");
}

TEST(AtlCStringW, BufferFormatAndBstr) {
    CStringW s;
    char16_t* buf = s.GetBuffer(10);
    buf[0] = u'h';
    buf[1] = u'i';
    buf[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
    buf = s.GetBuffer(4);
    buf[2] = u'!';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, u"hi!");

    s.Format(u"%s=%d", u"n", 5);
    EXPECT_EQ(s, u"n=5");
    s.AppendFormat(u";%s", s.GetString()); // an argument may be the string itself
    EXPECT_EQ(s, u"n=5;n=5");

    BSTR b = s.AllocSysString();
    EXPECT_EQ(SysStringLen(b), 7u);
    EXPECT_EQ(CStringW(b), u"n=5;n=5");
    SysFreeString(b);
}

TEST(AtlFormatW, StringClassesPassAsTheirText) {
    const CStringW name(u"KvRed");
    const CComBSTR bstr(u"bstr");
    const CComBSTR none;
    const std::u16string std16 = u"std";
    const char16_t field[8] = u"fixed";
    EXPECT_EQ(FormatW(u"%s|%s|%s|%s|%s", name, bstr, none, std16, field), u"KvRed|bstr||std|fixed");
    CStringW s(u"ab");
    s.Format(u"%s-%s", s, s);
    EXPECT_EQ(s, u"ab-ab");
    s.AppendFormat(u"+%s", s);
    EXPECT_EQ(s, u"ab-ab+ab-ab");
}
