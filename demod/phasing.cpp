#include "demod/phasing.h"

#include <algorithm>
#include <cmath>

#include "demod/rates.h"

namespace demod {
namespace {

constexpr double kPulseShare = 0.05;
// The first look folds this much: four lines at 120 lpm, two at 60.
constexpr double kLookSamples = 2 * kFrequencyRate;
// In levels from black (0) to white (1): a pulse's brightest stretch, the rest of a line.
constexpr double kPulseLevel = 0.5;
constexpr double kBlackLine = 0.25;
// Folded at the other line length a phasing shows half its contrast (one pulse in every other
// fold, or two pulses half as wide as the box): that length must stand out clearly to be taken.
constexpr double kSameContrast = 0.75;
// Half the stretch across each edge of a pulse, in samples: wider than an edge's slope.
constexpr double kEdgeGate = 4;
// A pulse farther than this from the fitted line (samples) was bent by noise.
constexpr double kFarthestPulse = 2.0;
// A transmitter that never ends its phasing still gets its picture.
constexpr int kMostLines = 200;

double Level(const LevelTracker& levels, double hz) {
    return std::clamp(levels.Level(hz), 0.0, 1.0);
}

// Where the pulse predicted at `centre` really is, from how white the stretches across its two
// edges are: a pulse that lies later covers less of the first and more of the second. Exact
// for any lateness within `kEdgeGate`, and noise enters only through those few samples.
double PulseCentre(const FrequencyTrack& track, double centre, double width,
                   const LevelTracker& levels) {
    double rising = centre - width / 2, falling = centre + width / 2;
    double first = levels.Level(track.Mean(rising - kEdgeGate, rising + kEdgeGate));
    double second = levels.Level(track.Mean(falling - kEdgeGate, falling + kEdgeGate));
    return centre + kEdgeGate * (second - first);
}

// The look's samples folded at one line length and how much a pulse stands out of them.
struct Fold {
    double line;
    double centre;  // the pulse's, from the look's start
    double pulse;
    double rest;
};

Fold FoldAt(const FrequencyTrack& track, int64_t from, double line, const LevelTracker& levels) {
    const int bins = int(std::lround(line));
    const int folds = int(kLookSamples / line);
    std::vector<double> profile(bins);
    for (int i = 0; i < bins; ++i) {
        for (int k = 0; k < folds; ++k) {
            profile[i] += Level(levels, track.Mean(from + k * line + i, from + k * line + i + 1));
        }
        profile[i] /= folds;
    }
    // Box sums around the circle; the pulse may straddle the fold's ends.
    const int width = int(std::lround(kPulseShare * line));
    double sum = 0;
    for (int i = 0; i < width; ++i) sum += profile[i];
    double best = sum;
    int bestStart = 0;
    for (int i = 1; i < bins; ++i) {
        sum += profile[(i + width - 1) % bins] - profile[i - 1];
        if (sum > best) {
            best = sum;
            bestStart = i;
        }
    }
    // The rest leaves out the pulse's edges too.
    double total = 0;
    for (double value : profile) total += value;
    double edges = 0;
    for (int i = -width / 2; i < width + width / 2; ++i)
        edges += profile[(bestStart + i + bins) % bins];
    return {line, std::fmod(bestStart + width / 2.0, line), best / width,
            (total - edges) / (bins - 2 * width)};
}

}  // namespace

Phasing::Phasing(int64_t from, std::optional<int> lpm, std::optional<double> ppm)
    : from_(from), givenLpm_(lpm), givenPpm_(ppm) {}

double Phasing::LineLength(int lpm) const {
    return NominalLineSamples(lpm) * (1 + givenPpm_.value_or(0) * 1e-6);
}

Phasing::Progress Phasing::Advance(const FrequencyTrack& track, LevelTracker* levels) {
    if (lpm_ == 0) {
        if (track.End() < from_ + kLookSamples) return Progress::kMore;
        Progress recognised = Recognise(track, levels);
        if (recognised != Progress::kMore) return recognised;
    }
    Progress progress = Progress::kMore;
    while (progress == Progress::kMore && track.End() >= Predicted(line_) + fitLength_ + 1) {
        progress = FollowLine(track, *levels);
    }
    return progress;
}

Phasing::Progress Phasing::Recognise(const FrequencyTrack& track, LevelTracker* levels) {
    // Phasing is nearly all black: its median is black.
    std::vector<float> look(track.From(from_), track.From(from_) + int64_t(kLookSamples));
    std::nth_element(look.begin(), look.begin() + look.size() / 2, look.end());
    LevelTracker phasingLevels = *levels;
    phasingLevels.SetBlack(look[look.size() / 2]);

    std::optional<Fold> chosen;
    for (int lpm : {120, 60}) {
        if (givenLpm_ && *givenLpm_ != lpm) continue;
        Fold fold = FoldAt(track, from_, LineLength(lpm), phasingLevels);
        if (fold.pulse < kPulseLevel || fold.rest > kBlackLine) continue;
        if (!chosen || fold.pulse - fold.rest > (chosen->pulse - chosen->rest) / kSameContrast) {
            chosen = fold;
            lpm_ = lpm;
        }
    }
    if (!chosen) return Progress::kAbsent;
    *levels = phasingLevels;
    fitLength_ = chosen->line;
    fitStart_ = from_ + chosen->centre;
    // The first pulse's surroundings may reach back into the start signal.
    line_ = chosen->centre < fitLength_ * kPulseShare ? 1 : 0;
    return Progress::kMore;
}

double Phasing::Predicted(int line) const { return fitStart_ + line * fitLength_; }

Phasing::Progress Phasing::FollowLine(const FrequencyTrack& track, const LevelTracker& levels) {
    const double line = fitLength_;
    const double width = kPulseShare * line;
    const double predicted = Predicted(line_);
    double body = Level(levels, track.Mean(predicted + width, predicted + line - width));
    if (body > kBlackLine || line_ >= kMostLines) return Progress::kFound;

    if (Level(levels, track.Mean(predicted - width / 2, predicted + width / 2)) >= kPulseLevel) {
        pulses_.push_back({line_, PulseCentre(track, predicted, width, levels)});
        Fit();
    }
    ++line_;
    return Progress::kMore;
}

void Phasing::Fit() {
    std::vector<Pulse> used = pulses_;
    for (int pass = 0; pass < 2; ++pass) {
        double n = double(used.size()), sk = 0, sc = 0, skk = 0, skc = 0;
        for (const Pulse& pulse : used) {
            sk += pulse.line;
            sc += pulse.centre;
            skk += double(pulse.line) * pulse.line;
            skc += pulse.line * pulse.centre;
        }
        double spread = n * skk - sk * sk;
        if (!givenPpm_ && used.size() >= 3 && spread > 0) fitLength_ = (n * skc - sk * sc) / spread;
        fitStart_ = (sc - fitLength_ * sk) / n;
        // Once more without the pulses that noise moved.
        std::vector<Pulse> kept;
        for (const Pulse& pulse : used) {
            if (std::fabs(pulse.centre - Predicted(pulse.line)) <= kFarthestPulse)
                kept.push_back(pulse);
        }
        if (kept.empty() || kept.size() == used.size()) break;
        used = kept;
    }
}

Phasing::Lines Phasing::Found() const { return {lpm_, Predicted(line_), fitLength_}; }

}  // namespace demod
