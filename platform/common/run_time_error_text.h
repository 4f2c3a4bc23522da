// "Runtime error 203 at 0000:1A2F." with CR LF, as the exit sequence writes it.
#pragma once
#include "platform/types.h"

ShortString RunTimeErrorText(uint8_t code, uint16_t segment, uint16_t offset);
