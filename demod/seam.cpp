#include "demod/seam.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace demod {
namespace {

constexpr int kFewestLines = 4;
// A margin's column is white (a level of 1) in most lines (a label in it now and then); its edge
// lies where the profile crosses half-way to black.
constexpr double kWhiteColumn = 0.7;
constexpr double kEdgeLevel = 0.5;
// Margins end where the drawing begins, at its border or the picture's edge: dark in most lines
// within this share of a line of the band. A stretch the chart left blank ends in strokes that
// come and go, and is taken only when no band is bounded so.
constexpr double kBorderReach = 1.0 / 160;
// Narrower than this share of a line, a white band is the chart's own (a gap between fronts),
// not its margins.
constexpr double kNarrowestMargins = 1.0 / 32;

}  // namespace

std::optional<double> FindSeam(const FrequencyTrack& track, int64_t from, double line,
                               const LevelTracker& levels) {
    const int lines = std::min(kSeamLines, int(double(track.End() - from) / line));
    if (lines < kFewestLines) return std::nullopt;
    // The lines laid over each other, a bin a discriminator sample.
    const int bins = int(std::lround(line));
    std::vector<double> profile(bins);
    for (int i = 0; i < bins; ++i) {
        for (int k = 0; k < lines; ++k) {
            const double start = from + k * line + i * line / bins;
            profile[i] += levels.Level(track.Mean(start, start + line / bins));
        }
        profile[i] /= lines;
    }
    auto at = [&](int i) { return profile[((i % bins) + bins) % bins]; };
    const int reach = std::max(1, int(std::lround(kBorderReach * bins)));
    auto bordered = [&](int start, int length) {
        bool before = false, after = false;
        for (int k = 1; k <= reach; ++k) {
            before = before || at(start - k) < kEdgeLevel;
            after = after || at(start + length - 1 + k) < kEdgeLevel;
        }
        return before && after;
    };
    // The longest run of white bins, around the line's end and back to its start; bordered
    // runs first.
    int bestStart = 0, bestLength = 0;
    bool bestBordered = false;
    for (int i = 0; i < bins; ++i) {
        if (at(i) < kWhiteColumn || at(i - 1) >= kWhiteColumn) continue;
        int length = 0;
        while (length < bins && at(i + length) >= kWhiteColumn) ++length;
        if (length < kNarrowestMargins * bins || length == bins) continue;
        const bool border = bordered(i, length);
        if (border > bestBordered || (border == bestBordered && length > bestLength)) {
            bestLength = length;
            bestStart = i;
            bestBordered = border;
        }
    }
    if (bestLength == 0) return std::nullopt;
    // Each edge to where the profile crosses half-way, between bins.
    int left = bestStart, right = bestStart + bestLength - 1;
    while (left > bestStart - bins / 8 && at(left - 1) >= kEdgeLevel) --left;
    while (right < bestStart + bestLength + bins / 8 && at(right + 1) >= kEdgeLevel) ++right;
    const double leftEdge = left - (at(left) - kEdgeLevel) / (at(left) - at(left - 1));
    const double rightEdge = right + 1 + (at(right) - kEdgeLevel) / (at(right) - at(right + 1));
    const double seam = std::fmod((leftEdge + rightEdge) / 2 + bins, double(bins));
    return seam * line / bins;
}

}  // namespace demod
