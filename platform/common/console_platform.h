// What each platform supplies to the console that is kept on text memory.
#pragma once
#include "platform/types.h"

// Before every console write and key read: acts on a pending break (and, on the host, on a
// termination signal) by ending the program.
void PlatformCheckpoint();
// After a byte has reached text memory: sounds the bell, and copies the byte wherever the
// screen itself is not seen.
void ShowConsoleByte(uint8_t code);
