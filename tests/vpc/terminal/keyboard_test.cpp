#define NCURSES_WIDECHAR 1
#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include "platform/console.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/pc_keys.h"
#include "tests/support/platform_fixture.h"

namespace vpc {
namespace {

struct KeyCase {
    int status;
    uint32_t value;
    uint8_t character;
    uint8_t scan;
};

TEST(PcKeysTest, TerminalKeysBecomePcCodes) {
    const KeyCase cases[] = {
        {OK, 'a', 'a', 0},          {OK, 3, 3, 0},  // Ctrl-C is a character like any other
        {OK, 13, 13, 0},            {OK, 27, 27, 0},
        {OK, 127, 8, 0},            {OK, 8, 8, 0},
        {OK, 0, 0, 3},              {OK, 0x00E9, 130, 0},  // é
        {OK, 0x2591, 176, 0},       {KEY_CODE_YES, KEY_ENTER, 13, 0},
        {KEY_CODE_YES, KEY_BACKSPACE, 8, 0},
        {KEY_CODE_YES, static_cast<uint32_t>(KEY_F(1)), 0, 59},
        {KEY_CODE_YES, static_cast<uint32_t>(KEY_F(10)), 0, 68},
        {KEY_CODE_YES, static_cast<uint32_t>(KEY_F(13)), 0, 84},
        {KEY_CODE_YES, KEY_UP, 0, 72},    {KEY_CODE_YES, KEY_DOWN, 0, 80},
        {KEY_CODE_YES, KEY_LEFT, 0, 75},  {KEY_CODE_YES, KEY_RIGHT, 0, 77},
        {KEY_CODE_YES, KEY_HOME, 0, 71},  {KEY_CODE_YES, KEY_END, 0, 79},
        {KEY_CODE_YES, KEY_PPAGE, 0, 73}, {KEY_CODE_YES, KEY_NPAGE, 0, 81},
        {KEY_CODE_YES, KEY_IC, 0, 82},    {KEY_CODE_YES, KEY_DC, 0, 83},
    };
    for (const KeyCase& c : cases) {
        PcKey key{99, 99};
        ASSERT_TRUE(PcKeyFromCurses(c.status, c.value, key)) << c.value;
        EXPECT_EQ(key.character, c.character) << c.value;
        if (c.character == 0) {
            EXPECT_EQ(key.scan, c.scan) << c.value;
        }
    }
    PcKey key;
    EXPECT_FALSE(PcKeyFromCurses(OK, 0x4E2D, key));  // no PC glyph
    EXPECT_FALSE(PcKeyFromCurses(KEY_CODE_YES, KEY_MOUSE, key));
    EXPECT_FALSE(PcKeyFromCurses(ERR, 'a', key));
}

using KeyboardTest = PlatformTest;

TEST_F(KeyboardTest, AnExtendedKeyGivesZeroThenItsScanCode) {
    EXPECT_FALSE(IsKeyWaiting());
    keyboard.Type(PcKey{0, 59});
    Type("x");
    EXPECT_TRUE(IsKeyWaiting());
    EXPECT_EQ(ReadKeyCode(), 0);
    EXPECT_TRUE(IsKeyWaiting());  // the scan code still waits
    EXPECT_EQ(ReadKeyCode(), 59);
    EXPECT_EQ(ReadKeyCode(), 'x');
    EXPECT_FALSE(IsKeyWaiting());
}

TEST_F(KeyboardTest, TheTypeAheadBufferHoldsFifteenKeysInOrder) {
    for (int i = 0; i < Keyboard::kCapacity; ++i) {
        EXPECT_TRUE(keyboard.Type(PcKey{static_cast<uint8_t>('a' + i), 0}));
    }
    EXPECT_FALSE(keyboard.Type(PcKey{'!', 0}));
    for (int i = 0; i < Keyboard::kCapacity; ++i) EXPECT_EQ(ReadKeyCode(), 'a' + i);
    EXPECT_TRUE(keyboard.Type(PcKey{'z', 0}));  // room again after the wrap-around
    EXPECT_EQ(ReadKeyCode(), 'z');
}

TEST_F(KeyboardTest, ReadKeyCodeWaitsForAKeyTypedLater) {
    TypeAsRead("q");
    EXPECT_EQ(ReadKeyCode(), 'q');
}

}  // namespace
}  // namespace vpc
