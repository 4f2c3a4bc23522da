#include "platform/pc/screens.h"
#include "platform/vpc/terminal/picture/cell_sampler.h"

#include <algorithm>
#include <cstring>

namespace vpc {
namespace {

const int kBytesPerRow = PictureWidth / 8;
const int kCellSide = 8;

// The eight pixels of a byte as 0 and 1, leftmost first.
struct PixelTable {
    uint8_t pixels[256][8];
    PixelTable() {
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit) pixels[byte][bit] = (byte >> (7 - bit)) & 1;
        }
    }
};

// Pixels [first, end) of row y, at their own places in `pixels`, and those around them up to
// whole bytes.
void ExpandRow(const uint8_t* videoMemory, int y, int first, int end, uint8_t* pixels) {
    static const PixelTable table;
    const uint8_t* row = videoMemory + y * kBytesPerRow;
    for (int column = first / 8; column * 8 < end; ++column) {
        std::memcpy(pixels + column * 8, table.pixels[row[column]], 8);
    }
}

}  // namespace

// Source pixel i spans [i * output, (i + 1) * output) and output sample j spans
// [j * source, (j + 1) * source) on a common scale: the weights are the overlaps, and they add up
// to `source` for every sample.
void CellSampler::Axis::Prepare(int source, int output) {
    sourceSize = source;
    outputSize = output;
    first.assign(output, 0);
    count.assign(output, 0);
    weightStart.assign(output, 0);
    weights.clear();
    for (int j = 0; j < output; ++j) {
        long begin = static_cast<long>(j) * source;
        long end = begin + source;
        first[j] = static_cast<int>(begin / output);
        weightStart[j] = static_cast<int>(weights.size());
        for (int i = first[j]; static_cast<long>(i) * output < end; ++i) {
            long overlap = std::min(end, static_cast<long>(i + 1) * output) -
                           std::max(begin, static_cast<long>(i) * output);
            weights.push_back(static_cast<uint16_t>(overlap));
        }
        count[j] = static_cast<int>(weights.size()) - weightStart[j];
    }
    oneSourceEach = std::all_of(count.begin(), count.end(), [](int pixels) { return pixels == 1; });
}

int CellSampler::Axis::FirstCovering(int pixel) const {
    return static_cast<int>(static_cast<long>(pixel) * outputSize / sourceSize);
}

int CellSampler::Axis::LastCovering(int pixel) const {
    long end = static_cast<long>(pixel + 1) * outputSize;
    return static_cast<int>((end + sourceSize - 1) / sourceSize) - 1;
}

void CellSampler::Prepare(int columns, int rows) {
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    across_.Prepare(PictureWidth, columns * kCellSide);
    down_.Prepare(PictureHeight, rows * kCellSide);
}

CellArea CellSampler::Covering(int firstX, int lastX, int firstY, int lastY) const {
    CellArea area;
    area.left = across_.FirstCovering(firstX) / kCellSide;
    area.right = across_.LastCovering(lastX) / kCellSide + 1;
    area.top = down_.FirstCovering(firstY) / kCellSide;
    area.bottom = down_.LastCovering(lastY) / kCellSide + 1;
    return area;
}

void CellSampler::Sample(const uint8_t* videoMemory, CellArea area, uint8_t* samples) {
    if (area.Empty()) return;
    // A cell row at a time: the source rows filtered across are then a row's, not a whole
    // picture's (a megabyte).
    size_t rowBytes = static_cast<size_t>(area.right - area.left) * kSamplesPerCell;
    for (int row = area.top; row < area.bottom; ++row) {
        SampleRow(videoMemory, area.left, area.right, row, samples + (row - area.top) * rowBytes);
    }
}

// The tables are read through plain pointers: the sums written would otherwise make the compiler
// read them again each time.
void CellSampler::SumAcross(const uint8_t* pixels, int firstX, int width, uint16_t* sums) const {
    const int* first = across_.first.data() + firstX;
    if (across_.oneSourceEach) {
        // 80 columns, or a multiple: a sample takes its whole weight from one pixel.
        const uint16_t weight = static_cast<uint16_t>(across_.sourceSize);
        for (int x = 0; x < width; ++x) sums[x] = static_cast<uint16_t>(weight * pixels[first[x]]);
        return;
    }
    const int* count = across_.count.data() + firstX;
    const int* start = across_.weightStart.data() + firstX;
    const uint16_t* weights = across_.weights.data();
    for (int x = 0; x < width; ++x) {
        const uint16_t* weight = weights + start[x];
        const uint8_t* pixel = pixels + first[x];
        uint32_t sum = 0;
        for (int k = 0; k < count[x]; ++k) sum += weight[k] * pixel[k];
        sums[x] = static_cast<uint16_t>(sum);
    }
}

void CellSampler::SampleRow(const uint8_t* videoMemory, int left, int right, int row,
                            uint8_t* samples) {
    int firstX = left * kCellSide, endX = right * kCellSide;
    int firstJ = row * kCellSide, endJ = firstJ + kCellSide;
    int firstSource = down_.first[firstJ];
    int endSource = down_.first[endJ - 1] + down_.count[endJ - 1];
    int width = endX - firstX;
    int firstPixel = across_.first[firstX];
    int endPixel = across_.first[endX - 1] + across_.count[endX - 1];

    // Across first, for every source row the area's samples reach.
    rowSums_.resize(static_cast<size_t>(endSource - firstSource) * width);
    uint8_t pixels[PictureWidth];
    for (int y = firstSource; y < endSource; ++y) {
        ExpandRow(videoMemory, y, firstPixel, endPixel, pixels);
        SumAcross(pixels, firstX, width, &rowSums_[static_cast<size_t>(y - firstSource) * width]);
    }

    // Then down, into each cell's own 8x8 block.
    const uint32_t full = static_cast<uint32_t>(PictureWidth) * PictureHeight;
    columnSums_.resize(width);
    uint32_t* columnSums = columnSums_.data();
    for (int j = firstJ; j < endJ; ++j) {
        std::fill(columnSums, columnSums + width, 0);
        const uint16_t* weight = &down_.weights[down_.weightStart[j]];
        for (int k = 0, count = down_.count[j]; k < count; ++k) {
            const uint16_t* sums =
                &rowSums_[static_cast<size_t>(down_.first[j] - firstSource + k) * width];
            uint32_t w = weight[k];
            for (int x = 0; x < width; ++x) columnSums[x] += w * sums[x];
        }
        uint8_t* cellRow = samples + (j - firstJ) * kCellSide;
        for (int x = firstX; x < endX; ++x) {
            cellRow[(x - firstX) / kCellSide * kSamplesPerCell + x % kCellSide] =
                static_cast<uint8_t>((columnSums[x - firstX] * 255 + full / 2) / full);
        }
    }
}

}  // namespace vpc
