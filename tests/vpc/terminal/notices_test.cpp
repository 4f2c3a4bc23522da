#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/vpc/terminal/notices.h"

namespace vpc {
namespace {

// Standard error into a temporary file for the length of the test.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorCapture() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    std::string Text() {
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    FILE* file_;
    int saved_;
};

// Notices wait for the terminal, are shown by the screen while it is there, then go to standard
// error; a path with control characters in it never reaches the terminal as a command.
TEST(Notices, WaitForTheTerminalThenGoToStandardErrorAsPrintableText) {
    StandardErrorCapture errors;
    SetNotice(2, "COM2: cannot open");
    SetNotice(1, "COM1=/tmp/\x1b]2;x\x07: unplugged");
    uint64_t generation = NoticesGeneration();
    SetNotice(2, "COM2: cannot open");
    EXPECT_EQ(NoticesGeneration(), generation) << "nothing changed";
    EXPECT_EQ(NoticeLine(), "COM1=/tmp/?]2;x?: unplugged; COM2: cannot open");

    ShowNoticesOnScreen();
    SetNotice(1, "");
    EXPECT_NE(NoticesGeneration(), generation);
    EXPECT_EQ(errors.Text(), "");

    WriteNoticesToStandardError();
    SetNotice(3, "COM3: unplugged");
    SetNotice(3, "");
    EXPECT_EQ(errors.Text(), "COM2: cannot open\nCOM3: unplugged\n");
    EXPECT_EQ(NoticeLine(), "COM2: cannot open");
}

}  // namespace
}  // namespace vpc
