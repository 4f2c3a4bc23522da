// The 80x25 text screen in text memory (B800:0000, character then attribute) with the current
// window; the cursor is the BIOS's (0040:0050, column then row, 0-based), which a video mode set
// also moves.
#pragma once
#include "platform/types.h"

const uint8_t ScreenColumns = 80;
const uint8_t ScreenRows = 25;

inline FarPointer TextMemory() { return MakeFarPointer(0xB800, 0x0000); }
inline FarPointer BiosCursor() { return MakeFarPointer(0x0040, 0x0050); }

// 0-based screen cells of the window, inclusive.
struct TextWindow {
    uint8_t left;
    uint8_t top;
    uint8_t right;
    uint8_t bottom;
};
extern TextWindow CurrentWindow;

uint8_t CursorColumn();  // 0-based screen column
uint8_t CursorRow();     // 0-based screen row
void PlaceCursor(uint8_t column, uint8_t row);

// Applies one byte at the cursor: CR, LF, BS and drawing with wrap and scroll; BEL changes nothing.
void PutScreenByte(uint8_t code, uint8_t attribute);
void BlankWindow(uint8_t attribute);
