#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/vpc/terminal/notices.h"
#include "tests/support/descriptor_capture.h"

namespace vpc {
namespace {

// Notices wait for the terminal, are shown by the screen while it is there, then go to standard
// error; a path with control characters in it never reaches the terminal as a command.
TEST(Notices, WaitForTheTerminalThenGoToStandardErrorAsPrintableText) {
    DescriptorCapture errors(STDERR_FILENO);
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
