#include "platform/vpc/terminal/plain_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/vpc/terminal/cp437.h"

namespace vpc {
namespace {

std::string line;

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
    if (!line.empty()) line.pop_back();
}

}  // namespace

bool WritePlainConsoleByte(uint8_t code) {
    switch (code) {
        case '\a':
        case '\r':
            return true;
        case '\b':
            TakeBackLastCharacter();
            return true;
        case '\n':
            line += '\n';
            return FlushPlainConsole();
        default:
            AppendCp437AsUtf8(code, &line);
            return true;
    }
}

bool FlushPlainConsole() {
    bool written = WriteOut(line);
    line.clear();
    return written;
}

}  // namespace vpc
