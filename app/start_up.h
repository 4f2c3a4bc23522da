// Start-up: the command line, the usage text and the opening of the port.
#pragma once

// True when the only argument is "/?" or "/HELP" in any letter case.
bool AsksForUsage();
// The usage text, or else PortNumber and BaudRate from exactly two arguments (port 1 at 9600
// for any other count).
void ReadCommandLine();
// Writes the usage text and ends the program with code 0.
[[noreturn]] void ShowUsage();
// Returns only with the port open; otherwise says so and ends the program with code 0.
void OpenSerialPort();
