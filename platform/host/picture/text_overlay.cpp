#include "platform/host/picture/text_overlay.h"

#include "platform/host/picture/cp437.h"

namespace vpc {
namespace {

bool IsBlank(const TextCell& cell) { return cell.code == 0 || cell.code == ' '; }

// PC colour numbers run blue-green-red, terminal ones red-green-blue.
const int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendColours(uint8_t attribute, std::string* out) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    int foregroundCode = (foreground < 8 ? 30 : 90) + kTerminalColour[foreground & 7];
    *out += "\x1b[0;" + std::to_string(foregroundCode) + ";" +
            std::to_string(40 + kTerminalColour[background]) + "m";
}

}  // namespace

void AppendTextOverlay(const TextCell* text, int columns, int rows, std::string* out) {
    bool wrote = false;
    for (int row = 0; row < kTextRows; ++row) {
        const TextCell* cells = text + row * kTextColumns;
        int first = 0;
        while (first < kTextColumns && IsBlank(cells[first])) ++first;
        if (first == kTextColumns || first >= columns) continue;
        int last = kTextColumns - 1;
        while (IsBlank(cells[last])) --last;
        if (last >= columns) last = columns - 1;

        int terminalRow = row * rows / kTextRows;
        *out += "\x1b[" + std::to_string(terminalRow + 1) + ";" + std::to_string(first + 1) + "H";
        int attribute = -1;
        for (int column = first; column <= last; ++column) {
            if (cells[column].attribute != attribute) {
                attribute = cells[column].attribute;
                AppendColours(static_cast<uint8_t>(attribute), out);
            }
            AppendCp437AsUtf8(cells[column].code, out);
        }
        wrote = true;
    }
    if (wrote) *out += "\x1b[0m";
}

}  // namespace vpc
