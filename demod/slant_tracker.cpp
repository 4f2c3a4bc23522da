#include "demod/slant_tracker.h"

#include <cmath>
#include <numeric>

namespace demod {
namespace {

// Rows summed for one estimate: enough that a row's own detail averages out.
constexpr int kRowsPerEstimate = 16;
// The best shift must explain this share of the rows' variation, or the picture has too little
// detail (a blank stretch, noise) to say anything.
constexpr double kLeastLikeness = 0.3;

std::vector<double> WithoutMean(const std::vector<float>& row) {
    double mean = std::accumulate(row.begin(), row.end(), 0.0) / row.size();
    std::vector<double> centred(row.size());
    for (size_t i = 0; i < row.size(); ++i) centred[i] = row[i] - mean;
    return centred;
}

}  // namespace

std::optional<double> SlantTracker::Follow(const std::vector<float>& pixels, double line) {
    std::vector<float> previous = std::move(previous_);
    previous_ = pixels;
    if (previous.size() != pixels.size()) return std::nullopt;

    const std::vector<double> before = WithoutMean(previous), now = WithoutMean(pixels);
    const int width = int(now.size());
    for (int lag = -kMaxLag; lag <= kMaxLag; ++lag) {
        for (int x = kMaxLag; x < width - kMaxLag; ++x) {
            correlations_[lag + kMaxLag] += before[x] * now[x + lag];
        }
    }
    for (int x = kMaxLag; x < width - kMaxLag; ++x) energy_ += before[x] * before[x];
    if (++rows_ < kRowsPerEstimate) return std::nullopt;

    int best = 1;
    for (int i = 2; i < 2 * kMaxLag; ++i) {
        if (correlations_[i] > correlations_[best]) best = i;
    }
    double left = correlations_[best - 1], peak = correlations_[best], right = correlations_[best + 1];
    bool clear = peak > kLeastLikeness * energy_ && peak >= left && peak >= right;
    double curvature = left - 2 * peak + right;
    double shift = best - kMaxLag + (curvature < 0 ? (left - right) / (2 * curvature) : 0);
    rows_ = 0;
    energy_ = 0;
    for (double& correlation : correlations_) correlation = 0;
    // Content that moves right by `shift` pixels a row: each line is that much longer.
    if (!clear) return std::nullopt;
    return line * (1 + shift / width);
}

}  // namespace demod
