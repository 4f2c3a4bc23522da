// The samples of a cell: each the average of the picture's pixels under it, rounded, whatever the
// terminal's size and whichever cells are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/picture/cell_sampler.h"

namespace vpc {
namespace {

// How much of [first, first + length) lies in [other, other + otherLength).
long Overlap(long first, long length, long other, long otherLength) {
    return std::max(0L, std::min(first + length, other + otherLength) - std::max(first, other));
}

// Sample (x, y) of a picture on `columns` x `rows` cells, from every pixel it covers: pixel and
// sample spans on a common scale, the pixel's share its overlap.
uint8_t AverageUnder(const std::vector<uint8_t>& picture, int columns, int rows, int x, int y) {
    const long across = columns * 8L, down = rows * 8L;
    const long full = static_cast<long>(PictureWidth) * PictureHeight;
    long sum = 0;
    for (long py = y * PictureHeight / down; py * down < (y + 1L) * PictureHeight; ++py) {
        long height = Overlap(py * down, down, y * long{PictureHeight}, PictureHeight);
        for (long px = x * PictureWidth / across; px * across < (x + 1L) * PictureWidth; ++px) {
            bool white = (picture[py * (PictureWidth / 8) + px / 8] >> (7 - px % 8)) & 1;
            if (white) sum += height * Overlap(px * across, across, x * long{PictureWidth}, PictureWidth);
        }
    }
    return static_cast<uint8_t>((sum * 255 + full / 2) / full);
}

TEST(CellSamplerTest, EachSampleIsTheAverageOfThePixelsUnderIt) {
    std::mt19937 random(5);
    std::vector<uint8_t> picture(PictureWidth / 8 * PictureHeight);
    for (uint8_t& byte : picture) byte = static_cast<uint8_t>(random());
    struct Case {
        int columns, rows;
        CellArea area;
    };
    // 80 columns put a sample on one pixel each; the others spread it over two or more.
    for (const Case& c : {Case{80, 25, {0, 0, 80, 25}}, Case{80, 25, {3, 2, 9, 5}},
                          Case{100, 30, {0, 0, 100, 30}}, Case{200, 60, {150, 40, 200, 60}},
                          Case{57, 19, {0, 0, 57, 19}}}) {
        CellSampler sampler;
        sampler.Prepare(c.columns, c.rows);
        int width = c.area.right - c.area.left;
        std::vector<uint8_t> samples(static_cast<size_t>(width) * (c.area.bottom - c.area.top) *
                                     kSamplesPerCell);
        sampler.Sample(picture.data(), c.area, samples.data());
        int wrong = 0;
        for (int row = c.area.top; row < c.area.bottom; ++row) {
            for (int column = c.area.left; column < c.area.right; ++column) {
                const uint8_t* cell = &samples[((row - c.area.top) * width + column - c.area.left) *
                                               size_t{kSamplesPerCell}];
                for (int k = 0; k < kSamplesPerCell; ++k) {
                    uint8_t wanted = AverageUnder(picture, c.columns, c.rows, column * 8 + k % 8,
                                                  row * 8 + k / 8);
                    if (cell[k] != wanted && wrong++ < 3) {
                        ADD_FAILURE() << c.columns << "x" << c.rows << ", cell " << column << ","
                                      << row << ", sample " << k << ": " << int{cell[k]}
                                      << " rather than " << int{wanted};
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.columns << "x" << c.rows;
    }
}

}  // namespace
}  // namespace vpc
