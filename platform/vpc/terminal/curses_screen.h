// An ncurses screen set up as the terminal session uses it: raw keys that the keyboard decodes
// itself, no echo, no waiting; and a frame's output written at once.
#pragma once
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <cstdio>

namespace vpc {

// Null where ncurses does not know `type` (null: TERM) or cannot use `output`.
SCREEN* OpenCursesScreen(const char* type, FILE* output, FILE* input);

// On the current screen, before its first frame; afterwards each refresh is one write.
void MakeFramesOneWrite();

}  // namespace vpc
