/*
 * Runs number texts through the parser and compares both results: the value, and the position of
 * the first bad character. Decimal and $ hexadecimal are covered, with signs, leading blanks,
 * missing digits and overflow.
 */
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "tests/support/platform_fixture.h"

namespace vpc {
namespace {

// Positions count from 1, and 0 means the text converted. On failure the value is 0, so only the
// position tells it from a real zero.
struct ParseCase {
    const char* text;
    int32_t value;
    uint8_t errorPosition;
};

TEST(ParseLongTextTest, ConvertsOrNamesTheFirstBadPosition) {
    const ParseCase cases[] = {
        {"0", 0, 0},
        {"9600", 9600, 0},
        {"   42", 42, 0},
        {"+7", 7, 0},
        {"-25536", -25536, 0},
        {"$3", 3, 0},
        {"$fF", 255, 0},
        {"-$10", -16, 0},
        {"2147483647", 2147483647, 0},
        {"-2147483648", INT32_MIN, 0},
        {"$FFFFFFFF", -1, 0},
        {"$7FFFFFFF", 2147483647, 0},
        // Missing digits: the position just past the text.
        {"", 0, 1},
        {"   ", 0, 4},
        {"-", 0, 2},
        {"$", 0, 2},
        // Stray characters, also a trailing blank and a second sign.
        {"12x4", 0, 3},
        {"x", 0, 1},
        {"12 ", 0, 3},
        {"+-1", 0, 2},
        {"$G", 0, 2},
        {"1.5", 0, 2},
        {"/?", 0, 1},
        // Overflow: the digit that no longer fits.
        {"2147483648", 0, 10},
        {"-2147483649", 0, 11},
        {"99999999999", 0, 10},
        {"$100000000", 0, 10},
    };
    for (const ParseCase& c : cases) {
        // Starts at a value no case expects, so a parser that leaves the position unset on success
        // is caught.
        uint8_t position = 99;
        EXPECT_EQ(ParseLongText(Text(c.text), position), c.value) << '"' << c.text << '"';
        EXPECT_EQ(position, c.errorPosition) << '"' << c.text << '"';
    }
}

TEST(ParseLongTextTest, AFailurePastPosition255IsStillAFailure) {
    uint8_t position = 0;
    // The missing digit would be at position 256, which wraps to 0 in a byte and would read as
    // success.
    EXPECT_EQ(ParseLongText(Text(std::string(255, ' ')), position), 0);
    EXPECT_EQ(position, 255);
}

}  // namespace
}  // namespace vpc
