// The start and stop signals, recognised block by block (0.1 s) in either form they come in: a
// black/white alternation of the subcarrier (the standard form, seen in the discriminator's
// output) or a plain audio tone of the same frequency (fldigi's form, seen in the audio).
#pragma once
#include <complex>
#include <cstddef>
#include <vector>

#include "demod/rates.h"

namespace demod {

enum class Tone { kNone, kStart576, kStart288, kStop };

constexpr int kToneBlockAudio = kAudioRate / 10;
constexpr int kToneBlockFrequency = kFrequencyRate / 10;

struct ToneBlock {
    Tone tone = Tone::kNone;
    bool alternation = false;  // the subcarrier's form: `meanHz` is then the carrier's offset
    double meanHz = 0;
};

class ToneDetector {
public:
    explicit ToneDetector(double shiftHz);

    // The block's audio, in pieces: kToneBlockAudio samples in all before each Classify.
    void AddAudio(const float* audio, size_t count);
    // Ends the block: its kToneBlockFrequency discriminator samples, in Hz from the centre.
    ToneBlock Classify(const float* hz);

private:
    static constexpr int kTones = 3;
    double shiftHz_;
    // e^(-i w n) over one block, per tone, at each of the two rates.
    std::vector<std::complex<double>> audioWaves_[kTones];
    std::vector<std::complex<double>> frequencyWaves_[kTones];
    std::complex<double> audioComponents_[kTones];
    double audioEnergy_ = 0;
    size_t audioSamples_ = 0;
};

}  // namespace demod
