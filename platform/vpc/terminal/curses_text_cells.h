// What ncurses was last given of the text screen, so that a frame hands it only the cells that
// changed since, and a window that scrolled as a scroll: text output then costs little more than
// the bytes themselves.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/screen_view.h"

namespace vpc {

class CursesTextCells {
public:
    // `unicode`: the terminal shows every PC character as itself. Otherwise those its locale
    // lacks are drawn with its line-drawing set (ncurses' ACS) or as ASCII look-alikes.
    explicit CursesTextCells(bool unicode = true) : unicode_(unicode) {}

    // Writes `view` of the 80x25 text memory `cells` (character, attribute) into stdscr, at the
    // terminal's top-left; the caller refreshes. The rows moved up as a scroll, or 0.
    int Draw(const uint8_t* cells, const ScreenView& view);
    // The rows the last Draw wrote, moved ones aside.
    int RowsDrawn() const { return rowsDrawn_; }
    // The terminal no longer shows what was drawn (cleared, or written over): all of it again.
    void Forget();
    // One terminal row was written over (a notice).
    void ForgetRow(int row);

private:
    static constexpr int kRowBytes = TextColumns * TextCellBytes;
    // The view's row `row` of `cells` is what stdscr holds at `shownRow`.
    bool DrawnAt(const uint8_t* cells, int row, int shownRow) const;
    int ScrollAsTheScreenDid(const uint8_t* cells);
    void DrawRow(const uint8_t* cells, int row);
    // ncurses' cells for the PC characters in one attribute, made when the attribute first
    // shows: each character as a wide cell, and the attribute's bits for a narrow one, which
    // printable ASCII takes (ncurses then spares a width lookup and a merge a cell).
    struct AttributeCells {
        std::unique_ptr<cchar_t[]> wide;
        chtype narrow = 0;
    };
    const AttributeCells& CellsOf(uint8_t attribute);
    // The cell that shows PC character `code` in `style`.
    void MakeCell(uint8_t code, attr_t attributes, short pair, cchar_t* cell) const;
    // Columns `first` to `last` of the text memory row `now`, each as `make(the cells of its
    // attribute, its character)`.
    template <typename Cell, typename Make>
    void Collect(const uint8_t* now, int first, int last, Cell* run, Make make);
    const uint8_t* ScreenRow(const uint8_t* cells, int row) const;

    bool unicode_;
    ScreenView view_{0, 0, 0, 0};
    std::array<uint8_t, TextRows * kRowBytes> shown_{};
    std::array<bool, TextRows> known_{};
    std::array<AttributeCells, 256> attributeCells_;
    int rowsDrawn_ = 0;
};

}  // namespace vpc
