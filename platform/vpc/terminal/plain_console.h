// Console text as plain lines on standard output, for when the screen itself is not seen.
#pragma once
#include <cstdint>

namespace vpc {

// A line ends at LF, at CR (a CR LF pair ends one line) and, as on the screen, after 80
// characters, so that a device that never sends a line end is not held in memory. BEL is
// dropped, BS takes back the last character of the line. False when standard output refused
// the bytes.
bool WritePlainConsoleByte(uint8_t code);
// The unfinished line, at the end.
bool FlushPlainConsole();

}  // namespace vpc
