#include "demod/level_tracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace demod {
namespace {

// Samples within a quarter shift of a level count for it, to tell which level the row holds
// most of. That level is then the median of the samples within an eighth of a shift of it: a
// window symmetrical about the level, so that noise, which spreads evenly both ways, does not
// move it; narrow, so that a grey the chart holds much of (a quarter shift from white, say)
// does not draw the level towards it, and on, for good; a median, not a mean, so that the
// pixels at edges, half-way to the other level, do not either.
constexpr double kWindowShare = 0.25;
constexpr double kLevelShare = 0.125;
// Per row: a carrier that moves settles within about ten rows (five seconds at 120 lpm).
constexpr double kGain = 0.1;
constexpr size_t kFewestSamples = 16;

}  // namespace

void LevelTracker::Follow(const float* hz, size_t count) {
    std::vector<float> blacks, whites;
    for (size_t i = 0; i < count; ++i) {
        if (std::fabs(hz[i] - Black()) < kWindowShare * shiftHz_) blacks.push_back(hz[i]);
        if (std::fabs(hz[i] - White()) < kWindowShare * shiftHz_) whites.push_back(hz[i]);
    }
    const bool white = whites.size() >= blacks.size();
    const double level = white ? White() : Black();
    std::vector<float>& near = white ? whites : blacks;
    near.erase(std::remove_if(near.begin(), near.end(),
                              [&](float sample) {
                                  return std::fabs(sample - level) >= kLevelShare * shiftHz_;
                              }),
               near.end());
    if (near.size() < kFewestSamples) return;
    std::nth_element(near.begin(), near.begin() + near.size() / 2, near.end());
    carrier_ += kGain * (near[near.size() / 2] - level);
}

}  // namespace demod
