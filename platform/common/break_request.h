// Ctrl-Break: set asynchronously (keyboard interrupt, signal), acted on at the next key read or
// console write.
#pragma once
#include "platform/types.h"

extern volatile uint8_t BreakRequested;

// With a break pending: shows "^C" and a line end and ends the program with code 255.
void HandleBreakRequest();
