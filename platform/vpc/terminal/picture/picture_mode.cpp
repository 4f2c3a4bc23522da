#include "platform/vpc/terminal/picture/picture_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vpc {
namespace {

bool Equals(const char* value, const char* expected) {
    return value != nullptr && std::strcmp(value, expected) == 0;
}

bool StartsWith(const char* value, const char* prefix) {
    return value != nullptr && std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

bool Contains(const char* value, const char* part) {
    return value != nullptr && std::strstr(value, part) != nullptr;
}

bool ParseOverride(const char* value, PictureMode* mode) {
    if (Equals(value, "symbols")) *mode = PictureMode::Symbols;
    else if (Equals(value, "sixel")) *mode = PictureMode::Sixel;
    else if (Equals(value, "kitty")) *mode = PictureMode::Kitty;
    else return false;
    return true;
}

long MillisecondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

bool ModeFromEnvironment(const EnvironmentLookup& lookup, PictureMode* mode) {
    *mode = PictureMode::Symbols;
    if (ParseOverride(lookup("NIMBO_PICTURE"), mode)) return true;

    const char* term = lookup("TERM");
    const char* program = lookup("TERM_PROGRAM");
    // A multiplexer passes neither kind of graphics, whatever the terminal outside it has.
    if (lookup("TMUX") != nullptr || StartsWith(term, "screen") || StartsWith(term, "tmux") ||
        Equals(program, "tmux")) {
        return true;
    }
    if (term == nullptr || Equals(term, "dumb") || Equals(term, "linux")) return true;

    if (lookup("KITTY_WINDOW_ID") != nullptr || Equals(term, "xterm-kitty") ||
        Equals(program, "ghostty") || Equals(program, "WezTerm")) {
        *mode = PictureMode::Kitty;
        return true;
    }
    if (StartsWith(term, "foot") || StartsWith(term, "mlterm") || StartsWith(term, "contour") ||
        Contains(term, "yaft") || Equals(program, "mintty")) {
        *mode = PictureMode::Sixel;
        return true;
    }
    return false;
}

bool AnswerListsSixel(const std::string& answer) {
    size_t start = answer.find("\x1b[?");
    if (start == std::string::npos) return false;
    size_t end = answer.find('c', start);
    if (end == std::string::npos) return false;
    // The first parameter is the device class; the rest are the features it has.
    std::string parameters = answer.substr(start + 3, end - start - 3);
    size_t position = parameters.find(';');
    while (position != std::string::npos) {
        size_t next = parameters.find(';', position + 1);
        std::string feature = parameters.substr(position + 1, next == std::string::npos
                                                                   ? std::string::npos
                                                                   : next - position - 1);
        if (feature == "4") return true;
        position = next;
    }
    return false;
}

std::string QueryDeviceAttributes(int fd, int timeoutMs) {
    termios saved;
    if (tcgetattr(fd, &saved) != 0) return std::string();
    // Byte by byte and unechoed, or the answer would wait for a line end and show on screen.
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);

    std::string answer;
    static const char request[] = "\x1b[c";
    if (write(fd, request, sizeof request - 1) == static_cast<ssize_t>(sizeof request - 1)) {
        long deadline = MillisecondsNow() + timeoutMs;
        bool complete = false;
        while (!complete) {
            long left = deadline - MillisecondsNow();
            if (left <= 0) break;
            pollfd waiting = {fd, POLLIN, 0};
            int ready = poll(&waiting, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buffer[64];
            ssize_t count = read(fd, buffer, sizeof buffer);
            if (count <= 0) break;
            answer.append(buffer, static_cast<size_t>(count));
            size_t start = answer.find("\x1b[?");
            complete = start != std::string::npos && answer.find('c', start) != std::string::npos;
        }
    }
    tcsetattr(fd, TCSANOW, &saved);
    return answer;
}

PictureMode DetectPictureMode(int terminalFd, const EnvironmentLookup& environment) {
    PictureMode mode;
    if (ModeFromEnvironment(environment, &mode)) {
        return mode;
    }
    // The answer comes back as input: ask only where we can read it ourselves, and wait long
    // enough for a distant terminal, or its late answer would reach the program as keys.
    int access = fcntl(terminalFd, F_GETFL);
    if (!isatty(terminalFd) || access < 0 || (access & O_ACCMODE) == O_WRONLY) {
        return PictureMode::Symbols;
    }
    return AnswerListsSixel(QueryDeviceAttributes(terminalFd, 1000)) ? PictureMode::Sixel
                                                                    : PictureMode::Symbols;
}

}  // namespace vpc
