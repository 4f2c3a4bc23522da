// The 80x25 text screen in text memory (B800:0000, character then attribute) with the current
// window; the cursor is the BIOS's (0040:0050, column then row, 0-based), which a video mode set
// also moves.
#pragma once
#include "platform/pc/screens.h"
#include "platform/types.h"

inline FarPointer TextMemory() { return MakeFarPointer(TextSegment, 0x0000); }
inline FarPointer BiosCursor() { return MakeFarPointer(BiosDataSegment, BiosCursorOffset); }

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
