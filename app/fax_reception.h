// Reception mode: the device's packed samples painted as a 640x480 picture until a key.
#pragma once
#include <stdint.h>

// Graphics mode, bytes painted 80 to a row until any key; then 0x03 to the device, the picture
// kept in ImageBuffer, text mode, and the image menu. Returns in text mode with the screen
// cleared and the text window set to the whole screen.
void ReceiveFax();
// Stores value at video memory offset row * 80 + column; checks nothing.
void PutImageByte(int16_t column, int16_t row, uint8_t value);
// All 38400 bytes of the picture area set to value.
void ClearVideoMemory(uint8_t value);
