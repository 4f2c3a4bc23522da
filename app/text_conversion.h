// Conversions of command-line texts.
#pragma once
#include "platform/types.h"

// a..z as its capital; every other code unchanged.
uint8_t UpperCaseChar(uint8_t code);
// A copy with a..z made capitals; every other byte, also above 127, unchanged.
ShortString UpperCase(const ShortString& text);
// The low 16 bits of ParseLongText's value; a text that does not convert gives 0.
int16_t ParseInteger(const ShortString& text);
