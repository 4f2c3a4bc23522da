#include "demod/level_tracker.h"

#include <algorithm>
#include <cmath>

namespace demod {
namespace {

// A sample counts for a level within a quarter shift of it: a window symmetrical about the
// level, so that noise, which spreads evenly both ways, does not pull it.
constexpr double kWindowShare = 0.25;
// Per row: a carrier that moves settles within about ten rows (five seconds at 120 lpm).
constexpr double kGain = 0.1;
constexpr size_t kFewestSamples = 16;
// Black and white never lie much closer or farther apart than the shift says.
constexpr double kNarrowest = 0.75;
constexpr double kWidest = 1.25;

}  // namespace

LevelTracker::LevelTracker(double shiftHz) : shiftHz_(shiftHz) { Centre(0); }

void LevelTracker::Centre(double carrierHz) {
    black_ = carrierHz - shiftHz_ / 2;
    white_ = carrierHz + shiftHz_ / 2;
}

void LevelTracker::Follow(const float* hz, size_t count) {
    const double window = kWindowShare * shiftHz_;
    double blackError = 0, whiteError = 0;
    size_t blacks = 0, whites = 0;
    for (size_t i = 0; i < count; ++i) {
        if (std::fabs(hz[i] - black_) < window) {
            blackError += hz[i] - black_;
            ++blacks;
        } else if (std::fabs(hz[i] - white_) < window) {
            whiteError += hz[i] - white_;
            ++whites;
        }
    }
    if (blacks >= kFewestSamples) black_ += kGain * blackError / blacks;
    if (whites >= kFewestSamples) white_ += kGain * whiteError / whites;
    double middle = Carrier();
    double half = std::clamp(white_ - black_, kNarrowest * shiftHz_, kWidest * shiftHz_) / 2;
    black_ = middle - half;
    white_ = middle + half;
}

}  // namespace demod
