#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/vpc/terminal/plain_console.h"

namespace vpc {
namespace {

// Standard output goes to a temporary file for the length of one test.
class PlainConsoleTest : public ::testing::Test {
protected:
    PlainConsoleTest() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~PlainConsoleTest() override {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    void Write(const std::string& bytes) {
        for (char c : bytes) ASSERT_TRUE(WritePlainConsoleByte(static_cast<uint8_t>(c)));
    }
    void Clear() {
        std::fflush(file_);
        ASSERT_EQ(ftruncate(fileno(file_), 0), 0);
        std::rewind(file_);
    }
    std::string Output() {
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    FILE* file_;
    int saved_;
};

TEST_F(PlainConsoleTest, LinesCarryTheGlyphsAndTheEditsButNoControlCodes) {
    Write("Name: ab\b\x82\b\b\x07xy\x01\r\n");
    EXPECT_EQ(Output(), "Name: xy\xE2\x98\xBA\n");  // é and b taken back, the smiley kept
    Write("unfinished");
    EXPECT_EQ(Output(), "Name: xy\xE2\x98\xBA\n");
    EXPECT_TRUE(FlushPlainConsole());
    EXPECT_EQ(Output(), "Name: xy\xE2\x98\xBA\nunfinished");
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
