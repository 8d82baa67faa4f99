#include <gtest/gtest.h>

#include "io/CStringWrite.h"
#include "shared/EngineState.h"

namespace {

TEST(CStringWriteTest, CollectsUtf8AsWideText) {
    EngineState state;
    CStringWrite out(&state);
    CRedIO& stream = out; // writers see a byte stream
    const unsigned char umlaut[] = {0xC3, 0xA4, 0x62};
    ASSERT_TRUE(stream.Write(umlaut, 3));
    EXPECT_EQ(out.m_Text.str(), u"\u00e4b");
    ASSERT_TRUE(stream.Write("<a/>", 4));
    ASSERT_TRUE(stream.Write("", 0));
    const unsigned char euro[] = {0xE2, 0x82, 0xAC};
    ASSERT_TRUE(stream.Write(euro, 3));
    EXPECT_EQ(out.m_Text.str(), u"\u00e4b<a/>\u20ac");
    // A broken sequence becomes one replacement character; nothing is read past the bytes.
    const unsigned char broken[] = {0xE2, 0x82};
    ASSERT_TRUE(stream.Write(broken, 2));
    EXPECT_EQ(out.m_Text.str().back(), u'\uFFFD');
    EXPECT_EQ(state.m_LastError, 0);
}

} // namespace
