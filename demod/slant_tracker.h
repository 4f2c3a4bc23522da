// The line length from the picture itself, for pictures without phasing. A chart's vertical
// lines (meridians, frames) run down the whole picture, so a row laid over one from a few
// seconds before matches best shifted by the slant that built up in between.
#pragma once
#include <optional>
#include <vector>

namespace demod {

class SlantTracker {
public:
    // A row's pixels (Hz), sampled with `line` samples a line; now and then a better line length.
    std::optional<double> Follow(const std::vector<float>& pixels, double line);

private:
    static constexpr int kMaxLag = 8;
    std::vector<std::vector<double>> earlier_;  // this round's first rows, less their mean
    double correlations_[2 * kMaxLag + 1] = {};
    double energy_ = 0;
    int rows_ = 0;  // into this round
};

}  // namespace demod
