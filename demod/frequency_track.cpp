#include "demod/frequency_track.h"

#include <cmath>

namespace demod {
namespace {

// Dropping old samples moves the rest; doing it in large steps keeps that cheap.
constexpr int64_t kReleaseStep = 1 << 16;

}  // namespace

void FrequencyTrack::Append(const float* hz, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        samples_.push_back(hz[i]);
        sums_.push_back(sums_.back() + hz[i]);
    }
}

double FrequencyTrack::SumTo(double position) const {
    double whole = std::floor(position);
    size_t index = static_cast<size_t>(static_cast<int64_t>(whole) - begin_);
    double sum = sums_[index];
    if (index < samples_.size()) sum += (position - whole) * samples_[index];
    return sum;
}

double FrequencyTrack::Mean(double from, double to) const {
    return (SumTo(to) - SumTo(from)) / (to - from);
}

void FrequencyTrack::Release(int64_t index) {
    int64_t drop = index - begin_;
    if (drop < kReleaseStep) return;
    samples_.erase(samples_.begin(), samples_.begin() + drop);
    sums_.erase(sums_.begin(), sums_.begin() + drop);
    begin_ = index;
}

}  // namespace demod
