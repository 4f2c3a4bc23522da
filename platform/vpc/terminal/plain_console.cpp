#include "platform/vpc/terminal/plain_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/common/text_screen.h"
#include "platform/vpc/terminal/cp437.h"

namespace vpc {
namespace {

std::string line;
int lineCharacters = 0;
// The last line was ended by a CR: an LF straight after it belongs to the same line end.
bool endedByCr = false;

bool WriteOut(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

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
    bool written = WriteOut(line);
    line.clear();
    lineCharacters = 0;
    return written;
}

}  // namespace vpc
