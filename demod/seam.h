// Where a line starts, from the picture alone, for a chart whose phasing was never heard: charts
// are drawn amid white margins, so the widest band of columns that stays white is the right
// margin and the left side by side, and the line starts amid it.
#pragma once
#include <cstdint>
#include <optional>

#include "demod/frequency_track.h"
#include "demod/level_tracker.h"

namespace demod {

// The lines the seam is found from, as many as there are up to this: fewer and a label in a margin
// or a stretch the chart left blank can pass for the margins.
constexpr int kSeamLines = 24;

// How far after `from` the next line starts, for lines of `line` samples; nothing when the
// lines there show no such band.
std::optional<double> FindSeam(const FrequencyTrack& track, int64_t from, double line,
                               const LevelTracker& levels);

}  // namespace demod
