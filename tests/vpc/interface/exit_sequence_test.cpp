#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/common/run_time_error_text.h"
#include "platform/runtime.h"
#include "tests/support/platform_fixture.h"
#include "tests/support/temporary_folder.h"

namespace vpc {
namespace {

using ExitSequenceTest = PlatformTest;

TEST(RunTimeErrorTextTest, CodeInThreeDigitsAndTheLocationInUpperCaseHex) {
    EXPECT_EQ(Std(RunTimeErrorText(2, 0x001A, 0xBEEF)), "Runtime error 002 at 001A:BEEF.\r\n");
    EXPECT_EQ(Std(RunTimeErrorText(203, 0, 0)), "Runtime error 203 at 0000:0000.\r\n");
}

// Each handler saves the hook it replaces and puts it back as its last step.
ExitHandler savedByFirst;
ExitHandler savedBySecond;
void FirstHandler() {
    fputs("first;", stderr);
    ExitHandlerHook = savedByFirst;
}
void SecondHandler() {
    // A pending error is cleared for each handler, so its own output works.
    fprintf(stderr, "second(pending %u);", PendingIoError);
    ExitHandlerHook = savedBySecond;
}

TEST_F(ExitSequenceTest, TheLatestInstalledHandlerRunsFirstThenTheProgramEndsWithTheCode) {
    EXPECT_EXIT(
        {
            savedByFirst = ExitHandlerHook;
            ExitHandlerHook = FirstHandler;
            savedBySecond = ExitHandlerHook;
            ExitHandlerHook = SecondHandler;
            PendingIoError = 5;
            TerminateProgram(7);
        },
        ::testing::ExitedWithCode(7), "^second\\(pending 0\\);first;$");
}

// The child's standard output goes to a file that the test reads after it has ended.
class RunTimeErrorTest : public PlatformTest {
protected:
    std::string OutputOf(const std::string& name) {
        std::ifstream file(folder_.Path(name), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void SendOutputTo(const std::string& name) {
        FILE* file = std::fopen(folder_.Path(name).c_str(), "w");
        dup2(fileno(file), STDOUT_FILENO);
    }

private:
    TemporaryFolder folder_{"nimbo-exit-sequence"};  // the child's, made before it is forked
};

const char* const kErrorLine = "^Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$";

std::string ErrorLinePattern(int code) {
    char pattern[80];
    std::snprintf(pattern, sizeof pattern, kErrorLine, code);
    return pattern;
}

TEST_F(RunTimeErrorTest, ARunTimeErrorWritesItsLineAfterTheExitChainAndExitsWithItsCode) {
    EXPECT_EXIT(
        {
            SendOutputTo("raise");
            savedByFirst = nullptr;
            ExitHandlerHook = FirstHandler;
            RaiseRunTimeError(203);
        },
        ::testing::ExitedWithCode(203), "^first;$");
    EXPECT_THAT(OutputOf("raise"), ::testing::MatchesRegex(ErrorLinePattern(203)));
}

TEST_F(RunTimeErrorTest, CheckIoErrorTurnsAPendingErrorIntoTheErrorExit) {
    CheckIoError();  // nothing pending: returns
    EXPECT_EXIT(
        {
            SendOutputTo("check");
            PendingIoError = 2;
            CheckIoError();
        },
        ::testing::ExitedWithCode(2), "");
    EXPECT_THAT(OutputOf("check"), ::testing::MatchesRegex(ErrorLinePattern(2)));
}

TEST_F(ExitSequenceTest, TakeIoErrorHandsOverThePendingErrorOnce) {
    PendingIoError = 101;
    EXPECT_EQ(TakeIoError(), 101);
    EXPECT_EQ(TakeIoError(), 0);
    CheckIoError();
}

}  // namespace
}  // namespace vpc
