#include "platform/common/text_screen.h"

#include "platform/far_memory.h"

TextWindow CurrentWindow = {0, 0, TextColumns - 1, TextRows - 1};

static const uint8_t Backspace = 8;
static const uint8_t LineFeed = 10;
static const uint8_t CarriageReturn = 13;
static const uint8_t Bell = 7;
static const uint8_t Blank = ' ';

static uint16_t CellOffset(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>((row * TextColumns + column) * 2);
}

static uint16_t Cell(uint8_t code, uint8_t attribute) {
    return static_cast<uint16_t>(code | (attribute << 8));
}

uint8_t CursorColumn() { return FarPeekByte(BiosCursor(), 0); }
uint8_t CursorRow() { return FarPeekByte(BiosCursor(), 1); }

// The column is the low byte of the word, the row the high one.
void PlaceCursor(uint8_t column, uint8_t row) {
    FarPokeWord(BiosCursor(), 0, static_cast<uint16_t>(column | row << 8));
}

static uint16_t WindowRowBytes() {
    return static_cast<uint16_t>((CurrentWindow.right - CurrentWindow.left + 1) * 2);
}

// One cell written, then copied onto the cells after it in pieces that double: seven copies for
// a row of 80 cells rather than 80 writes.
static void BlankRow(uint8_t row, uint8_t attribute) {
    FarPointer start = FarPointerAt(TextMemory(), CellOffset(CurrentWindow.left, row));
    uint16_t rowBytes = WindowRowBytes();
    FarPokeWord(start, 0, Cell(Blank, attribute));
    for (uint16_t done = 2; done < rowBytes; done = static_cast<uint16_t>(done * 2)) {
        uint16_t piece = done < rowBytes - done ? done : static_cast<uint16_t>(rowBytes - done);
        MoveBytes(start, FarPointerAt(start, done), piece);
    }
}

// A window as wide as the screen is one piece of text memory: its rows move up in one copy.
static void ScrollWindowUp(uint8_t attribute) {
    uint16_t rowBytes = WindowRowBytes();
    if (rowBytes == TextColumns * 2) {
        uint16_t rows = static_cast<uint16_t>(CurrentWindow.bottom - CurrentWindow.top);
        MoveBytes(FarPointerAt(TextMemory(), CellOffset(0, CurrentWindow.top + 1)),
                  FarPointerAt(TextMemory(), CellOffset(0, CurrentWindow.top)),
                  static_cast<uint16_t>(rows * rowBytes));
    } else {
        for (uint8_t row = CurrentWindow.top; row < CurrentWindow.bottom; ++row) {
            MoveBytes(FarPointerAt(TextMemory(), CellOffset(CurrentWindow.left, row + 1)),
                      FarPointerAt(TextMemory(), CellOffset(CurrentWindow.left, row)), rowBytes);
        }
    }
    BlankRow(CurrentWindow.bottom, attribute);
}

static void NextLine(uint8_t column, uint8_t row, uint8_t attribute) {
    if (row < CurrentWindow.bottom) {
        PlaceCursor(column, static_cast<uint8_t>(row + 1));
        return;
    }
    ScrollWindowUp(attribute);
    PlaceCursor(column, CurrentWindow.bottom);
}

void PutScreenByte(uint8_t code, uint8_t attribute) {
    // Both cursor bytes in one read: this runs for every byte shown.
    uint16_t cursor = FarPeekWord(BiosCursor(), 0);
    uint8_t column = static_cast<uint8_t>(cursor);
    uint8_t row = static_cast<uint8_t>(cursor >> 8);
    switch (code) {
        case Bell:
            return;
        case Backspace:
            if (column > CurrentWindow.left) {
                PlaceCursor(static_cast<uint8_t>(column - 1), row);
            }
            return;
        case LineFeed:
            NextLine(column, row, attribute);
            return;
        case CarriageReturn:
            PlaceCursor(CurrentWindow.left, row);
            return;
        default:
            break;
    }
    FarPokeWord(TextMemory(), CellOffset(column, row), Cell(code, attribute));
    if (column < CurrentWindow.right) {
        PlaceCursor(static_cast<uint8_t>(column + 1), row);
    } else {
        NextLine(CurrentWindow.left, row, attribute);
    }
}

void BlankWindow(uint8_t attribute) {
    for (uint8_t row = CurrentWindow.top; row <= CurrentWindow.bottom; ++row) {
        BlankRow(row, attribute);
    }
    PlaceCursor(CurrentWindow.left, CurrentWindow.top);
}
