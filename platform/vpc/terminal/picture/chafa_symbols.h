// Chafa's choice of block symbol and colours for cells given as 8x8 grey samples. The choice
// depends on the samples alone, so it is remembered: flat areas and repeated patterns, which make
// up most of a chart, cost chafa nothing after their first time.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vpc/terminal/picture/terminal_cells.h"

typedef struct ChafaCanvas ChafaCanvas;

namespace vpc {

class ChafaSymbols {
public:
    ChafaSymbols() = default;
    ~ChafaSymbols();
    ChafaSymbols(const ChafaSymbols&) = delete;
    ChafaSymbols& operator=(const ChafaSymbols&) = delete;

    // For each entry of `samples` (kSamplesPerCell bytes), the cell that shows it.
    void Pick(const std::vector<const uint8_t*>& samples, TerminalCell* cells);

private:
    void PrepareCanvas(int columns, int rows);
    void Render(const std::vector<const uint8_t*>& samples, TerminalCell* cells);
    void RenderStrip(const uint8_t* const* samples, int count, TerminalCell* cells);

    ChafaCanvas* canvas_ = nullptr;
    int canvasColumns_ = 0;
    int canvasRows_ = 0;
    std::vector<uint32_t> pixels_;
    std::unordered_map<std::string, TerminalCell> known_;
};

}  // namespace vpc
