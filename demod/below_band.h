// The audio below the fax band, 300 to 700 Hz: the signal is never there, even tuned 250 Hz low,
// but for the faint ends of its sidebands, while a receiver's passband is, so that what is heard
// there is noise (what tells a crash, and the noise beside a fading signal).
#pragma once

namespace demod {

class BelowBand {
public:
    BelowBand();
    ~BelowBand();
    BelowBand(const BelowBand&) = delete;
    BelowBand& operator=(const BelowBand&) = delete;

    // One sample at kAudioRate in; what the band passes of it, squared.
    double Power(float sample);
    // The share of white noise's power that the band passes.
    double NoiseShare() const { return noiseShare_; }

private:
    struct Liquid;
    Liquid* liquid_;
    double noiseShare_ = 0;
};

}  // namespace demod
