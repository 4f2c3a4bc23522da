// Live audio from a PulseAudio source (a sound card's input, or a sink's monitor), through the
// simple API: blocking reads, mono, already at the demodulator's rate.
#pragma once
#include <string>

#include "demod/audio_source.h"

struct pa_simple;

namespace demod {

class PulseSource : public AudioSource {
public:
    // `device` empty: the server's default source. Throws AudioError when it cannot be opened.
    explicit PulseSource(const std::string& device = "");
    ~PulseSource() override;
    PulseSource(const PulseSource&) = delete;
    PulseSource& operator=(const PulseSource&) = delete;

    int SampleRate() const override;
    // Waits until `count` samples have come in; throws AudioError when the stream fails.
    size_t Read(float* samples, size_t count) override;

private:
    pa_simple* stream_;
};

}  // namespace demod
