// The 640x480 bilevel picture averaged onto a terminal's cells, 8x8 grey samples a cell (the
// grid chafa matches its symbols against), so that every cell depends on its own samples alone
// and any set of cells can be rendered apart from the rest.
#pragma once
#include <cstdint>
#include <vector>

namespace vpc {

const int kSamplesPerCell = 64;

// Cells [left, right) x [top, bottom); empty when right <= left or bottom <= top.
struct CellArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

class CellSampler {
public:
    // Sets the terminal size the samples are for.
    void Prepare(int columns, int rows);

    // The cells whose samples take in any of the pixels [firstX, lastX] x [firstY, lastY].
    CellArea Covering(int firstX, int lastX, int firstY, int lastY) const;

    // Writes the samples of the cells in `area` into `samples`, kSamplesPerCell bytes for each
    // cell of the area in row order (0 black, 255 white).
    void Sample(const uint8_t* videoMemory, CellArea area, uint8_t* samples);

private:
    // For each output sample along one axis: the source pixels it covers and how much of each.
    struct Axis {
        int sourceSize = 0, outputSize = 0;
        std::vector<int> first, count, weightStart;
        std::vector<uint16_t> weights;
        bool oneSourceEach = false;  // every sample within one source pixel
        void Prepare(int source, int output);
        int FirstCovering(int pixel) const;
        int LastCovering(int pixel) const;
    };

    // The samples of cells [left, right) of cell row `row`, into `samples` in order.
    void SampleRow(const uint8_t* videoMemory, int left, int right, int row, uint8_t* samples);
    // One source row's pixels filtered across, into the sums of samples [firstX, firstX + width).
    void SumAcross(const uint8_t* pixels, int firstX, int width, uint16_t* sums) const;

    int columns_ = 0, rows_ = 0;
    Axis across_, down_;
    // Source rows filtered across, then output rows filtered down, for the cells being sampled. A
    // sum across is at most the picture's width (the weights of a sample add up to it).
    std::vector<uint16_t> rowSums_;
    std::vector<uint32_t> columnSums_;
};

}  // namespace vpc
