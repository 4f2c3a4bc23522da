#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/vpc/terminal/plain_console.h"
#include "tests/support/descriptor_capture.h"

namespace vpc {
namespace {

// Standard output goes to a temporary file for the length of one test.
class PlainConsoleTest : public ::testing::Test {
protected:
    void Write(const std::string& bytes) {
        for (char c : bytes) ASSERT_TRUE(WritePlainConsoleByte(static_cast<uint8_t>(c)));
    }
    void Clear() { ASSERT_TRUE(output_.Clear()); }
    std::string Output() { return output_.Text(); }

private:
    DescriptorCapture output_{STDOUT_FILENO};
};

TEST_F(PlainConsoleTest, LinesCarryTheGlyphsAndTheEditsButNoControlCodes) {
    Write("Name: ab\b\x82\b\b\x07xy\x01\r\n");
    EXPECT_EQ(Output(), "Name: xy\xE2\x98\xBA\n");  // é and b taken back, the smiley kept
    Write("unfinished");
    EXPECT_EQ(Output(), "Name: xy\xE2\x98\xBA\n");
    EXPECT_TRUE(FlushPlainConsole());
    EXPECT_EQ(Output(), "Name: xy\xE2\x98\xBA\nunfinished");
}

// Printable ASCII is written as itself; its neighbours 1F and 7F are glyphs like any other.
TEST_F(PlainConsoleTest, PrintableAsciiEndsWhereTheGlyphsBegin) {
    Write("\x1F ~\x7F\r\n");
    EXPECT_EQ(Output(), "\xE2\x96\xBC ~\xE2\x8C\x82\n");
}

// A device that ends its lines with CR alone, or never, is written out as it goes, not held.
TEST_F(PlainConsoleTest, CrAndTheScreenWidthEndLinesToo) {
    struct Case {
        std::string sent, lines;
    } cases[] = {
        {"one\rtwo\r", "one\ntwo\n"},
        {"crlf\r\nlfcr\n\rdouble\r\r\n", "crlf\nlfcr\ndouble\n"},
        {"blank\r\n\r\n\n", "blank\n\n\n"},
        {"\r\r", ""},
        {std::string(79, 'a') + "\x82" + "b\r\n", std::string(79, 'a') + "\xC3\xA9\nb\n"},
        {std::string(80, 'c') + "\r\n", std::string(80, 'c') + "\n\n"},
        {std::string(170, 'd'), std::string(80, 'd') + "\n" + std::string(80, 'd') + "\n"},
    };
    for (const Case& c : cases) {
        Write(c.sent);
        EXPECT_EQ(Output(), c.lines) << c.sent;
        ASSERT_TRUE(FlushPlainConsole());
        Clear();
    }
}

}  // namespace
}  // namespace vpc
