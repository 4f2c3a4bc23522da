#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/curses_text_cells.h"

#include <ncursesw/curses.h>

#include <cstring>

#include "platform/vpc/terminal/cp437.h"
#include "platform/vpc/terminal/text_colors.h"

namespace vpc {
namespace {

bool SameView(const ScreenView& a, const ScreenView& b) {
    return a.firstRow == b.firstRow && a.firstColumn == b.firstColumn && a.rows == b.rows &&
           a.columns == b.columns;
}

cchar_t CursesCell(const uint8_t* cell) {
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell[0])), L'\0'};
    CursesStyle style = StyleOfAttribute(cell[1]);
    cchar_t shown;
    setcchar(&shown, glyph, static_cast<attr_t>(style.attributes), style.pair, nullptr);
    return shown;
}

}  // namespace

void CursesTextCells::Forget() { known_.fill(false); }

void CursesTextCells::ForgetRow(int row) {
    if (row >= 0 && row < TextRows) known_[static_cast<size_t>(row)] = false;
}

const uint8_t* CursesTextCells::ScreenRow(const uint8_t* cells, int row) const {
    return cells + (view_.firstRow + row) * kRowBytes + view_.firstColumn * TextCellBytes;
}

bool CursesTextCells::RowShown(const uint8_t* cells, int row) const {
    size_t index = static_cast<size_t>(row);
    return known_[index] && std::memcmp(ScreenRow(cells, row), &shown_[index * kRowBytes],
                                        static_cast<size_t>(view_.columns) * TextCellBytes) == 0;
}

void CursesTextCells::Draw(const uint8_t* cells, const ScreenView& view) {
    if (!SameView(view, view_)) {
        view_ = view;
        Forget();
    }
    // ncurses may then move lines with the terminal's own scrolling.
    idlok(stdscr, TRUE);
    ScrollAsTheScreenDid(cells);
    for (int row = 0; row < view_.rows; ++row) {
        if (!RowShown(cells, row)) DrawRow(cells, row);
    }
}

// Rows top to bottom that changed, where each row but the last n shows what was n rows lower:
// the console scrolled its window n rows up.
void CursesTextCells::ScrollAsTheScreenDid(const uint8_t* cells) {
    int top = 0;
    while (top < view_.rows && RowShown(cells, top)) ++top;
    int bottom = view_.rows - 1;
    while (bottom > top && RowShown(cells, bottom)) --bottom;
    const size_t width = static_cast<size_t>(view_.columns) * TextCellBytes;
    for (int n = 1; n < bottom - top; ++n) {
        bool scrolled = true;
        for (int row = top; row <= bottom - n && scrolled; ++row) {
            size_t from = static_cast<size_t>(row + n);
            scrolled = known_[from] && std::memcmp(ScreenRow(cells, row), &shown_[from * kRowBytes], width) == 0;
        }
        if (!scrolled) continue;
        setscrreg(top, bottom);
        scrollok(stdscr, TRUE);
        scrl(n);
        scrollok(stdscr, FALSE);
        setscrreg(0, LINES - 1);
        for (int row = top; row <= bottom; ++row) {
            size_t index = static_cast<size_t>(row);
            bool moved = row <= bottom - n;
            if (moved) std::memcpy(&shown_[index * kRowBytes], &shown_[(index + n) * kRowBytes], width);
            known_[index] = moved;
        }
        return;
    }
}

void CursesTextCells::DrawRow(const uint8_t* cells, int row) {
    const uint8_t* now = ScreenRow(cells, row);
    uint8_t* was = &shown_[static_cast<size_t>(row) * kRowBytes];
    int first = 0, last = view_.columns - 1;
    if (known_[static_cast<size_t>(row)]) {
        while (first <= last && std::memcmp(now + first * TextCellBytes, was + first * TextCellBytes, TextCellBytes) == 0) ++first;
        while (last > first && std::memcmp(now + last * TextCellBytes, was + last * TextCellBytes, TextCellBytes) == 0) --last;
    }
    cchar_t run[TextColumns];
    for (int column = first; column <= last; ++column) run[column - first] = CursesCell(now + column * TextCellBytes);
    mvadd_wchnstr(row, first, run, last - first + 1);
    std::memcpy(was, now, static_cast<size_t>(view_.columns) * TextCellBytes);
    known_[static_cast<size_t>(row)] = true;
}

}  // namespace vpc
