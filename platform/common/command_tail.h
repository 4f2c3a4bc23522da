// Splitting a program's command tail into arguments: separated by bytes of 32 or less, no quoting.
#pragma once
#include "platform/types.h"

uint8_t CountTailArguments(const char* tail, uint16_t length);
// Argument n (1-based); empty beyond the count. Longer than 255 characters: the first 255.
ShortString TailArgument(const char* tail, uint16_t length, uint8_t n);
