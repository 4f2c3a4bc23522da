/*
 * Sizes the picture in steps of 8x6 pixels, taking the smaller count that width and height allow,
 * then turns the pixels back into cells.
 */
#include "platform/vpc/terminal/picture/picture_fit.h"

#include <algorithm>

#include "platform/pc/screens.h"

namespace vpc {
namespace {

// 8n x 6n pixels is 4:3 for any n; n = 80 is the picture's own size.
const int kStepWidth = 8;
const int kStepHeight = 6;
const int kWholeSize = PictureWidth / kStepWidth;

int CellsReached(int pixels, int cell) { return (pixels + cell - 1) / cell; }

}  // namespace

PictureFit FitPicture(int columns, int rows, int cellWidth, int cellHeight) {
    int steps = std::min(columns * cellWidth / kStepWidth, rows * cellHeight / kStepHeight);
    // With 200x60 cells of 10x20 pixels, min(250, 200) gives 200 steps, cut to 160: 1280x960.
    // Below 80 steps any count stands.
    if (steps >= kWholeSize) steps -= steps % kWholeSize;
    steps = std::max(steps, 1);
    PictureFit fit;
    fit.width = steps * kStepWidth;
    fit.height = steps * kStepHeight;
    fit.columns = std::max(1, std::min(columns, CellsReached(fit.width, cellWidth)));
    fit.rows = std::max(1, std::min(rows, CellsReached(fit.height, cellHeight)));
    return fit;
}

}  // namespace vpc
