// Chafa's choice of block symbol and colours for cells given as 8x8 grey samples. The choice
// depends on the samples alone, so it is remembered: flat areas and repeated patterns, which make
// up most of a chart, cost chafa nothing after their first time.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/vpc/terminal/picture/cell_sampler.h"
#include "platform/vpc/terminal/picture/recent_cells.h"
#include "platform/vpc/terminal/picture/terminal_cells.h"

typedef struct ChafaCanvas ChafaCanvas;

namespace vpc {

class ChafaSymbols {
public:
    ChafaSymbols();
    ~ChafaSymbols();
    ChafaSymbols(const ChafaSymbols&) = delete;
    ChafaSymbols& operator=(const ChafaSymbols&) = delete;

    // The cell that shows `samples` (kSamplesPerCell bytes), into `*cell` by the next Finish at
    // the latest: cells not known yet go to chafa together. `samples` may change once this
    // returns; `cell` must stay where it is.
    void Pick(const uint8_t* samples, TerminalCell* cell);
    // Has chafa pick the cells not known yet, and writes every cell picked since the last Finish.
    void Finish();

private:
    struct Canvas {
        int columns, rows;
        ChafaCanvas* canvas;
    };

    struct Waiting {
        TerminalCell* cell;
        int place;
    };
    ChafaCanvas* CanvasOf(int columns, int rows);
    void Render(const std::vector<const uint8_t*>& samples, TerminalCell* cells);
    void RenderStrip(const uint8_t* const* samples, int count, TerminalCell* cells);

    // The last two strip shapes' canvases, the latest first: a whole strip's and a draw's last,
    // whose size changes from draw to draw. A canvas is some 21 KB; a new one costs chafa about
    // what a few cells do.
    std::vector<Canvas> canvases_;
    std::vector<uint32_t> pixels_;
    RecentCells known_;
    std::vector<Waiting> waiting_;
    std::vector<int> unknownPlaces_;
};

}  // namespace vpc
