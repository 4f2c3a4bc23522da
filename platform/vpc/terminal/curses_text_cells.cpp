#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/curses_text_cells.h"

#include <ncursesw/curses.h>

#include <cstring>

#include "platform/vpc/terminal/shared/cp437.h"
#include "platform/vpc/terminal/shared/cp437_stand_ins.h"
#include "platform/vpc/terminal/text_colors.h"

namespace vpc {
namespace {

bool SameView(const ScreenView& a, const ScreenView& b) {
    return a.firstRow == b.firstRow && a.firstColumn == b.firstColumn && a.rows == b.rows &&
           a.columns == b.columns;
}

bool PrintableAscii(const uint8_t* now, int first, int last) {
    for (int column = first; column <= last; ++column) {
        if (!IsPrintableAscii(now[column * TextCellBytes])) return false;
    }
    return true;
}

}  // namespace

void CursesTextCells::Forget() { known_.fill(false); }

void CursesTextCells::ForgetRow(int row) {
    if (row >= 0 && row < TextRows) known_[static_cast<size_t>(row)] = false;
}

const uint8_t* CursesTextCells::ScreenRow(const uint8_t* cells, int row) const {
    return cells + (view_.firstRow + row) * kRowBytes + view_.firstColumn * TextCellBytes;
}

bool CursesTextCells::DrawnAt(const uint8_t* cells, int row, int shownRow) const {
    size_t index = static_cast<size_t>(shownRow);
    return known_[index] && std::memcmp(ScreenRow(cells, row), &shown_[index * kRowBytes],
                                        static_cast<size_t>(view_.columns) * TextCellBytes) == 0;
}

int CursesTextCells::Draw(const uint8_t* cells, const ScreenView& view) {
    if (!SameView(view, view_)) {
        view_ = view;
        Forget();
    }
    // ncurses may then move lines with the terminal's own scrolling.
    idlok(stdscr, TRUE);
    int scrolled = ScrollAsTheScreenDid(cells);
    rowsDrawn_ = 0;
    for (int row = 0; row < view_.rows; ++row) {
        if (DrawnAt(cells, row, row)) continue;
        DrawRow(cells, row);
        ++rowsDrawn_;
    }
    return scrolled;
}

// Of the rows top to bottom that changed, the most that show what was n rows lower: the console
// scrolled its window n rows up. The rest (the row a line was still being written on, the new
// ones) are drawn after.
int CursesTextCells::ScrollAsTheScreenDid(const uint8_t* cells) {
    int top = 0;
    while (top < view_.rows && DrawnAt(cells, top, top)) ++top;
    int bottom = view_.rows - 1;
    while (bottom > top && DrawnAt(cells, bottom, bottom)) --bottom;
    int best = 0, bestMoved = 0;
    // A scroll of n moves at most the rows from top to bottom less n.
    for (int n = 1; n < bottom - top && bottom - top + 1 - n > bestMoved; ++n) {
        int moved = 0;
        for (int row = top; row <= bottom - n; ++row) moved += DrawnAt(cells, row, row + n);
        if (moved > bestMoved) best = n, bestMoved = moved;
    }
    if (best == 0) return 0;
    setscrreg(top, bottom);
    scrollok(stdscr, TRUE);
    scrl(best);
    scrollok(stdscr, FALSE);
    setscrreg(0, LINES - 1);
    const size_t width = static_cast<size_t>(view_.columns) * TextCellBytes;
    for (int row = top; row <= bottom; ++row) {
        size_t index = static_cast<size_t>(row);
        bool moved = row <= bottom - best && known_[index + best];
        if (moved) std::memcpy(&shown_[index * kRowBytes], &shown_[(index + best) * kRowBytes], width);
        known_[index] = moved;
    }
    return best;
}

void CursesTextCells::DrawRow(const uint8_t* cells, int row) {
    const uint8_t* now = ScreenRow(cells, row);
    uint8_t* was = &shown_[static_cast<size_t>(row) * kRowBytes];
    int first = 0, last = view_.columns - 1;
    if (known_[static_cast<size_t>(row)]) {
        while (first <= last && std::memcmp(now + first * TextCellBytes, was + first * TextCellBytes, TextCellBytes) == 0) ++first;
        while (last > first && std::memcmp(now + last * TextCellBytes, was + last * TextCellBytes, TextCellBytes) == 0) --last;
    }
    int count = last - first + 1;
    if (PrintableAscii(now, first, last)) {
        chtype run[TextColumns];
        Collect(now, first, last, run, [](const AttributeCells& of, uint8_t code) { return code | of.narrow; });
        mvaddchnstr(row, first, run, count);
    } else {
        cchar_t run[TextColumns];
        Collect(now, first, last, run, [](const AttributeCells& of, uint8_t code) { return of.wide[code]; });
        mvadd_wchnstr(row, first, run, count);
    }
    std::memcpy(was, now, static_cast<size_t>(view_.columns) * TextCellBytes);
    known_[static_cast<size_t>(row)] = true;
}

template <typename Cell, typename Make>
void CursesTextCells::Collect(const uint8_t* now, int first, int last, Cell* run, Make make) {
    uint8_t attribute = now[first * TextCellBytes + 1];
    const AttributeCells* of = &CellsOf(attribute);
    for (int column = first; column <= last; ++column) {
        const uint8_t* cell = now + column * TextCellBytes;
        if (cell[1] != attribute) of = &CellsOf(attribute = cell[1]);
        run[column - first] = make(*of, cell[0]);
    }
}

const CursesTextCells::AttributeCells& CursesTextCells::CellsOf(uint8_t attribute) {
    AttributeCells& cells = attributeCells_[attribute];
    if (cells.wide) return cells;
    cells.wide = std::make_unique<cchar_t[]>(256);
    CursesStyle style = StyleOfAttribute(attribute);
    for (int code = 0; code < 256; ++code) {
        MakeCell(static_cast<uint8_t>(code), static_cast<attr_t>(style.attributes), style.pair,
                 &cells.wide[code]);
    }
    cells.narrow = static_cast<chtype>(style.attributes) | static_cast<chtype>(COLOR_PAIR(style.pair));
    return cells;
}

void CursesTextCells::MakeCell(uint8_t code, attr_t attributes, short pair, cchar_t* cell) const {
    const char32_t unicode = Cp437ToUnicode(code);
    wchar_t glyph[CCHARW_MAX + 1] = {static_cast<wchar_t>(unicode), L'\0'};
    if (!unicode_ && !LocaleHas(unicode)) {
        const Cp437StandIn standIn = Cp437StandInFor(code);
        if (standIn.lineDrawing != 0) {
            // The terminal's own line and block characters, as this screen's ACS has them: an
            // ASCII stand-in of ncurses' where the terminal has none.
            const chtype line = NCURSES_ACS(standIn.lineDrawing);
            glyph[0] = static_cast<wchar_t>(line & A_CHARTEXT);
            attributes |= static_cast<attr_t>(line & A_ALTCHARSET);
        } else {
            glyph[0] = static_cast<wchar_t>(standIn.ascii);
        }
    }
    setcchar(cell, glyph, attributes, pair, nullptr);
}

}  // namespace vpc
