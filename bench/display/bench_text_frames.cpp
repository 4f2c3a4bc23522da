// Frames of the text screen while lines stream in, as the terminal benchmark sends them (79
// characters and CR LF at 3840 bytes a second, a frame a second as while lines stream past, for
// an 80x25 tmux pane's terminal): the cells handed to ncurses and its update, into a file. "bytes" is what a frame sends to the
// terminal. Back to back, with the caches warm: a frame in the program costs two to three times
// as much.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/text_screen.h"
#include "platform/console.h"
#include "platform/pc/screens.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/curses_screen.h"
#include "platform/vpc/terminal/curses_text_cells.h"
#include "platform/vpc/terminal/text_colors.h"

namespace {

const int kBytesPerFrame = 3840;

std::string NumberedLine(int n) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d ", n);
    std::string line = number;
    for (int k = 0; k < 72; ++k) line += static_cast<char>('a' + (n + k) % 26);
    return line + "\r\n";
}

void TextFrames(benchmark::State& state) {
    vpc::Machine machine;
    vpc::MachineScope scope(machine);
    FILE* terminal = std::tmpfile();
    // A file has no size of its own: the pane's, not terminfo's 24 lines.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    FILE* keys = std::fopen("/dev/null", "r");
    SCREEN* screen = vpc::OpenCursesScreen("tmux-256color", terminal, keys);
    vpc::MakeFramesOneWrite();
    start_color();
    vpc::PrepareTextColors();
    vpc::CursesTextCells cells;
    vpc::ScreenView view{0, 0, TextRows, TextColumns};
    // The header above, the lines in the window below it.
    TextAttribute = 15;
    for (int row = 0; row < 4; ++row) WriteConsoleText("A header row in bright white\r\n");
    TextAttribute = 7;
    SetTextWindow(1, 5, TextColumns, TextRows);
    std::string stream;
    int next = 0;
    for (auto _ : state) {
        while (stream.size() < kBytesPerFrame) stream += NumberedLine(next++);
        for (int k = 0; k < kBytesPerFrame; ++k) WriteConsoleChar(static_cast<uint8_t>(stream[k]));
        stream.erase(0, kBytesPerFrame);
        cells.Draw(machine.Memory() + vpc::kTextMemoryAddress, view);
        move(CursorRow(), CursorColumn());
        refresh();
    }
    struct stat written {};
    fstat(fileno(terminal), &written);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(written.st_size), benchmark::Counter::kAvgIterations);
    endwin();
    delscreen(screen);
    std::fclose(keys);
    std::fclose(terminal);
}
BENCHMARK(TextFrames)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
