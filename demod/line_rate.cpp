#include "demod/line_rate.h"

#include <cmath>

#include "demod/rates.h"

namespace demod {
namespace {

// A line and the next share the chart's strokes, which match only at that very lag: a few
// columns either way they no longer do. What else changes slowly (a chart's paper, a step from
// one carrier to another, a fade) is as like itself a little off the line as on it, and noise
// and speech are like themselves at no lag. Half a line on, a chart is neither like nor unlike
// itself, but a chart at twice the rate is like itself, which tells the rates apart, and two
// steady tones beating (a carrier beside the black) are like or unlike themselves there too.
constexpr double kLeastSharpness = 0.12;
constexpr double kOffShare = 1.0 / 32;

// How much [from, to) of `track` is like itself `lag` samples later, from -1 to 1.
double Likeness(const FrequencyTrack& track, int64_t from, int64_t to, double mean, int64_t lag) {
    double together = 0, energy = 0;
    for (int64_t n = from; n + lag < to; ++n) {
        const double now = track.At(n) - mean, later = track.At(n + lag) - mean;
        together += now * later;
        energy += 0.5 * (now * now + later * later);
    }
    return energy > 0 ? together / energy : 0;
}

// How much more like itself the stretch is at `lag` than a little either side of it.
double Sharpness(const FrequencyTrack& track, int64_t from, int64_t to, double mean, double lag) {
    const int64_t at = std::llround(lag), off = std::llround(lag * kOffShare);
    return Likeness(track, from, to, mean, at) - 0.5 * (Likeness(track, from, to, mean, at - off) +
                                                        Likeness(track, from, to, mean, at + off));
}

}  // namespace

std::optional<int> FindLineRate(const FrequencyTrack& track, int64_t from, int64_t to,
                                std::optional<int> lpm) {
    double mean = 0;
    for (int64_t n = from; n < to; ++n) mean += track.At(n);
    mean /= double(to - from);
    std::optional<int> found;
    double best = kLeastSharpness;
    for (int rate : {60, 90, 120, 240}) {
        if (lpm && *lpm != rate) continue;
        const double line = NominalLineSamples(rate);
        if (2 * line > double(to - from)) continue;
        const double sharpness = Sharpness(track, from, to, mean, line) -
                                 std::fabs(Sharpness(track, from, to, mean, line / 2));
        if (sharpness > best) {
            best = sharpness;
            found = rate;
        }
    }
    return found;
}

}  // namespace demod
