#include "platform/gdi/Clipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClipboardFormatTest, SameNameSameIdentifierWhateverTheCase) {
    UINT markup = RegisterClipboardFormatW(u"Vantrell XML Markup");
    EXPECT_GE(markup, 0xC000u);
    EXPECT_LE(markup, 0xFFFFu);
    EXPECT_EQ(RegisterClipboardFormatW(u"VANTRELL xml markup"), markup);
    UINT other = RegisterClipboardFormatW(u"Vm Other Format");
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(other, markup);
    EXPECT_EQ(RegisterClipboardFormatW(u"Vantrell XML Markup"), markup);
}

TEST(ClipboardFormatTest, EmptyAndOverlongNamesAreRefused) {
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    std::u16string longName(256, u'n');
    EXPECT_EQ(RegisterClipboardFormatW(longName.c_str()), 0u);
    longName.pop_back();
    EXPECT_GE(RegisterClipboardFormatW(longName.c_str()), 0xC000u);
}

} // namespace
