#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/pc_keys.h"
#include "tests/support/platform_fixture.h"

namespace vpc {
namespace {

// What a terminal sends for one or more keys, as Unicode characters, and the PC keys it gives.
struct KeyCase {
    std::u32string sent;
    std::vector<PcKey> keys;
};

std::vector<PcKey> Decode(const std::u32string& sent) {
    TerminalKeyDecoder decoder;
    std::vector<PcKey> keys;
    PcKey key;
    for (char32_t c : sent) {
        if (decoder.Feed(static_cast<uint32_t>(c), key)) keys.push_back(key);
    }
    if (decoder.Waiting() && decoder.GiveUp(key)) keys.push_back(key);
    return keys;
}

void ExpectDecoded(const KeyCase& c) {
    std::string shown;  // the sequence, readable
    for (char32_t ch : c.sent) shown += ch < 0x20 ? '^' : ch < 0x80 ? static_cast<char>(ch) : '?';
    auto keys = Decode(c.sent);
    ASSERT_EQ(keys.size(), c.keys.size()) << shown;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].character, c.keys[i].character) << shown << " key " << i;
        EXPECT_EQ(keys[i].scan, c.keys[i].scan) << shown << " key " << i;
    }
}

constexpr PcKey C(uint8_t character) { return PcKey{character, 0}; }
constexpr PcKey X(uint8_t scan) { return PcKey{0, scan}; }
const PcKey kEscape = C(27);
const PcKey kF1 = X(59);

TEST(PcKeysTest, CharactersBecomePcCodes) {
    const KeyCase cases[] = {
        {U"a", {C('a')}},       {U"\x03", {C(3)}},  // Ctrl-C is a character like any other
        {U"\r", {C(13)}},       {U"\x7f", {C(8)}},    {U"\b", {C(8)}},
        {std::u32string(1, U'\0'), {X(3)}},            {U"\u00e9", {C(130)}},
        {U"\u2591", {C(176)}},  {U"\u4e2d", {C(0x1A)}},  // no PC code: SUB stands in
    };
    for (const KeyCase& c : cases) ExpectDecoded(c);
}

// Whatever TERM says: every form a common terminal sends for a key, and nothing that is not the
// Escape key alone comes out as 27.
TEST(PcKeysTest, EscapeSequencesAreKeysOrDroppedWhole) {
    const KeyCase cases[] = {
        {U"\x1b", {kEscape}},
        {U"\x1b\x1b", {kEscape, kEscape}},
        {U"\x1bOP", {kF1}},             // xterm
        {U"\x1b[11~", {kF1}},           // VT220, PuTTY, rxvt
        {U"\x1b[[A", {kF1}},            // Linux console
        {U"\x1b[[E", {X(63)}},          // ... and its F5
        {U"\x1b[1;2P", {X(84)}},        // Shift+F1
        {U"\x1b[11^", {X(94)}},         // rxvt Ctrl+F1
        {U"\x1b[21;3~", {X(113)}},      // Alt+F10
        {U"\x1b[24~", {X(134)}},        // F12
        {U"\x1b[A\x1bOB\x1b[C\x1b[D", {X(72), X(80), X(77), X(75)}},
        {U"\x1b[H\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[Z",
         {X(71), X(79), X(82), X(83), X(73), X(81), X(15)}},
        {U"\x1b" U"a\x1bQ\x1bm\x1b" U"1\x1b" U"0", {X(0x1E), X(0x10), X(0x32), X(0x78), X(0x81)}},  // Alt
        {U"\x1bO", {X(0x18)}},          // Alt+O, nothing after it
        {U"\x1b\r", {}},                // Alt+Enter
        {U"\x1b[E\x1bOu\x1b[G", {}},    // keypad 5 in its three forms
        {U"\x1b[1;5A\x1b[<0;12;3M\x1b[200~\x1b[I\x1b[", {}},  // modified arrow, mouse, paste, focus
        {U"\x1b[" + std::u32string(40, U'1') + U"~z", {C('z')}},  // overlong, then a key
        {U"\x1b[1\rq", {C(13), C('q')}},  // cut off by a key that is no part of a sequence
        {U"\x1b[1\x1bOQ", {X(60)}},
        {U"\x1b\u00e9", {}},             // Alt with a character the PC has no Alt code for
    };
    for (const KeyCase& c : cases) ExpectDecoded(c);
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
