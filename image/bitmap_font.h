// A 5x7 bitmap font for the chart's labels: digits, capitals and a little punctuation.
#pragma once
#include <cstdint>

namespace vpc {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = kGlyphWidth + 1;
constexpr unsigned char kDegreeSign = 0xB0;  // as in Latin-1

// Whether pixel (x, y) of the glyph for `code` is inked; unknown codes are blank.
bool GlyphPixel(unsigned char code, int x, int y);

}  // namespace vpc
