// One redraw of the picture in symbols mode, and the scroll's move through video memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "platform/host/machine/machine.h"
#include "platform/host/picture/chafa_picture_view.h"

namespace {

// Something like a weather chart: lines and blotches rather than one flat colour.
std::vector<uint8_t> ChartLikePicture() {
    std::vector<uint8_t> picture(38400);
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 80; ++column) {
            bool land = (row / 40 + column / 7) % 3 == 0;
            bool line = row % 60 == 0 || column % 10 == 0;
            picture[row * 80 + column] = line ? 0x00 : land ? 0xAA : 0xFF;
        }
    }
    return picture;
}

void DrawSymbols(benchmark::State& state) {
    int columns = static_cast<int>(state.range(0));
    int rows = static_cast<int>(state.range(1));
    int terminal = open("/dev/null", O_WRONLY);
    vpc::ChafaPictureView view(terminal, vpc::PictureMode::Symbols);
    std::vector<uint8_t> picture = ChartLikePicture();
    std::vector<vpc::TextCell> text(80 * 25, vpc::TextCell{' ', 0x07});
    for (auto _ : state) {
        // A reception changes a row or two between redraws.
        picture[state.iterations() % 38400] ^= 0xFF;
        view.Draw(picture.data(), text.data(), columns, rows);
    }
    close(terminal);
}
BENCHMARK(DrawSymbols)->Args({80, 25})->Args({200, 60})->Unit(benchmark::kMillisecond);

void MoveVideoMemory(benchmark::State& state) {
    vpc::Machine machine;
    vpc::MachineScope scope(machine);
    SetVideoMode(VideoModeGraphics);
    for (auto _ : state) {
        MoveBytes(FarPointerAt(VideoMemory(), 80), VideoMemory(), 38400);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 38400);
}
BENCHMARK(MoveVideoMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
