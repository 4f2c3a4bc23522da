#include "demod/phasing.h"

#include <algorithm>
#include <cmath>

#include "demod/rates.h"

namespace demod {
namespace {

constexpr double kPulseShare = 0.05;
// A look folds this much: four lines at 120 lpm, two at 60; one after another, a second apart,
// until the phasing shows or it is too late for any.
constexpr double kLookSamples = 2 * kFrequencyRate;
constexpr int64_t kLookStep = kFrequencyRate;
constexpr int64_t kLatestLook = 12 * kFrequencyRate;
// In levels from black (0) to white (1): a pulse's brightest stretch, the rest of a line.
constexpr double kPulseLevel = 0.5;
constexpr double kBlackLine = 0.25;
// Half the stretch across each edge of a pulse, in samples: wider than an edge's slope.
constexpr double kEdgeGate = 4;
// Beyond the pulse, from this many of its widths from its centre to one, a phasing line is
// black: the pulse's edges and their slopes lie nearer.
constexpr double kShoulderFrom = 0.6;
// The phasing is over at a line that is not phasing when most of the few lines from it are not
// either: a fade or a crash that spoils one or two phasing lines does not end it, nor does one
// that makes a picture line look like phasing (black but for a white margin) carry it on.
constexpr int kEndLines = 4;
constexpr int kEndLinesNot = 3;
// A line mostly this light is the picture's at once: a fade or a crash leaves a phasing line
// black or makes it noise, about mid grey, but never light, while a black bar a line or two
// below the picture's first would carry the phasing on over them.
constexpr double kPictureLine = 0.75;
// Fewer phasing lines are a picture's own: a black bar across it, white only in its margins.
constexpr int kFewestLines = 8;
// A transmitter that never ends its phasing is heard that long; what follows must show that it
// is a picture.
constexpr int kMostLines = 200;
// The clock fit takes pulses this many lines apart at least, and a sound card's error is
// within this much.
constexpr int kFitFewest = 6;
constexpr double kMostPpm = 500;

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

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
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
    : from_(from), look_(from), givenLpm_(lpm), givenPpm_(ppm) {}

double Phasing::LineLength(int lpm) const {
    return NominalLineSamples(lpm) * (1 + givenPpm_.value_or(0) * 1e-6);
}

Phasing::Progress Phasing::Advance(const FrequencyTrack& track, LevelTracker* levels) {
    for (;;) {
        if (lpm_ == 0 && Look(track, levels) != Progress::kMore) return Progress::kAbsent;
        if (lpm_ == 0) return Progress::kMore;
        Progress progress = Progress::kMore;
        while (progress == Progress::kMore &&
               track.End() >= Predicted(line_ + kEndLines) + fitLength_ + 1) {
            progress = FollowLine(track, *levels);
        }
        if (progress != Progress::kFound || pulses_.size() >= size_t(kFewestLines) ||
            line_ >= kMostLines)
            return progress;
        Forget(levels);
    }
}

// kMore while the looks go on or once one shows phasing (lpm_ set), kAbsent when none can.
Phasing::Progress Phasing::Look(const FrequencyTrack& track, LevelTracker* levels) {
    while (lpm_ == 0) {
        if (look_ > from_ + kLatestLook) return Progress::kAbsent;
        if (track.End() < look_ + kLookSamples) return Progress::kMore;
        levelsBefore_ = *levels;
        if (Recognise(track, levels) == Progress::kMore) break;
        look_ += kLookStep;
    }
    return Progress::kMore;
}

// What looked like phasing was too short for it: the looks go on from the next one.
void Phasing::Forget(LevelTracker* levels) {
    *levels = levelsBefore_;
    lpm_ = 0;
    line_ = 0;
    pulses_.clear();
    look_ += kLookStep;
}

// kMore once the look shows phasing, kAbsent if it does not.
Phasing::Progress Phasing::Recognise(const FrequencyTrack& track, LevelTracker* levels) {
    // Phasing is nearly all black: its median is black.
    std::vector<float> look(track.From(look_), track.From(look_) + int64_t(kLookSamples));
    std::nth_element(look.begin(), look.begin() + look.size() / 2, look.end());
    LevelTracker phasingLevels = *levels;
    phasingLevels.SetBlack(look[look.size() / 2]);

    // At any other line length a phasing shows less contrast: its pulses fall apart in the
    // fold, or come in every other fold, or are half as wide as the box.
    std::optional<Fold> chosen;
    for (int lpm : {60, 90, 120, 240}) {
        if (givenLpm_ && *givenLpm_ != lpm) continue;
        Fold fold = FoldAt(track, look_, LineLength(lpm), phasingLevels);
        if (fold.pulse < kPulseLevel || fold.rest > kBlackLine) continue;
        if (!chosen || fold.pulse - fold.rest > chosen->pulse - chosen->rest) {
            chosen = fold;
            lpm_ = lpm;
        }
    }
    if (!chosen) return Progress::kAbsent;
    *levels = phasingLevels;
    fitLength_ = chosen->line;
    fitStart_ = look_ + chosen->centre;
    // The first pulse's surroundings may reach back before the look.
    line_ = chosen->centre < fitLength_ * kPulseShare ? 1 : 0;
    return Progress::kMore;
}

double Phasing::Predicted(int line) const { return fitStart_ + line * fitLength_; }

// The median level of a line but for its pulse and the pulse's edges.
double Phasing::BodyLevel(const FrequencyTrack& track, const LevelTracker& levels,
                          int line) const {
    const double width = kPulseShare * fitLength_;
    const double predicted = Predicted(line);
    std::vector<double> body;
    for (double at = predicted + width; at + 1 <= predicted + fitLength_ - width; at += 1)
        body.push_back(Level(levels, track.At(int64_t(at))));
    return Median(body);
}

bool Phasing::IsPhasingLine(const FrequencyTrack& track, const LevelTracker& levels,
                            int line) const {
    const double width = kPulseShare * fitLength_;
    const double predicted = Predicted(line);
    if (Level(levels, track.Mean(predicted - width / 2, predicted + width / 2)) < kPulseLevel)
        return false;
    // Black just beyond the pulse's edges: a black bar across a picture is white there too,
    // its margins being wider than a pulse.
    for (double side : {-1.0, 1.0}) {
        const double near = predicted + side * kShoulderFrom * width,
                     far = predicted + side * width;
        if (Level(levels, track.Mean(std::min(near, far), std::max(near, far))) >= kBlackLine)
            return false;
    }
    // Most of the line black: a fade or a crash over part of it does not count.
    return BodyLevel(track, levels, line) < kBlackLine;
}

Phasing::Progress Phasing::FollowLine(const FrequencyTrack& track, const LevelTracker& levels) {
    if (line_ >= kMostLines) return Progress::kFound;
    if (!IsPhasingLine(track, levels, line_)) {
        if (BodyLevel(track, levels, line_) >= kPictureLine) return Progress::kFound;
        int others = 0;
        for (int line = line_; line < line_ + kEndLines; ++line)
            others += !IsPhasingLine(track, levels, line);
        if (others >= kEndLinesNot) return Progress::kFound;
        ++line_;
        return Progress::kMore;
    }
    pulses_.push_back(
        {line_, PulseCentre(track, Predicted(line_), kPulseShare * fitLength_, levels)});
    Fit();
    ++line_;
    return Progress::kMore;
}

// A line through the pulses that outliers cannot pull: the median of the slopes between pairs
// of pulses, and the median of what each pulse then says of the start. Multipath moves a pulse
// now one way, now the other; a least-squares line would follow it.
void Phasing::Fit() {
    if (pulses_.size() < 2) {
        fitStart_ = pulses_.back().centre - pulses_.back().line * fitLength_;
        return;
    }
    const double nominal = LineLength(lpm_);
    if (!givenPpm_ && pulses_.back().line - pulses_.front().line >= kFitFewest) {
        std::vector<double> slopes;
        for (size_t i = 0; i < pulses_.size(); ++i) {
            for (size_t j = i + 1; j < pulses_.size(); ++j) {
                const int apart = pulses_[j].line - pulses_[i].line;
                if (apart >= kFitFewest)
                    slopes.push_back((pulses_[j].centre - pulses_[i].centre) / apart);
            }
        }
        if (!slopes.empty()) {
            fitLength_ = std::clamp(Median(slopes), nominal * (1 - kMostPpm * 1e-6),
                                    nominal * (1 + kMostPpm * 1e-6));
        }
    }
    std::vector<double> starts;
    for (const Pulse& pulse : pulses_) starts.push_back(pulse.centre - pulse.line * fitLength_);
    fitStart_ = Median(starts);
}

// The first line of the picture is the one that ended the phasing.
Phasing::Lines Phasing::Found() const {
    return {lpm_, Predicted(line_), fitLength_, line_ < kMostLines};
}

}  // namespace demod
