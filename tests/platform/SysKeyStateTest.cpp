#include "platform/sys/KeyState.h"

#include <gtest/gtest.h>

namespace {

class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetKeyStates(); }
    void TearDown() override { ResetKeyStates(); }
};

bool Down(SHORT state) {
    return state < 0;
}

TEST_F(KeyStateTest, DownKeysReadNegativeUntilReleased) {
    EXPECT_FALSE(Down(GetKeyState(VK_SHIFT)));
    SetKeyState(VK_SHIFT, true);
    EXPECT_TRUE(Down(GetKeyState(VK_SHIFT)));
    EXPECT_TRUE(Down(GetAsyncKeyState(VK_SHIFT)));
    EXPECT_FALSE(Down(GetKeyState(VK_CONTROL)));
    SetKeyState(VK_SHIFT, false);
    EXPECT_FALSE(Down(GetKeyState(VK_SHIFT)));
}

TEST_F(KeyStateTest, SidedKeysCountForTheirGenericKey) {
    struct Case {
        int sided;
        int generic;
    };
    const Case cases[] = {{VK_LSHIFT, VK_SHIFT},     {VK_RSHIFT, VK_SHIFT},
                          {VK_LCONTROL, VK_CONTROL}, {VK_RCONTROL, VK_CONTROL},
                          {VK_LMENU, VK_MENU},       {VK_RMENU, VK_MENU}};
    for (const Case& c : cases) {
        SetKeyState(c.sided, true);
        EXPECT_TRUE(Down(GetKeyState(c.generic))) << c.sided;
        SetKeyState(c.sided, false);
        EXPECT_FALSE(Down(GetKeyState(c.generic))) << c.sided;
    }
}

TEST_F(KeyStateTest, EachPressTogglesTheLowBitOnce) {
    SetKeyState(VK_CAPITAL, true);
    SetKeyState(VK_CAPITAL, true); // auto-repeat is not a new press
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    SetKeyState(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 0);
    SetKeyState(VK_CAPITAL, true);
    SetKeyState(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
}

TEST_F(KeyStateTest, CodesOutsideTheTableAreIgnored) {
    SetKeyState(-1, true);
    SetKeyState(256, true);
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(256), 0);
    EXPECT_EQ(GetAsyncKeyState(100000), 0);
}

} // namespace
