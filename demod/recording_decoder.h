// A whole recording through the demodulator: every chart in it.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "demod/audio_source.h"
#include "demod/chart_collector.h"
#include "demod/options.h"

namespace demod {

// `progress` hears how many samples have been read so far, now and then.
std::vector<Chart> DecodeRecording(AudioSource& source, const Options& options,
                                   const std::function<void(size_t samplesRead)>& progress = {});

}  // namespace demod
