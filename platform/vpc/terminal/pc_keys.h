// Terminal keys as the PC keyboard BIOS reports them: a character, or 0 and a scan code.
#pragma once
#include <cstdint>
#include <string>

namespace vpc {

struct PcKey {
    uint8_t character;  // 0 for a key without one
    uint8_t scan;       // meaningful when character is 0
};

// What a terminal sends, one Unicode character at a time, as PC keys. Escape sequences are read
// the same whatever TERM says, in every form common terminals send for the cursor and function
// keys (xterm, VT220 and PuTTY, the Linux console, rxvt); ESC and a letter or digit is that key
// with Alt. A sequence the PC has no key for is dropped whole, so that only the Escape key alone
// gives 27.
class TerminalKeyDecoder {
public:
    // True when `character` completes a key.
    bool Feed(uint32_t character, PcKey& key);
    // Part of a sequence waits for the rest.
    bool Waiting() const { return !sequence_.empty(); }
    // The rest never came: true when what did is a key by itself (ESC alone is Escape).
    bool GiveUp(PcKey& key);

private:
    bool FeedSequence(uint32_t character, PcKey& key);
    bool Finish(uint32_t final, PcKey& key);

    std::string sequence_;  // from the ESC on
};

}  // namespace vpc
