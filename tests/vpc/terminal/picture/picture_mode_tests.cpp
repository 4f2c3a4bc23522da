// How the view finds out what the terminal can show.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>

#include "platform/vpc/terminal/picture/picture_mode.h"

namespace vpc {
namespace {

// Checks three ways of learning what a terminal can show: from environment variables, from the
// text of its answers, and from a live query over a pseudo-terminal. The environment cases go
// through a lookup over a map, so the real environment plays no part. The parsers get fixed
// strings first and later the very string QueryTerminal collected from a thread that plays the
// terminal. The query fixture keeps the line settings from before the query so that they can be
// compared afterwards.
struct EnvironmentCase {
    std::map<std::string, std::string> variables;
    // The expected return value. A mode is expected even when this is false: xterm-256color with
    // DISPLAY set gives false together with Window.
    bool settled;
    PictureMode mode;
};

TEST(PictureModeTest, EnvironmentSettlesWhatItCan) {
    const EnvironmentCase cases[] = {
        {{{"TERM", "xterm-256color"}}, false, PictureMode::Symbols},
        {{{"TERM", "xterm-kitty"}}, true, PictureMode::Kitty},
        {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}, true, PictureMode::Kitty},
        {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, true, PictureMode::Kitty},
        {{{"TERM", "foot"}}, true, PictureMode::Sixel},
        {{{"TERM", "mlterm"}}, true, PictureMode::Sixel},
        // Inside a multiplexer nothing gets through, whatever runs outside it.
        {{{"TERM", "tmux-256color"}, {"KITTY_WINDOW_ID", "1"}}, true, PictureMode::Symbols},
        {{{"TERM", "screen"}}, true, PictureMode::Symbols},
        {{{"TERM", "foot"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, true, PictureMode::Symbols},
        {{{"TERM", "dumb"}}, true, PictureMode::Symbols},
        {{{"TERM", "linux"}}, true, PictureMode::Symbols},
        {{}, true, PictureMode::Symbols},
        // The user's word beats everything.
        {{{"TERM", "tmux-256color"}, {"NIMBO_PICTURE", "sixel"}}, true, PictureMode::Sixel},
        {{{"TERM", "xterm-kitty"}, {"NIMBO_PICTURE", "symbols"}}, true, PictureMode::Symbols},
        {{{"TERM", "xterm"}, {"NIMBO_PICTURE", "kitty"}}, true, PictureMode::Kitty},
        {{{"TERM", "xterm"}, {"NIMBO_PICTURE", "fancy"}}, false, PictureMode::Symbols},
        {{{"TERM", "xterm-kitty"}, {"NIMBO_PICTURE", "window"}}, true, PictureMode::Window},
        // Where the terminal has no graphics, a desktop gets the picture in a window.
        {{{"TERM", "tmux-256color"}, {"DISPLAY", ":0"}}, true, PictureMode::Window},
        {{{"TERM", "screen"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, PictureMode::Window},
        {{{"TERM", "tmux-256color"}, {"DISPLAY", ""}}, true, PictureMode::Symbols},
        {{{"TERM", "xterm-256color"}, {"DISPLAY", ":0"}}, false, PictureMode::Window},
        {{{"TERM", "foot"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, PictureMode::Sixel},
        {{{"TERM", "tmux-256color"}, {"DISPLAY", ":0"}, {"NIMBO_PICTURE", "symbols"}}, true,
         PictureMode::Symbols},
    };
    for (const EnvironmentCase& c : cases) {
        // A missing variable gives nullptr and an empty one a pointer to an empty string, so the
        // two can be told apart. The pointers lead into the case's own map, which outlives the
        // call.
        auto lookup = [&](const char* name) -> const char* {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        // Starts as Kitty so that a call that leaves the mode unwritten fails the cases that
        // expect something else, the unsettled ones among them.
        PictureMode mode = PictureMode::Kitty;
        std::string described;
        for (const auto& variable : c.variables) described += variable.first + "=" + variable.second + " ";
        EXPECT_EQ(ModeFromEnvironment(lookup, &mode), c.settled) << described;
        EXPECT_EQ(mode, c.mode) << described;
    }
}

TEST(PictureModeTest, SixelIsReadFromTheFeatureList) {
    EXPECT_TRUE(AnswerListsSixel("\x1b[?62;4;6;22c"));
    EXPECT_TRUE(AnswerListsSixel("\x1b[?63;1;2;4c"));
    EXPECT_TRUE(AnswerListsSixel("typed\x1b[?64;4c"));
    EXPECT_FALSE(AnswerListsSixel("\x1b[?4;6c"));  // 4 as the device class is no feature
    // The 4 inside 14 must not count: features are compared as whole numbers.
    EXPECT_FALSE(AnswerListsSixel("\x1b[?62;14;22c"));
    EXPECT_FALSE(AnswerListsSixel("\x1b[?1;2c"));
    EXPECT_FALSE(AnswerListsSixel("\x1b[?62;4"));  // cut off
    EXPECT_FALSE(AnswerListsSixel(""));
}

TEST(PictureModeTest, CellSizeIsReadFromItsOwnAnswer) {
    struct Case {
        // The answer names the height before the width: 6;20;10 means cells 10 wide and 20 high.
        const char* answer;
        bool given;
        int width, height;
    } cases[] = {
        {"\x1b[6;20;10t\x1b[?62;4c", true, 10, 20},
        {"\x1b[?62;4c\x1b[6;17;8t", true, 8, 17},
        {"\x1b[?62;4c", false, 0, 0},  // a terminal that does not know the request
        {"\x1b[6;0;0t", false, 0, 0},
        {"\x1b[6;20t", false, 0, 0},
        {"\x1b[6;20;10", false, 0, 0},  // cut off
    };
    for (const Case& c : cases) {
        // Refused answers expect 0 here too, so a failed parse must not leave half a size behind.
        int width = 0, height = 0;
        // The + 1 skips the escape character, so a failure message does not send a live control
        // sequence to the terminal running the tests.
        EXPECT_EQ(AnswerGivesCellSize(c.answer, &width, &height), c.given) << c.answer + 1;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&terminal_, &slave_, nullptr, nullptr, nullptr), 0);
        tcgetattr(slave_, &before_);
    }
    void TearDown() override {
        close(terminal_);
        close(slave_);
    }
    // What the program side sent, as the terminal saw it.
    std::string Received() {
        std::string received;
        pollfd waiting = {terminal_, POLLIN, 0};
        char buffer[64];
        // A timeout of 0 makes poll return at once when nothing is waiting, so the loop ends
        // instead of blocking in read.
        while (poll(&waiting, 1, 0) > 0) {
            ssize_t count = read(terminal_, buffer, sizeof buffer);
            if (count <= 0) break;
            received.append(buffer, static_cast<size_t>(count));
        }
        return received;
    }
    void ExpectSettingsRestored() {
        termios after;
        tcgetattr(slave_, &after);
        EXPECT_EQ(after.c_lflag, before_.c_lflag);
        EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
        EXPECT_EQ(after.c_cc[VTIME], before_.c_cc[VTIME]);
    }

    int terminal_ = -1;
    int slave_ = -1;
    termios before_;
};

TEST_F(QueryTest, AnswerIsCollectedInPiecesUntilItsEnd) {
    std::thread terminal([&] {
        char request[8];
        size_t got = 0;
        // A read may return fewer bytes than asked for, so the request is gathered until all 8 are
        // there.
        while (got < sizeof request) {
            ssize_t count = read(terminal_, request + got, sizeof request - got);
            if (count <= 0) return;
            got += static_cast<size_t>(count);
        }
        if (std::string(request, 8) != "\x1b[16t\x1b[c") return;
        // The pauses fall inside sequences, and the size answer is complete at its t well before
        // the final c. Collecting has to go on past both the pauses and the first finished
        // sequence.
        write(terminal_, "\x1b[6;18;", 7);
        usleep(20000);
        write(terminal_, "9t\x1b[?62;", 8);
        usleep(20000);
        write(terminal_, "4;22c", 5);
    });
    std::string answer = QueryTerminal(slave_, 2000);
    // The thread has to be joined before its object is destroyed, also when the answer turns out
    // wrong.
    terminal.join();
    EXPECT_EQ(answer, "\x1b[6;18;9t\x1b[?62;4;22c");
    EXPECT_TRUE(AnswerListsSixel(answer));
    int width = 0, height = 0;
    EXPECT_TRUE(AnswerGivesCellSize(answer, &width, &height));
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 18);
    ExpectSettingsRestored();
}

TEST_F(QueryTest, SilentTerminalGivesNothingAfterTheTimeout) {
    std::string answer = QueryTerminal(slave_, 50);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Received(), "\x1b[16t\x1b[c");
    ExpectSettingsRestored();
}

TEST(PictureModeTest, NoQueryWithoutATerminal) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(QueryTerminal(pipeEnds[1], 50), "");
    // The read end shows whether anything was written: a single byte of a request would make poll
    // return 1 instead of 0.
    pollfd waiting = {pipeEnds[0], POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a request was written to something not a terminal";
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
}  // namespace vpc
