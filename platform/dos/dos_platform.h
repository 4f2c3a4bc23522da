// What the DOS platform's own files share.
#pragma once
#include <stdint.h>

#include "platform/types.h"

// Writes bytes to standard output through DOS.
void DosWriteStandardOutput(const char* text, uint16_t length);

// Start and end of the console: where its text goes, and what is still to be written.
void DosOpenConsole();
void DosCloseConsole();
// The screen's cursor where the console's cursor is.
void DosShowCursor();

// The vectors the platform takes (Ctrl-Break, Ctrl-C, critical error) and the program's
// terminate address, put back at the end.
void DosRestoreVectors();

// The entry DOS jumps to when it ends the program itself, and where it jumped before.
extern "C" void DosTerminateEntry();
extern "C" FarPointer DosParentTerminate;
// What DosTerminateEntry runs: the program's end without the call to DOS, which has ended it.
extern "C" void DosEndAfterDosTerminated();
