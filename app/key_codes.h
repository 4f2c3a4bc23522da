// Key codes the application acts on.
#pragma once
#include <stdint.h>

const uint8_t KeyEscape = 27;
const uint8_t ScanF1 = 59;  // second code of F1, after the 0 of an extended key
