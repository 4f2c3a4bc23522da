// Where black and white really are (Hz from the centre), followed as the picture comes in: their
// midpoint is both the carrier's offset for AFC and the threshold that slices the picture.
#pragma once
#include <cstddef>

namespace demod {

class LevelTracker {
public:
    explicit LevelTracker(double shiftHz);

    // Black and white half a shift either side of `carrierHz`.
    void Centre(double carrierHz);
    // Black at `blackHz`, white a shift above.
    void SetBlack(double blackHz) { Centre(blackHz + shiftHz_ / 2); }
    // Moves each level toward the samples that lie near it: a row's pixels at a time.
    void Follow(const float* hz, size_t count);

    double Carrier() const { return (black_ + white_) / 2; }
    double Black() const { return black_; }
    double White() const { return white_; }
    // 0 at black, 1 at white.
    double Level(double hz) const { return (hz - black_) / (white_ - black_); }

private:
    double shiftHz_;
    double black_;
    double white_;
};

}  // namespace demod
