#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/pc_keys.h"

#include <ncursesw/curses.h>

#include "platform/vpc/terminal/cp437.h"

namespace vpc {
namespace {

struct ScanOfKey {
    int curses;
    uint8_t scan;
};

const ScanOfKey kExtendedKeys[] = {
    {KEY_UP, 72},    {KEY_DOWN, 80}, {KEY_LEFT, 75},  {KEY_RIGHT, 77},
    {KEY_HOME, 71},  {KEY_END, 79},  {KEY_PPAGE, 73}, {KEY_NPAGE, 81},
    {KEY_IC, 82},    {KEY_DC, 83},   {KEY_BTAB, 15},  {KEY_F(11), 133},
    {KEY_F(12), 134},
};

const uint8_t kBackspace = 8;
const uint8_t kEnter = 13;
const uint8_t kDelete = 127;
// Ctrl-@ gives no character on the PC but 0 and the scan code of its key.
const uint8_t kScanOfCtrlAt = 3;

PcKey Character(uint8_t code) { return PcKey{code, 0}; }
PcKey Extended(uint8_t scan) { return PcKey{0, scan}; }

bool FromKeyCode(int code, PcKey& key) {
    if (code >= KEY_F(1) && code <= KEY_F(10)) {
        key = Extended(static_cast<uint8_t>(59 + code - KEY_F(1)));
        return true;
    }
    // Shifted F1..F10 arrive as F13..F22.
    if (code >= KEY_F(13) && code <= KEY_F(22)) {
        key = Extended(static_cast<uint8_t>(84 + code - KEY_F(13)));
        return true;
    }
    if (code == KEY_ENTER || code == KEY_BACKSPACE) {
        key = Character(code == KEY_ENTER ? kEnter : kBackspace);
        return true;
    }
    for (const ScanOfKey& entry : kExtendedKeys) {
        if (entry.curses == code) {
            key = Extended(entry.scan);
            return true;
        }
    }
    return false;
}

bool FromCharacter(uint32_t value, PcKey& key) {
    if (value == 0) {
        key = Extended(kScanOfCtrlAt);
        return true;
    }
    // Terminals send DEL for the Backspace key.
    if (value == kDelete) {
        key = Character(kBackspace);
        return true;
    }
    if (value < 0x80) {
        key = Character(static_cast<uint8_t>(value));
        return true;
    }
    for (int code = 0x80; code <= 0xFF; ++code) {
        if (Cp437ToUnicode(static_cast<uint8_t>(code)) == value) {
            key = Character(static_cast<uint8_t>(code));
            return true;
        }
    }
    return false;
}

}  // namespace

bool PcKeyFromCurses(int status, uint32_t value, PcKey& key) {
    if (status == KEY_CODE_YES) {
        return FromKeyCode(static_cast<int>(value), key);
    }
    return status == OK && FromCharacter(value, key);
}

}  // namespace vpc
