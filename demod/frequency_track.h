// The discriminator's output under absolute sample numbers, with its running sum, so that the
// mean over any stretch (fractional ends included) costs two look-ups.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace demod {

class FrequencyTrack {
public:
    void Append(const float* hz, size_t count);

    int64_t Begin() const { return begin_; }
    int64_t End() const { return begin_ + static_cast<int64_t>(samples_.size()); }
    float At(int64_t index) const { return samples_[static_cast<size_t>(index - begin_)]; }
    const float* From(int64_t index) const {
        return &samples_[static_cast<size_t>(index - begin_)];
    }

    // Sample i stands for the span [i, i + 1). Needs Begin() <= from < to <= End().
    double Mean(double from, double to) const;

    // Samples before `index` will not be asked for again.
    void Release(int64_t index);

private:
    double SumTo(double position) const;

    int64_t begin_ = 0;
    std::vector<float> samples_;
    std::vector<double> sums_ = {0};  // sums_[i]: the samples before samples_[i]
};

}  // namespace demod
