// Lightning crashes (and the deepest fades) bury the fax signal in noise for tens of
// milliseconds, where the discriminator's frequency is noise that swings from black to white.
// They are told by the noise below the fax band, where the signal never is, rising to the
// signal's own power there, however an AGC has scaled both. There the frequency is taken from
// a line earlier, the pixels above, which in a chart are nearly always the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace demod {

class NoiseBlanker {
public:
    NoiseBlanker();

    // Not while searching: filled from a line earlier, noise alone would repeat at the line
    // rate, and look like a chart.
    void Engage(bool engaged) { engaged_ = engaged; }

    // `count` samples at kFrequencyRate: the frequency `hz` and the noise it was heard in, as
    // the discriminator gives them. Where noise buries the carrier, while engaged, `hz` is
    // replaced by the frequency `line` samples (a fax line) earlier.
    void Process(float* hz, const float* noise, size_t count, double line);

private:
    bool Buried(float noise);

    double typical_ = 0;  // the noise over the last second, where nothing was buried
    int buriedFor_ = 0;
    bool engaged_ = false;
    // What went out, for the line above: the longest line (60 lpm) and some.
    std::vector<float> history_;
    int64_t written_ = 0;
};

}  // namespace demod
