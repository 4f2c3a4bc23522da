// The 16 PC colours of a text attribute as ncurses colour pairs and attributes.
#pragma once
#include <cstdint>

namespace vpc {

// After start_color: ncurses' blanks in the terminal's default colours where it has a pair to
// spare for light grey on black, otherwise light grey on black as its default pair.
void PrepareTextColors();

struct CursesStyle {
    unsigned long attributes;  // attr_t
    short pair;
};

// Blinking is not shown; the background keeps its eight colours.
CursesStyle StyleOfAttribute(uint8_t attribute);

}  // namespace vpc
