#include "tests/demod/support/pixel_errors.h"

namespace demod {
namespace {

long Differing(const vpc::BilevelImage& sent, const vpc::BilevelImage& decoded, int dx, int dy) {
    long differing = 0;
    for (int y = 0; y < sent.height; ++y) {
        int row = y + dy;
        if (row < 0 || row >= decoded.height || decoded.width != sent.width) {
            differing += sent.width;
            continue;
        }
        for (int x = 0; x < sent.width; ++x) {
            int column = ((x + dx) % sent.width + sent.width) % sent.width;
            differing += sent.White(x, y) != decoded.White(column, row);
        }
    }
    return differing;
}

}  // namespace

PixelErrors ComparePictures(const vpc::BilevelImage& sent, const vpc::BilevelImage& decoded,
                            int maxDx, int maxDy) {
    PixelErrors best;
    long fewest = -1;
    for (int dy = -maxDy; dy <= maxDy; ++dy) {
        for (int dx = -maxDx; dx <= maxDx; ++dx) {
            long differing = Differing(sent, decoded, dx, dy);
            if (fewest < 0 || differing < fewest) {
                fewest = differing;
                best.dx = dx;
                best.dy = dy;
            }
        }
    }
    best.share = double(fewest) / (double(sent.width) * sent.height);
    return best;
}

}  // namespace demod
