#include "demod/noise_blanker.h"

#include <algorithm>
#include <cmath>

#include "demod/rates.h"

namespace demod {
namespace {

// Noise of a third of what is heard in the band or more: the discriminator's frequency no
// longer follows the carrier. In a channel that noisy all along, only what stands well above
// its usual noise.
constexpr double kBuriedNoise = 0.3;
constexpr double kAboveTypical = 8;
// A crash's noise dies away below the mark a little before the frequency is clean again.
constexpr int kHangover = 8;
constexpr double kTypicalShare = 1.0 / kFrequencyRate;
constexpr size_t kHistory = 2 * size_t(NominalLineSamples(60));

}  // namespace

NoiseBlanker::NoiseBlanker() : history_(kHistory, 0.0f) {}

bool NoiseBlanker::Buried(float noise) {
    if (noise > std::max(kBuriedNoise, kAboveTypical * typical_)) {
        buriedFor_ = kHangover;
    } else if (buriedFor_ > 0) {
        --buriedFor_;
    } else {
        typical_ += kTypicalShare * (noise - typical_);
    }
    return buriedFor_ > 0;
}

void NoiseBlanker::Process(float* hz, const float* noise, size_t count, double line) {
    const int64_t back = std::min(int64_t(std::llround(line)), int64_t(kHistory) - 1);
    for (size_t i = 0; i < count; ++i) {
        if (Buried(noise[i]) && engaged_ && written_ >= back) {
            hz[i] = history_[size_t((written_ - back) % int64_t(kHistory))];
        }
        history_[size_t(written_ % int64_t(kHistory))] = hz[i];
        ++written_;
    }
}

}  // namespace demod
