// Where black and white really are (Hz from the centre), followed as the picture comes in:
// the carrier, midway between them, is both the offset AFC retunes by and the threshold that
// slices the picture. They lie a shift apart; the one the picture holds more of (a chart's
// paper) is measured, as the other comes mostly in thin strokes that never quite reach it.
#pragma once
#include <cstddef>

namespace demod {

class LevelTracker {
public:
    explicit LevelTracker(double shiftHz) : shiftHz_(shiftHz) {}

    // Black and white half a shift either side of `carrierHz`.
    void Centre(double carrierHz) { carrier_ = carrierHz; }
    // Black at `blackHz`, white a shift above.
    void SetBlack(double blackHz) { Centre(blackHz + shiftHz_ / 2); }
    // Moves the levels toward where a row's pixels show them.
    void Follow(const float* hz, size_t count);

    double Carrier() const { return carrier_; }
    double Black() const { return carrier_ - shiftHz_ / 2; }
    double White() const { return carrier_ + shiftHz_ / 2; }
    // 0 at black, 1 at white.
    double Level(double hz) const { return (hz - Black()) / shiftHz_; }

private:
    double shiftHz_;
    double carrier_ = 0;
};

}  // namespace demod
