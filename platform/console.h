// The text console: a window on the 80x25 screen, colour attribute, cursor, keyboard.
#pragma once
#include "platform/types.h"

// Colour byte for the next output: 15 bright white, 7 light grey, on black.
extern uint8_t TextAttribute;

// 1-based screen cells; output, clearing and scrolling stay inside; cursor to the top-left.
void SetTextWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// The window blanked in TextAttribute; cursor to its top-left.
void ClearTextWindow();
// 1-based within the window.
void MoveTextCursor(uint8_t column, uint8_t row);

// Shown at once at the cursor. CR: left edge; LF: next row, scrolling the window at the bottom;
// BS: one left, not past the edge; BEL: beep; other bytes drawn as PC glyphs; wraps at the right edge.
void WriteConsoleText(const char* text);
void WriteConsoleString(const ShortString& text);
void WriteConsoleChar(uint8_t code);
void WriteConsoleNumber(int32_t value);  // signed decimal, no blanks
void EndConsoleLine();                   // CR LF

// A key code waits (not taken).
bool IsKeyWaiting();
// Waits for a key; a key without a character gives 0, then its scan code (F1: 0, 59).
uint8_t ReadKeyCode();
// An echoed line up to Enter, at most 126 characters; Backspace erases one, Esc all;
// extended keys ignored.
ShortString ReadConsoleLine();
