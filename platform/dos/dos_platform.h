// What the DOS platform's own files share.
#pragma once
#include <stdint.h>

// Writes bytes to standard output through DOS.
void DosWriteStandardOutput(const char* text, uint16_t length);

// Start and end of the console: where its text goes, and what is still to be written.
void DosOpenConsole();
void DosCloseConsole();
// The screen's cursor where the console's cursor is.
void DosShowCursor();

// The vectors the platform takes (Ctrl-Break, Ctrl-C, critical error), put back at the end.
void DosRestoreVectors();
