#include "platform/vpc/terminal/screen_view.h"

#include <gtest/gtest.h>

namespace vpc {
namespace {

TEST(ScreenView, HoldsTheCursorAndDropsTheHeaderRowsFirst) {
    struct Case {
        int rows, columns, cursorRow, cursorColumn;
        ScreenView expected;
        const char* notice;
    };
    const Case cases[] = {
        {25, 80, 24, 79, {0, 0, 25, 80}, ""},
        {50, 132, 24, 0, {0, 0, 25, 80}, ""},
        // 80x24: the header's first row goes once the cursor reaches the last row.
        {24, 80, 8, 0, {0, 0, 24, 80}, "rows 1-24/25"},
        {24, 80, 24, 5, {1, 0, 24, 80}, "rows 2-25/25"},
        {10, 80, 8, 0, {0, 0, 10, 80}, "rows 1-10/25"},
        {10, 80, 17, 0, {8, 0, 10, 80}, "rows 9-18/25"},
        {10, 60, 24, 70, {15, 11, 10, 60}, "rows 16-25/25, cols 12-71/80"},
        {25, 60, 4, 59, {0, 0, 25, 60}, "cols 1-60/80"},
        // A cursor off the screen (hidden) keeps the view at the screen's edge.
        {20, 80, 200, 0, {5, 0, 20, 80}, "rows 6-25/25"},
    };
    for (const Case& c : cases) {
        ScreenView view = ViewHoldingCursor(c.rows, c.columns, c.cursorRow, c.cursorColumn);
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        EXPECT_EQ(view.firstRow, c.expected.firstRow);
        EXPECT_EQ(view.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(view.rows, c.expected.rows);
        EXPECT_EQ(view.columns, c.expected.columns);
        EXPECT_EQ(ViewNotice(view), c.notice);
    }
}

}  // namespace
}  // namespace vpc
