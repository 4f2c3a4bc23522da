// The phasing lines that follow the start signal: each black but for a white pulse of 5 % of the
// line centred on the line's start. Found by that structure wherever they begin after the
// start signal, they tell the lines a minute (when not given), where every line starts, and
// from the pulses' drift how long a line really is under this sound card's clock. The picture
// begins where they end, whatever its own first lines hold.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "demod/frequency_track.h"
#include "demod/level_tracker.h"

namespace demod {

class Phasing {
public:
    enum class Progress { kMore, kFound, kAbsent };
    struct Lines {
        int lpm;
        double firstStart;  // the picture's first line, in discriminator samples
        double length;      // a line, in discriminator samples
        bool ended;         // by a line that was not phasing, not by running on for too long
    };

    // Phasing is looked for from sample `from` on; `lpm` and `ppm` are taken as given if set.
    Phasing(int64_t from, std::optional<int> lpm, std::optional<double> ppm);

    // Goes through what `track` holds now, moving `levels` to the phasing's black and white.
    Progress Advance(const FrequencyTrack& track, LevelTracker* levels);
    // Once kFound.
    Lines Found() const;
    int64_t From() const { return from_; }

private:
    struct Pulse {
        int line;
        double centre;
    };
    Progress Look(const FrequencyTrack& track, LevelTracker* levels);
    Progress Recognise(const FrequencyTrack& track, LevelTracker* levels);
    void Forget(LevelTracker* levels);
    Progress FollowLine(const FrequencyTrack& track, const LevelTracker& levels);
    double BodyLevel(const FrequencyTrack& track, const LevelTracker& levels, int line) const;
    bool IsPhasingLine(const FrequencyTrack& track, const LevelTracker& levels, int line) const;
    double LineLength(int lpm) const;
    double Predicted(int line) const;
    void Fit();

    int64_t from_;
    int64_t look_;  // where the current look at the track begins
    std::optional<int> givenLpm_;
    std::optional<double> givenPpm_;
    int lpm_ = 0;
    int line_ = 0;  // the next line to look at, counted from the first pulse found
    std::vector<Pulse> pulses_;
    LevelTracker levelsBefore_{0};  // what a look that showed no phasing after all puts back
    double fitStart_ = 0;  // the fitted centre of pulse 0
    double fitLength_ = 0;
};

}  // namespace demod
