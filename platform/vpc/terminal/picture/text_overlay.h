// The text cells written while in graphics mode, shown over the picture.
#pragma once
#include <string>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/picture/picture_view.h"
#include "platform/vpc/terminal/picture/terminal_cells.h"

namespace vpc {


// For every text row that holds something, puts its span from the first to the last non-blank
// cell, in the cells' colours, into `cells` (columns x rows) at the terminal row in proportion to
// its place on the screen; columns beyond the terminal's width are left out.
void PlaceTextOverlay(const TextCell* text, int columns, int rows, TerminalCell* cells);

// The same spans as terminal output, for a picture that is not made of cells.
void AppendTextOverlay(const TextCell* text, int columns, int rows, std::string* out);

}  // namespace vpc
