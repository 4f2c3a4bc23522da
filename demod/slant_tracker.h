// The line length from the picture itself, for pictures without phasing: neighbouring rows look
// alike, so the shift that best lays each row over the one before is how far they slant.
#pragma once
#include <optional>
#include <vector>

namespace demod {

class SlantTracker {
public:
    // A row's pixels (Hz), sampled with `line` samples a line; now and then a better line length.
    std::optional<double> Follow(const std::vector<float>& pixels, double line);

private:
    static constexpr int kMaxLag = 3;
    std::vector<float> previous_;
    double correlations_[2 * kMaxLag + 1] = {};
    double energy_ = 0;
    int rows_ = 0;
};

}  // namespace demod
