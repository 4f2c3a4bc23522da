#include "platform/common/console_platform.h"
#include "platform/common/text_screen.h"
#include "platform/console.h"
#include "platform/runtime.h"

uint8_t TextAttribute = 7;

static void PutConsoleByte(uint8_t code) {
    PutScreenByte(code, TextAttribute);
    ShowConsoleByte(code);
}

// Output is skipped while an earlier failure waits to be checked.
static bool ConsoleWritable() {
    if (PendingIoError != 0) {
        return false;
    }
    PlatformCheckpoint();
    return true;
}

void SetTextWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    // A window that does not fit on the screen is refused, and the old one stays.
    if (left < 1 || top < 1 || left > right || top > bottom || right > TextColumns ||
        bottom > TextRows) {
        return;
    }
    CurrentWindow.left = static_cast<uint8_t>(left - 1);
    CurrentWindow.top = static_cast<uint8_t>(top - 1);
    CurrentWindow.right = static_cast<uint8_t>(right - 1);
    CurrentWindow.bottom = static_cast<uint8_t>(bottom - 1);
    PlaceCursor(CurrentWindow.left, CurrentWindow.top);
}

void ClearTextWindow() { BlankWindow(TextAttribute); }

void MoveTextCursor(uint8_t column, uint8_t row) {
    uint16_t screenColumn = CurrentWindow.left + column - 1;
    uint16_t screenRow = CurrentWindow.top + row - 1;
    if (column < 1 || row < 1 || screenColumn > CurrentWindow.right ||
        screenRow > CurrentWindow.bottom) {
        return;
    }
    PlaceCursor(static_cast<uint8_t>(screenColumn), static_cast<uint8_t>(screenRow));
}

void WriteConsoleChar(uint8_t code) {
    if (ConsoleWritable()) {
        PutConsoleByte(code);
    }
}

void WriteConsoleText(const char* text) {
    if (!ConsoleWritable()) {
        return;
    }
    for (; *text != '\0'; ++text) {
        PutConsoleByte(static_cast<uint8_t>(*text));
    }
}

void WriteConsoleString(const ShortString& text) {
    if (!ConsoleWritable()) {
        return;
    }
    for (uint16_t i = 0; i < text.length; ++i) {
        PutConsoleByte(static_cast<uint8_t>(text.text[i]));
    }
}

void WriteConsoleNumber(int32_t value) {
    if (!ConsoleWritable()) {
        return;
    }
    // The magnitude as unsigned, so that -2147483648 is written too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[10];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        PutConsoleByte('-');
    }
    while (count > 0) {
        PutConsoleByte(static_cast<uint8_t>(digits[--count]));
    }
}

void EndConsoleLine() {
    if (ConsoleWritable()) {
        PutConsoleByte('\r');
        PutConsoleByte('\n');
    }
}
