// The signal-to-noise ratio in a 3 kHz band, estimated from the audio alone: the fax signal is
// a tone of constant amplitude and the noise Gaussian, so that the second and fourth moments
// of the band around the subcarrier tell their powers apart (the M2M4 estimator). Up to about
// 20 dB; above, the picture's own steps, which the band filter turns into a little amplitude
// change, hold the estimate near 24 dB. A fading carrier looks like noise to that: the noise
// heard below the fax band gives the ratio too, about as high, and the higher of the two is
// taken.
#pragma once
#include <cstddef>

namespace demod {

class SnrMeter {
public:
    explicit SnrMeter(double centreHz);
    ~SnrMeter();
    SnrMeter(const SnrMeter&) = delete;
    SnrMeter& operator=(const SnrMeter&) = delete;

    // Audio at kAudioRate, with its power below the fax band (BelowBand).
    void Add(const float* audio, const float* below, size_t count);
    // Over the last few seconds, in dB; NaN before any audio.
    double SnrDb() const;

private:
    struct Liquid;
    Liquid* liquid_;
    double noiseBandHz_;  // the filter's equivalent noise bandwidth
    double FromMoments() const;
    double FromBelowBand() const;

    double m2_ = 0, m4_ = 0;
    double below_ = 0;  // the power below the fax band
};

}  // namespace demod
