// The texts at the top of the usage output and of the terminal screen.
#pragma once

// Title line (with or without the version) and credits line, in the current attribute.
void WriteBanner(bool withVersion);
// Rows 1 to 4 of the terminal screen, then the terminal window on rows 5 to 25, cursor on row 5.
void DrawTerminalHeader(bool withVersion);
