#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/terminal_session.h"

#include <ncursesw/curses.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/shared/cp437.h"
#include "platform/vpc/terminal/curses_screen.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/notices.h"
#include "platform/vpc/terminal/plain_console.h"
#include "platform/vpc/terminal/text_display.h"

namespace vpc {
namespace {

struct Session {
    Machine* machine = nullptr;
    SCREEN* screen = nullptr;
    FILE* nowhere = nullptr;  // ncurses' output while it only reads keys
    bool screenShown = false;
    bool plainOutput = false;
    bool inputModesSaved = false;
    termios inputModes{};
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<TextDisplay> display;
};

Session session;

// With standard output elsewhere ncurses cannot set the keyboard's modes, so they are set here.
void MakeInputRaw() {
    if (tcgetattr(STDIN_FILENO, &session.inputModes) != 0) return;
    session.inputModesSaved = true;
    termios keysOnly = session.inputModes;
    keysOnly.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON);
    keysOnly.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    keysOnly.c_cc[VMIN] = 1;
    keysOnly.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keysOnly);
}

bool OpenCurses(const char* type, FILE* output, FILE* input) {
    session.screen = OpenCursesScreen(type, output, input);
    return session.screen != nullptr;
}

bool HasCapability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// A terminal that cannot place the cursor (TERM=dumb) gets plain lines instead.
bool OpenScreen() {
    if (isatty(STDOUT_FILENO) != 1 || !OpenCurses(nullptr, stdout, stdin)) return false;
    if (HasCapability("cup")) {
        MakeFramesOneWrite();
        return true;
    }
    endwin();
    delscreen(session.screen);
    session.screen = nullptr;
    return false;
}

// Keys only, with the output nowhere; a TERM that ncurses does not know still gives keys.
bool OpenKeys() {
    session.nowhere = std::fopen("/dev/null", "w");
    if (session.nowhere == nullptr) return false;
    if (!OpenCurses(nullptr, session.nowhere, stdin) && !OpenCurses("xterm", session.nowhere, stdin)) {
        return false;
    }
    MakeInputRaw();
    return true;
}

// The text screen down to its last non-blank row, as plain lines.
std::string TextScreenLines(const uint8_t* cells) {
    std::string text;
    std::string pending;
    for (int row = 0; row < TextRows; ++row) {
        std::string line;
        int end = TextColumns;
        while (end > 0 && (cells[(row * TextColumns + end - 1) * 2] == ' ' ||
                           cells[(row * TextColumns + end - 1) * 2] == 0)) {
            --end;
        }
        for (int column = 0; column < end; ++column) {
            AppendCp437AsUtf8(cells[(row * TextColumns + column) * 2], &line);
        }
        pending += line + "\n";
        if (end > 0) {
            text += pending;
            pending.clear();
        }
    }
    return text;
}

}  // namespace

void OpenTerminal(Machine& machine, const HostSettings& settings, std::function<bool()> textWindowAtTop) {
    session.machine = &machine;
    bool keysFromTerminal = isatty(STDIN_FILENO) == 1;
    if (OpenScreen()) {
        session.screenShown = true;
        ShowNoticesOnScreen();
        session.display = std::make_unique<TextDisplay>(machine, STDOUT_FILENO, settings.TerminalLookup(),
                                                        std::move(textWindowAtTop));
    } else {
        session.plainOutput = true;
        WriteNoticesToStandardError();
        keysFromTerminal = keysFromTerminal && OpenKeys();
    }
    TextDisplay* display = session.display.get();
    session.keyboard = std::make_unique<Keyboard>(
        keysFromTerminal ? STDIN_FILENO : -1,
        [display] {
            if (display != nullptr) display->NoteResize();
        },
        [&machine] { return machine.Clock().HostNow(); });
    SetCurrentKeyboard(session.keyboard.get());
    machine.Clock().Attach(session.keyboard.get());
    if (display != nullptr) machine.Clock().Attach(display);
}

void CloseTerminal() {
    if (session.machine == nullptr) {
        WriteNoticesToStandardError();
        return;
    }
    Machine& machine = *session.machine;
    session.machine = nullptr;
    SetCurrentKeyboard(nullptr);
    machine.Clock().Detach(session.keyboard.get());
    if (session.display) {
        machine.Clock().Detach(session.display.get());
        session.display->Leave();
    }
    if (session.screen != nullptr) {
        bool printScreen = session.screenShown && HasCapability("smcup") &&
                           machine.Bios().VideoMode() != VideoModeGraphics;
        endwin();
        if (printScreen) {
            std::string screenText = TextScreenLines(machine.Memory() + kTextMemoryAddress);
            std::fwrite(screenText.data(), 1, screenText.size(), stdout);
            std::fflush(stdout);
        }
    }
    if (session.inputModesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &session.inputModes);
    if (session.plainOutput) FlushPlainConsole();
    // Below the last screen, where they stay readable.
    WriteNoticesToStandardError();
    session.screenShown = false;
    session.plainOutput = false;
}

bool PlainConsoleOutput() { return session.plainOutput; }

void RingTerminalBell() {
    if (session.screenShown) beep();
}

}  // namespace vpc
