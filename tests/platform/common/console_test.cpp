/*
 * Drives console output and line input on a simulated PC, then reads the characters, attributes
 * and cursor back from its screen. The window, the text attribute and the cursor are shared state
 * that one call leaves for the next, so the order of calls within a test matters. Cursor moves are
 * given relative to the window, while the checks use screen positions. Keys are queued before a
 * line is read, and a pending error blocks output and input alike.
 */
#include <gtest/gtest.h>

#include "platform/common/break_request.h"
#include "platform/console.h"
#include "platform/hardware.h"
#include "platform/runtime.h"
#include "tests/support/platform_fixture.h"

namespace vpc {
namespace {

using ConsoleTest = PlatformTest;

TEST_F(ConsoleTest, ControlCodesMoveTheCursorAndOtherCodesAreDrawn) {
    SetTextWindow(11, 5, 30, 10);
    TextAttribute = 15;
    // CR goes back to column 11, the window's left edge, so X replaces a and b stays.
    WriteConsoleText("ab\rX");
    EXPECT_EQ(RowText(5, 11, 30), "Xb");
    EXPECT_EQ(AttributeAt(11, 5), 15);
    WriteConsoleText("\n\x07");  // LF keeps the column; the bell changes nothing on screen
    EXPECT_EQ(CursorColumn(), 12);
    EXPECT_EQ(CursorRow(), 6);
    // From column 12 one backspace reaches column 11 and the other three do nothing. Y lands
    // there, and codes 01h and 1Bh are drawn in the next two cells.
    WriteConsoleText("\b\b\b\bY\x01\x1b");  // BS stops at the window's left edge
    EXPECT_EQ(CharAt(11, 6), 'Y');
    EXPECT_EQ(CharAt(12, 6), '\x01');
    EXPECT_EQ(CharAt(13, 6), '\x1b');
    EXPECT_EQ(CharAt(10, 6), ' ');
}

TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdge) {
    SetTextWindow(1, 5, 10, 25);
    WriteConsoleText("0123456789ABC");
    EXPECT_EQ(RowText(5), "0123456789");
    EXPECT_EQ(RowText(6), "ABC");
    EXPECT_EQ(CursorColumn(), 4);
    EXPECT_EQ(CharAt(11, 5), ' ');
}

TEST_F(ConsoleTest, ALineFeedOnTheBottomRowScrollsOnlyTheWindow) {
    WriteConsoleText("header");
    SetTextWindow(3, 5, 80, 25);
    TextAttribute = 0x1E;
    for (int line = 1; line <= 22; ++line) {
        WriteConsoleText("line ");
        WriteConsoleNumber(line);
        EndConsoleLine();
    }
    EXPECT_EQ(RowText(1), "header");
    EXPECT_EQ(RowText(5), "  line 3");
    EXPECT_EQ(RowText(24), "  line 22");
    EXPECT_EQ(RowText(25), "");
    EXPECT_EQ(AttributeAt(40, 25), 0x1E);  // the new row is blanked in the current attribute
    EXPECT_EQ(AttributeAt(2, 25), 0x07);   // left of the window nothing moved
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorColumn(), 3);
}

// Windows as wide as the screen, one cell narrower on either side, and a single column: every
// row moves up whole, the new bottom row is blank across the window, and nothing outside moves.
TEST_F(ConsoleTest, AScrollMovesAndBlanksEveryCellOfTheWindowAndNoOther) {
    struct Case { int left, right; };
    for (Case window : {Case{1, 80}, Case{2, 80}, Case{1, 79}, Case{40, 40}}) {
        SCOPED_TRACE(window.left);
        SCOPED_TRACE(window.right);
        SetVideoMode(3);
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // A cell is two bytes, character first. Only the character is written here, so the
                // attribute stays as the mode set left it, which the checks outside the window
                // expect to be 07h.
                machine.At(0xB800, static_cast<uint16_t>(((row - 1) * 80 + column - 1) * 2)) =
                    static_cast<uint8_t>('A' + row - 1);
            }
        }
        SetTextWindow(static_cast<uint8_t>(window.left), 3, static_cast<uint8_t>(window.right), 25);
        TextAttribute = 0x1E;
        // Row 23 of a window that starts at row 3 is screen row 25, so both line feeds scroll. Row
        // 3 then shows the E of row 5, and row 23 the Y of row 25.
        MoveTextCursor(1, 23);
        WriteConsoleText("\n\n");
        for (int column = 1; column <= 80; ++column) {
            bool inside = column >= window.left && column <= window.right;
            EXPECT_EQ(CharAt(column, 2), 'B');
            EXPECT_EQ(CharAt(column, 3), inside ? 'E' : 'C');
            EXPECT_EQ(CharAt(column, 23), inside ? 'Y' : 'W');
            for (int row : {24, 25}) {
                EXPECT_EQ(CharAt(column, row), inside ? ' ' : 'A' + row - 1);
                EXPECT_EQ(AttributeAt(column, row), inside ? 0x1E : 0x07);
            }
        }
        TextAttribute = 7;
    }
}

