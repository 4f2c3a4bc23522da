// Which part of the 80x25 text screen a smaller terminal shows: the part that holds the cursor,
// so that what is typed and what the device answers stay in sight. Rows go from the top first,
// where the header stands, and only as far as the cursor needs; columns likewise from the left.
#pragma once
#include <string>

namespace vpc {

struct ScreenView {
    int firstRow, firstColumn;  // 0-based screen cell at the terminal's top-left corner
    int rows, columns;          // how much of the screen fits
};

ScreenView ViewHoldingCursor(int terminalRows, int terminalColumns, int cursorRow, int cursorColumn);

// A few words on what the terminal leaves out ("rows 2-25/25"); empty when it shows everything.
std::string ViewNotice(const ScreenView& view);

}  // namespace vpc
