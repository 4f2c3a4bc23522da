// The application's globals, owned by it for the whole run.
#pragma once
#include "platform/pc/screens.h"
#include "platform/types.h"

extern uint8_t PortNumber;  // 1-based
extern int16_t BaudRate;    // bits per second, as typed (may be negative or 0)
// 38400 bytes: 480 rows of 80, top row first, most significant bit leftmost, 1 = white.
// Set up by Main before anything uses it.
extern FarPointer ImageBuffer;

const uint16_t ImageBufferSize = PictureBytes;