TEST_F(ConsoleTest, WritingTheBottomRightCellScrollsAtOnce) {
    SetTextWindow(1, 24, 80, 25);
    // Window row 2 is screen row 25. The scroll follows the write without waiting for another
    // character, which is why Z is found on row 24.
    MoveTextCursor(80, 2);
    WriteConsoleChar('Z');
    EXPECT_EQ(CharAt(80, 24), 'Z');
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, NumbersAreSignedDecimalsWithoutBlanks) {
    // INT32_MIN has no positive counterpart in 32 bits, so negating it before taking digits would
    // overflow.
    const int32_t values[] = {0, 7, -25536, 2147483647, INT32_MIN};
    for (int32_t value : values) {
        WriteConsoleNumber(value);
        WriteConsoleChar('|');
    }
    EXPECT_EQ(RowText(1), "0|7|-25536|2147483647|-2147483648|");
}

TEST_F(ConsoleTest, ClearingBlanksTheWindowOnlyAndHomesTheCursor) {
    WriteConsoleText("keep");
    SetTextWindow(1, 5, 80, 25);
    WriteConsoleText("gone");
    TextAttribute = 0x70;
    ClearTextWindow();
    EXPECT_EQ(RowText(1), "keep");
    EXPECT_EQ(RowText(5), "");
    EXPECT_EQ(AttributeAt(1, 5), 0x70);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, CursorMovesAndWindowsOutsideTheScreenAreRefused) {
    SetTextWindow(11, 5, 30, 10);
    MoveTextCursor(2, 3);
    EXPECT_EQ(CursorColumn(), 12);
    EXPECT_EQ(CursorRow(), 7);
    // The window is 20 columns wide, so column 21 is refused and the cursor stays at column 12.
    MoveTextCursor(21, 1);  // past the window's right edge
    EXPECT_EQ(CursorColumn(), 12);
    // Column 81 is off the screen, and a left edge of 5 lies beyond a right edge of 4. Had either
    // window been taken, the 22 characters below would not put 19 in columns 12 to 30 and wrap the
    // last three to column 11.
    SetTextWindow(1, 1, 81, 25);
    SetTextWindow(5, 5, 4, 10);
    WriteConsoleText("0123456789012345678901");
    EXPECT_EQ(RowText(7, 11, 30), " 0123456789012345678");
    EXPECT_EQ(RowText(8, 11, 30), "901");
}

TEST_F(ConsoleTest, TheConsoleContinuesAtTheTopLeftAfterAModeSet) {
    WriteConsoleText("one\r\ntwo");
    SetVideoMode(VideoModeText);
    WriteConsoleText("new");
    EXPECT_EQ(RowText(1), "new");
    EXPECT_EQ(RowText(2), "");
}

TEST_F(ConsoleTest, APendingErrorStopsConsoleOutput) {
    PendingIoError = 5;
    WriteConsoleText("text");
    WriteConsoleChar('c');
    WriteConsoleNumber(12);
    EndConsoleLine();
    EXPECT_EQ(RowText(1), "");
    EXPECT_EQ(CursorRow(), 1);
    Type("abc\r");
    EXPECT_EQ(ReadConsoleLine().length, 0);
    EXPECT_TRUE(keyboard.HasCode());  // no key was taken either
}

TEST_F(ConsoleTest, LineInputEchoesAndEditsUntilEnter) {
    WriteConsoleText("Name: ");
    Type("ab");
    // An extended key arrives as 0 and then its scan code. 72 and 83 are also the letters H and S,
    // which would show up in the line if the second code were not dropped.
    keyboard.Type(PcKey{0, 72});  // Up: ignored, scan code included
    Type("c\bd\x1bxy");
    keyboard.Type(PcKey{0, 83});
    Type("\x01z\r");
    ShortString line = ReadConsoleLine();
    EXPECT_EQ(Std(line), "xyz");
    EXPECT_EQ(RowText(1), "Name: xyz");
    EXPECT_EQ(CursorRow(), 2);  // Enter ends the line on the screen too
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_FALSE(keyboard.HasCode());
}

TEST_F(ConsoleTest, LineInputKeepsAtMost126Characters) {
    // Of the 130 characters 126 are kept. The backspace removes one of those, not one of the four
    // refused, which leaves room for the exclamation mark.
    std::string typed(130, 'k');
    TypeAsRead(typed + "\b!\r");
    EXPECT_EQ(Std(ReadConsoleLine()), std::string(125, 'k') + "!");
}

// The exit hook takes no arguments, so the test hands it the machine through this pointer, which
// must be set before the break.
Machine* screenOwner;

void ReportFirstRow() {
    std::string row;
    for (int column = 0; column < 4; ++column) row += static_cast<char>(screenOwner->At(0xB800, column * 2));
    fprintf(stderr, "handler saw \"%s\"\n", row.c_str());
}

TEST_F(ConsoleTest, ABreakShowsCaretCAndEndsWithCode255ThroughTheExitChain) {
    screenOwner = &machine;
    // The statement runs in a child process, so the hook and the break request do not reach later
    // tests. The pattern is a regular expression, hence the escaped caret.
    EXPECT_EXIT(
        {
            ExitHandlerHook = ReportFirstRow;
            BreakRequested = 1;
            WriteConsoleText("never");
        },
        ::testing::ExitedWithCode(255), "handler saw \"\\^C  \"");
}

}  // namespace
}  // namespace vpc
