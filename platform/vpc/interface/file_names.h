// The PC's file names on the host: the PC characters of a name (code page 437, as the keyboard
// gives them) become UTF-8, so that a name typed as "é.fax" is "é.fax" on disk, and a leading
// "~/" is the home folder.
#pragma once
#include <cstdint>
#include <string>

namespace vpc {

// The home folder "~/" stands for; empty: none, and such names are refused.
void UseHomeFolder(const std::string& folder);

// The host path of a PC name (which ends at its first NUL, as DOS reads it).
std::string HostPathOf(const char* text, uint8_t length);

}  // namespace vpc
