// Samples already in memory as an audio source, for decoding what the modulator made.
#pragma once
#include <algorithm>
#include <vector>

#include "demod/audio_source.h"

namespace demod {

class MemoryAudio : public AudioSource {
public:
    MemoryAudio(const std::vector<float>& samples, int sampleRate)
        : samples_(samples), sampleRate_(sampleRate) {}

    int SampleRate() const override { return sampleRate_; }
    size_t Read(float* samples, size_t count) override {
        size_t taken = std::min(count, samples_.size() - read_);
        std::copy_n(samples_.begin() + read_, taken, samples);
        read_ += taken;
        return taken;
    }

private:
    const std::vector<float>& samples_;
    int sampleRate_;
    size_t read_ = 0;
};

}  // namespace demod
