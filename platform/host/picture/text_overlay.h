// The text cells written while in graphics mode, as terminal output over the picture.
#pragma once
#include <string>

#include "platform/host/picture/picture_view.h"

namespace vpc {

const int kTextColumns = 80;
const int kTextRows = 25;

// For every text row that holds something, its span from the first to the last non-blank cell,
// in the cells' colours, at the terminal row in proportion to its place on the screen; columns
// beyond the terminal's width are left out.
void AppendTextOverlay(const TextCell* text, int columns, int rows, std::string* out);

}  // namespace vpc
