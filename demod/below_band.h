// The audio below the fax band, 300 to 700 Hz: the signal is never there, even tuned 250 Hz low,
// but for the faint ends of its sidebands, while a receiver's passband is, so that what is heard
// there is noise (what tells a crash, and the noise beside a fading signal).
#pragma once
#include <cstddef>
#include <vector>

namespace demod {

class BelowBand {
public:
    BelowBand();
    ~BelowBand();
    BelowBand(const BelowBand&) = delete;
    BelowBand& operator=(const BelowBand&) = delete;

    // `count` samples at kAudioRate in; what the band passes of each, squared, out.
    void Powers(const float* audio, size_t count, std::vector<float>* powers);
    // The share of white noise's power that the band passes.
    static double NoiseShare();

private:
    struct Liquid;
    Liquid* liquid_;
};

}  // namespace demod
