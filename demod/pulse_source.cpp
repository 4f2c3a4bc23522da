#include "demod/pulse_source.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "demod/rates.h"

namespace demod {
namespace {

// Reads of a tenth of a second: few wake-ups, and the latency of a tone block.
constexpr uint32_t kFragmentBytes = kAudioRate / 10 * sizeof(float);

}  // namespace

PulseSource::PulseSource(const std::string& device) {
    const pa_sample_spec format = {PA_SAMPLE_FLOAT32NE, kAudioRate, 1};
    pa_buffer_attr buffering;
    buffering.maxlength = uint32_t(-1);
    buffering.tlength = uint32_t(-1);
    buffering.prebuf = uint32_t(-1);
    buffering.minreq = uint32_t(-1);
    buffering.fragsize = kFragmentBytes;
    int error = 0;
    stream_ =
        pa_simple_new(nullptr, "nimbo", PA_STREAM_RECORD, device.empty() ? nullptr : device.c_str(),
                      "weather fax", &format, nullptr, &buffering, &error);
    if (stream_ == nullptr) {
        throw AudioError("PulseAudio source " +
                         (device.empty() ? std::string("(default)") : device) + ": " +
                         pa_strerror(error));
    }
}

PulseSource::~PulseSource() { pa_simple_free(stream_); }

int PulseSource::SampleRate() const { return kAudioRate; }

size_t PulseSource::Read(float* samples, size_t count) {
    int error = 0;
    if (pa_simple_read(stream_, samples, count * sizeof(float), &error) < 0) {
        throw AudioError(std::string("PulseAudio: ") + pa_strerror(error));
    }
    return count;
}

}  // namespace demod
