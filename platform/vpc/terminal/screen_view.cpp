#include "platform/vpc/terminal/screen_view.h"

#include <algorithm>

#include "platform/pc/screens.h"

namespace vpc {
namespace {

// The first of `shown` cells out of `total` that keeps `cursor` on the last of them if need be.
int FirstHolding(int cursor, int shown, int total) {
    int last = std::min(std::max(cursor, 0), total - 1);
    return std::max(0, last - shown + 1);
}

std::string Range(const char* what, int first, int shown, int total) {
    return std::string(what) + " " + std::to_string(first + 1) + "-" + std::to_string(first + shown) +
           "/" + std::to_string(total);
}

}  // namespace

ScreenView ViewHoldingCursor(int terminalRows, int terminalColumns, int cursorRow, int cursorColumn) {
    ScreenView view;
    view.rows = std::max(0, std::min(terminalRows, static_cast<int>(TextRows)));
    view.columns = std::max(0, std::min(terminalColumns, static_cast<int>(TextColumns)));
    view.firstRow = FirstHolding(cursorRow, view.rows, TextRows);
    view.firstColumn = FirstHolding(cursorColumn, view.columns, TextColumns);
    return view;
}

std::string ViewNotice(const ScreenView& view) {
    std::string notice;
    if (view.rows < TextRows) notice = Range("rows", view.firstRow, view.rows, TextRows);
    if (view.columns < TextColumns) {
        if (!notice.empty()) notice += ", ";
        notice += Range("cols", view.firstColumn, view.columns, TextColumns);
    }
    return notice;
}

}  // namespace vpc
