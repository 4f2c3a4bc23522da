// The fax subcarrier to its instantaneous frequency: mixed down by an NCO that AFC can move,
// low-pass filtered and decimated, then FM-discriminated (all liquid-dsp).
#pragma once
#include <complex>
#include <cstddef>
#include <vector>

#include "demod/guard_band.h"

namespace demod {

class FmDiscriminator {
public:
    FmDiscriminator(double centreHz, double shiftHz);
    ~FmDiscriminator();
    FmDiscriminator(const FmDiscriminator&) = delete;
    FmDiscriminator& operator=(const FmDiscriminator&) = delete;

    // Listens `offsetHz` away from the centre from now on.
    void Tune(double offsetHz);
    // Once tuned to the carrier: a band about it shuts out an interferer beside it.
    void Guard(bool engaged) { guard_.Engage(engaged); }

    // Audio at kAudioRate in, with its power below the fax band (BelowBand); appends the
    // frequency at kFrequencyRate, in Hz from the centre, and how much noise it is heard in:
    // the power below the fax band, where only noise is, over that of the band the frequency
    // came from, over the last few milliseconds (1 in noise alone; what tells a crash).
    void Process(const float* audio, const float* below, size_t count, std::vector<float>* hz,
                 std::vector<float>* noise);

private:
    struct Liquid;
    Liquid* liquid_;
    double centreHz_;
    double shiftHz_;
    double offsetHz_ = 0;
    GuardBand guard_;
    std::complex<float> group_[4];
    int grouped_ = 0;
    double belowBand_ = 0;  // the group's
    double belowPower_ = 0, bandPower_ = 0;
    double noiseScale_ = 1;
};

}  // namespace demod
