// What the DOS platform's own files share.
#pragma once
#include <stdint.h>

// True when standard output is a file or a pipe: console text then goes through DOS as lines.
bool DosOutputRedirected();
// Writes bytes to standard output through DOS.
void DosWriteStandardOutput(const char* text, uint16_t length);

// Start-up and end of the console (platform-side state: output mode, cursor shape).
void DosOpenConsole();
void DosCloseConsole();
// The screen's cursor where the console's cursor is.
void DosShowCursor();

// The vectors the platform takes (Ctrl-Break, Ctrl-C, critical error), put back at the end.
void DosTakeVectors();
void DosRestoreVectors();
