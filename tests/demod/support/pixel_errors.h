// How far a decoded picture is from the one sent: the share of the sent pixels that differ.
#pragma once
#include "platform/host/printer/bilevel_image.h"

namespace demod {

struct PixelErrors {
    double share = 1;  // of the sent picture's pixels; rows missing from the decode all differ
    int dx = 0;        // the decode's columns shifted (around the row) and rows
    int dy = 0;        // shifted by this much matched best
};

// The best match with the decode shifted by up to `maxDx` columns and `maxDy` rows.
PixelErrors ComparePictures(const vpc::BilevelImage& sent, const vpc::BilevelImage& decoded,
                            int maxDx = 0, int maxDy = 0);

}  // namespace demod
