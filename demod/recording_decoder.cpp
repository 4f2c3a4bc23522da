#include "demod/recording_decoder.h"

namespace demod {
namespace {

constexpr size_t kPiece = 1 << 15;

}  // namespace

std::vector<Chart> DecodeRecording(AudioSource& source, const Options& options,
                                   const std::function<void(size_t samplesRead)>& progress) {
    Demodulator demodulator(source.SampleRate(), options);
    ChartCollector collector;
    std::vector<float> samples(kPiece);
    size_t read = 0;
    while (size_t count = source.Read(samples.data(), samples.size())) {
        collector.Take(demodulator.Push(samples.data(), count));
        read += count;
        if (progress) progress(read);
    }
    return collector.Finish();
}

}  // namespace demod
