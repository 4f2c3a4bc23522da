// The printer's own font for text pages: 5x7 letters, and line drawing described by its strokes.
#pragma once
#include <cstdint>

namespace vpc {

const int kGlyphWidth = 5;
const int kGlyphHeight = 7;

// The 5 columns (bit 0 the top row) of a printable character; accented letters give their
// plain letter. False for characters the font has no letter for.
bool AsciiGlyph(uint8_t code, const uint8_t** columns);

// Strokes from the middle of the cell to each edge: 0 none, 1 single, 2 double.
struct BoxDrawing {
    int up;
    int down;
    int left;
    int right;
};

// The strokes of a box-drawing character (B3h to DAh); false for any other.
bool BoxLines(uint8_t code, BoxDrawing* lines);

}  // namespace vpc
