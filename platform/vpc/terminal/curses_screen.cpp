#include "platform/vpc/terminal/curses_screen.h"

namespace vpc {

SCREEN* OpenCursesScreen(const char* type, FILE* output, FILE* input) {
    SCREEN* screen = newterm(type, output, input);
    if (screen == nullptr) return nullptr;
    set_term(screen);
    raw();
    noecho();
    nonl();
    // The keyboard decodes key sequences itself: terminfo's may not be what the terminal sends.
    keypad(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Otherwise ncurses looks for typed keys again and again while it draws a frame.
    typeahead(-1);
    return screen;
}

// Until a screen has once been left and taken up again, ncurses writes its output out after every
// cursor move, a dozen writes a frame.
void MakeFramesOneWrite() {
    endwin();
    refresh();
}

}  // namespace vpc
