// The user's terminal as the virtual PC's monitor and keyboard. Standard output a terminal: the
// screen is drawn there through ncurses. Otherwise console text goes to standard output as plain
// lines. Keys come from standard input when it is a terminal, else there are none.
#pragma once
#include <functional>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/settings.h"

namespace vpc {

// `textWindowAtTop`: whether the program's text window starts at the screen's top row.
void OpenTerminal(Machine& machine, const HostSettings& settings, std::function<bool()> textWindowAtTop);
// Puts the terminal back as it was found (modes, keypad, cursor, screen) and then prints the
// last text screen, so that what the program left there stays visible as it would on the PC.
void CloseTerminal();

// Where a console byte goes besides text memory.
bool PlainConsoleOutput();
void RingTerminalBell();

}  // namespace vpc
