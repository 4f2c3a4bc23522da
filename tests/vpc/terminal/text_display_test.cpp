#include "platform/vpc/terminal/text_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/vpc/terminal/curses_screen.h"

namespace vpc {
namespace {

// What the terminal's side of the pty is given until it has been quiet for a while.
std::string Take(int master) {
    std::string taken;
    char buffer[4096];
    pollfd readable = {master, POLLIN, 0};
    while (poll(&readable, 1, 200) == 1) {
        ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        taken.append(buffer, static_cast<size_t>(count));
    }
    return taken;
}

// The kernel moves what was written on to the reading side's buffer a moment later, which makes
// room again: full is when a pass after that pause takes nothing more.
void FillUntilFull(int fd) {
    std::vector<char> block(4096, 'x');
    for (;;) {
        bool took = false;
        while (write(fd, block.data(), block.size()) > 0) took = true;
        if (!took) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ncurses on an 80x25 pty, as in the user's terminal.
class TerminalOnPty {
public:
    TerminalOnPty() {
        winsize size = {TextRows, TextColumns, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
        fcntl(master, F_SETFL, O_NONBLOCK);
        output_ = fdopen(slave, "w");
        input_ = std::fopen("/dev/null", "r");
        screen_ = OpenCursesScreen("screen", output_, input_);
        if (screen_ != nullptr) MakeFramesOneWrite();
    }
    ~TerminalOnPty() {
        if (screen_ != nullptr) {
            endwin();
            delscreen(screen_);
        }
        if (input_ != nullptr) std::fclose(input_);
        if (output_ != nullptr) std::fclose(output_);
        if (master >= 0) close(master);
    }
    bool Open() const { return screen_ != nullptr; }

    int master = -1, slave = -1;

private:
    FILE* output_ = nullptr;
    FILE* input_ = nullptr;
    SCREEN* screen_ = nullptr;
};

const EnvironmentLookup kNoEnvironment = [](const char*) -> const char* { return nullptr; };
const TextWindowAtTop kWindowBelowTheTop = [] { return false; };

TEST(TextDisplay, AFrameWaitsUntilTheTerminalHasTakenWhatItWasSent) {
    TerminalOnPty pty;
    ASSERT_TRUE(pty.Open());
    int master = pty.master;
    Machine machine;
    MachineScope scope(machine);
    TextDisplay display(machine, pty.slave, kNoEnvironment, kWindowBelowTheTop);
    const auto pastTheNextFrame = std::chrono::milliseconds(150);

    WriteConsoleText("first");
    display.Due();
    ASSERT_NE(Take(master).find("first"), std::string::npos);

    // The terminal stops reading: the pty fills up.
    int filler = open(ptsname(master), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(filler, 0);
    FillUntilFull(filler);
    WriteConsoleText(" second");
    std::this_thread::sleep_for(pastTheNextFrame);
    // The terminal reads again once the frame is over, or, should ncurses be waiting to write it,
    // after a while.
    std::mutex mutex;
    std::condition_variable frameOver;
    bool over = false;
    std::string takenMeanwhile;
    std::thread terminal([&] {
        std::unique_lock<std::mutex> lock(mutex);
        frameOver.wait_for(lock, std::chrono::seconds(2), [&] { return over; });
        takenMeanwhile = Take(master);
    });
    display.Due();
    {
        std::lock_guard<std::mutex> lock(mutex);
        over = true;
    }
    frameOver.notify_one();
    terminal.join();
    EXPECT_EQ(takenMeanwhile.find("second"), std::string::npos);

    // With the terminal caught up, the next frame shows it.
    std::this_thread::sleep_for(pastTheNextFrame);
    display.Due();
    EXPECT_NE(Take(master).find("second"), std::string::npos);

    close(filler);
}

std::string Lines(int count) {
    std::string lines;
    for (int line = 0; line < count; ++line) lines += "line " + std::to_string(line) + " of a stream\r\n";
    return lines;
}

// Lines that stream past are drawn less often than one that scrolls the window by itself, and
// that less often than a change within the screen.
TEST(TextDisplay, TheNextFrameComesLaterTheMoreRowsThisOneBroughtIn) {
    struct Case {
        std::string written;
        Nanos interval;
    };
    const Case cases[] = {
        {"more on the same line", 40 * kMillisecond},
        {"\r\na line", 100 * kMillisecond},
        {"\r\nfive\r\nlines\r\nat\r\nonce\r\nhere", 1000 * kMillisecond},
        // More than the screen holds: nothing shown before is left to scroll.
        {Lines(30), 1000 * kMillisecond},
    };
    TerminalOnPty pty;
    ASSERT_TRUE(pty.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Machine machine;
        MachineScope scope(machine);
        TextDisplay display(machine, pty.slave, kNoEnvironment, kWindowBelowTheTop);
        for (int line = 0; line < TextRows; ++line) {
            WriteConsoleText(("line " + std::to_string(line) + " of the full screen\r\n").c_str());
        }
        display.Due();
        Take(pty.master);
        WriteConsoleText(c.written.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Nanos before = machine.Clock().HostNow();
        display.Due();
        Nanos after = machine.Clock().HostNow();
        Take(pty.master);
        WriteConsoleText("!");
        EXPECT_GE(display.Deadline(), before + c.interval);
        EXPECT_LE(display.Deadline(), after + c.interval);
    }
}

// A display the machine's clock wakes, on host time.
class DisplayOnTheClock : public ::testing::Test {
protected:
    static MachineOptions OnHostTime() {
        MachineOptions options;
        options.manualClock = false;
        return options;
    }
    void SetUp() override {
        ASSERT_TRUE(pty.Open());
        machine.Clock().Attach(&display);
    }
    void TearDown() override { machine.Clock().Detach(&display); }

    TerminalOnPty pty;
    Machine machine{OnHostTime()};
    MachineScope scope{machine};
    TextDisplay display{machine, pty.slave, kNoEnvironment, kWindowBelowTheTop};
};

// A stream's frames wait for their interval while the machine has input to take; once it has
// waited a moment for more, what the line brought is drawn at once.
TEST_F(DisplayOnTheClock, AStreamIsDrawnAtOnceWhenTheLineGoesQuiet) {
    WriteConsoleText(Lines(TextRows).c_str());
    display.Due();
    Take(pty.master);
    WriteConsoleText(Lines(30).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display.Due();
    Take(pty.master);
    WriteConsoleText("the last line");

    // Waiting for a character due in 200 ms: more input is on its way.
    Nanos begun = machine.Clock().HostNow();
    machine.Clock().WaitUntil(machine.Now() + 200 * kMillisecond, kNever);
    EXPECT_EQ(Take(pty.master).find("the last line"), std::string::npos);
    EXPECT_LT(machine.Clock().HostNow() - begun, 900 * kMillisecond);

    // Waiting with nothing due: the frame comes a moment into the wait, long before its interval.
    begun = machine.Clock().HostNow();
    machine.Clock().WaitUntil(kNever, machine.Now() + 2 * kSecond);
    Nanos waited = machine.Clock().HostNow() - begun;
    EXPECT_NE(Take(pty.master).find("the last line"), std::string::npos);
    EXPECT_LT(waited, 500 * kMillisecond);
}

// A terminal that takes nothing more puts the frame off at the pace of changes within the screen,
// waiting for input or not: a waiting machine is not woken over and over for it.
TEST_F(DisplayOnTheClock, AFullTerminalPutsTheFrameOffWhileTheMachineWaitsForInput) {
    WriteConsoleText("first");
    display.Due();
    Take(pty.master);
    int filler = open(ptsname(pty.master), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(filler, 0);
    FillUntilFull(filler);
    WriteConsoleText(" second");

    Nanos begun = machine.Clock().HostNow();
    int waits = 0;
    while (machine.Clock().HostNow() - begun < 300 * kMillisecond) {
        machine.Clock().WaitUntil(kNever, machine.Now() + 2 * kSecond);
        ++waits;
    }
    EXPECT_LE(waits, 20);
    close(filler);
    Take(pty.master);
}

}  // namespace
}  // namespace vpc
