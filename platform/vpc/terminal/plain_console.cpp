#include "platform/vpc/terminal/plain_console.h"

#include <unistd.h>

#include <string>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/shared/cp437.h"
#include "platform/vpc/terminal/shared/write_to_terminal.h"

namespace vpc {
namespace {

std::string line;
int lineCharacters = 0;
// The last line was ended by a CR: an LF straight after it belongs to the same line end.
bool endedByCr = false;

void TakeBackLastCharacter() {
    while (!line.empty() && (static_cast<uint8_t>(line.back()) & 0xC0) == 0x80) {
        line.pop_back();
    }
    if (!line.empty()) {
        line.pop_back();
        --lineCharacters;
    }
}

bool EndLine() {
    line += '\n';
    return FlushPlainConsole();
}

}  // namespace

bool WritePlainConsoleByte(uint8_t code) {
    bool afterCr = endedByCr;
    endedByCr = false;
    switch (code) {
        case '\a':
            endedByCr = afterCr;
            return true;
        case '\r':
            // A CR at the left edge moves nothing on the screen: no empty line for it.
            endedByCr = afterCr || !line.empty();
            return line.empty() || EndLine();
        case '\n':
            return afterCr || EndLine();
        case '\b':
            TakeBackLastCharacter();
            return true;
        default:
            AppendCp437AsUtf8(code, &line);
            return ++lineCharacters < TextColumns || EndLine();
    }
}

bool FlushPlainConsole() {
    bool written = WriteToTerminal(STDOUT_FILENO, line);
    line.clear();
    lineCharacters = 0;
    return written;
}

}  // namespace vpc
