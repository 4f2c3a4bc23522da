// Console text as plain lines on standard output, for when the screen itself is not seen.
#pragma once
#include <cstdint>

namespace vpc {

// CR and BEL are dropped, BS takes back the last character of the line, LF ends the line.
// False when standard output refused the bytes.
bool WritePlainConsoleByte(uint8_t code);
// The unfinished line, at the end.
bool FlushPlainConsole();

}  // namespace vpc
