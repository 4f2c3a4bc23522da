// Terminal keys as the PC keyboard BIOS reports them: a character, or 0 and a scan code.
#pragma once
#include <cstdint>

namespace vpc {

struct PcKey {
    uint8_t character;  // 0 for a key without one
    uint8_t scan;       // meaningful when character is 0
};

// A key as ncurses' get_wch returns it (status OK with a character, KEY_CODE_YES with a key
// code). False for keys the PC has no code for.
bool PcKeyFromCurses(int status, uint32_t value, PcKey& key);

}  // namespace vpc
