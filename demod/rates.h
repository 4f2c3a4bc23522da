// The demodulator's fixed rates. Audio of any rate is resampled to kAudioRate; the FM
// discriminator's output runs at kFrequencyRate; every fax line becomes one row of kRowSamples.
#pragma once
#include "platform/pc/screens.h"

namespace demod {

constexpr int kAudioRate = 10240;
constexpr int kDecimation = 4;
constexpr int kFrequencyRate = kAudioRate / kDecimation;  // two samples a pixel at 120 lpm
constexpr int kRowSamples = PictureWidth;
constexpr int kRowBytes = PictureBytesPerRow;

// A line's length in discriminator samples at `lpm` lines a minute, before any clock error.
constexpr double NominalLineSamples(int lpm) { return kFrequencyRate * 60.0 / lpm; }

}  // namespace demod
