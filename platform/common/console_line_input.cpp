#include "platform/console.h"
#include "platform/runtime.h"

static const uint8_t MaximumLine = 126;
static const uint8_t Backspace = 8;
static const uint8_t Enter = 13;
static const uint8_t Escape = 27;
static const uint8_t FirstPrintable = 32;

static void EraseLastCharacter(ShortString& line) {
    --line.length;
    WriteConsoleChar(Backspace);
    WriteConsoleChar(' ');
    WriteConsoleChar(Backspace);
}

ShortString ReadConsoleLine() {
    ShortString line;
    line.length = 0;
    if (PendingIoError != 0) {
        return line;
    }
    for (;;) {
        uint8_t code = ReadKeyCode();
        if (code == 0) {
            ReadKeyCode();  // the scan code of an extended key, which has no place in a line
        } else if (code == Enter) {
            EndConsoleLine();
            return line;
        } else if (code == Backspace) {
            if (line.length > 0) {
                EraseLastCharacter(line);
            }
        } else if (code == Escape) {
            while (line.length > 0) {
                EraseLastCharacter(line);
            }
        } else if (code >= FirstPrintable && line.length < MaximumLine) {
            // Other control codes would move the cursor and confuse the editing.
            line.text[line.length++] = static_cast<char>(code);
            WriteConsoleChar(code);
        }
    }
}
