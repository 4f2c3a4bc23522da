#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/text_colors.h"

#include <ncursesw/curses.h>

namespace vpc {
namespace {

// PC order: black, blue, green, cyan, red, magenta, brown, light grey.
const short kCursesColorOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
const int kDefaultAttribute = 0x07;

bool pairReady[128];

bool SixteenColors() { return COLORS >= 16 && COLOR_PAIRS >= 128; }

// Every pair of eight colours, or no colour at all.
bool EnoughPairs() { return has_colors() && COLOR_PAIRS >= 64; }

int PairsTaken() { return SixteenColors() ? 128 : 64; }

// Light grey on black then has a pair of its own, and ncurses' own blanks are the terminal's
// default colours: those it erases and scrolls in with the terminal's commands, where it would
// otherwise write every blank of the rows a scroll brings in.
bool PairToSpare() { return COLOR_PAIRS > PairsTaken(); }

}  // namespace

void PrepareTextColors() {
    if (!has_colors()) return;
    if (PairToSpare()) {
        use_default_colors();
    } else {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
}

CursesStyle StyleOfAttribute(uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    bool bright = (foreground & 0x08) != 0;
    if (!EnoughPairs()) {
        return CursesStyle{(bright ? A_BOLD : A_NORMAL) | (background != 0 ? A_REVERSE : A_NORMAL), 0};
    }
    bool sixteen = SixteenColors();
    int index = sixteen ? background * 16 + foreground : background * 8 + (foreground & 0x07);
    // XOR with the default's index makes light grey on black pair 0, where that is the default
    // pair, and keeps every other combination within the terminal's pairs.
    int defaultIndex = kDefaultAttribute;
    short pair = static_cast<short>(index ^ defaultIndex);
    if (pair == 0 && PairToSpare()) pair = static_cast<short>(PairsTaken());
    if (pair != 0 && !pairReady[index]) {
        short curses = kCursesColorOfPc[foreground & 0x07];
        if (sixteen && bright) curses = static_cast<short>(curses + 8);
        init_pair(pair, curses, kCursesColorOfPc[background]);
        pairReady[index] = true;
    }
    return CursesStyle{sixteen || !bright ? A_NORMAL : A_BOLD, pair};
}

}  // namespace vpc
