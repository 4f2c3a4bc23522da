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

TEST(TextDisplay, AFrameWaitsUntilTheTerminalHasTakenWhatItWasSent) {
    int master = -1, slave = -1;
    winsize size = {TextRows, TextColumns, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    FILE* output = fdopen(slave, "w");
    FILE* input = std::fopen("/dev/null", "r");
    SCREEN* screen = OpenCursesScreen("screen", output, input);
    ASSERT_NE(screen, nullptr);
    MakeFramesOneWrite();
    Machine machine;
    MachineScope scope(machine);
    TextDisplay display(machine, slave, [](const char*) -> const char* { return nullptr; });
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
    endwin();
    delscreen(screen);
    std::fclose(input);
    std::fclose(output);
    close(master);
}

}  // namespace
}  // namespace vpc
