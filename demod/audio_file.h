// A recording read through libsndfile (WAV, FLAC and the rest it knows), channels mixed to one.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demod/audio_source.h"

namespace demod {

class AudioFile : public AudioSource {
public:
    // Throws AudioError when the file cannot be read or cannot carry a fax.
    explicit AudioFile(const std::string& path);
    ~AudioFile() override;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    int SampleRate() const override { return info_.samplerate; }
    size_t Read(float* samples, size_t count) override;
    int64_t Frames() const { return info_.frames; }

private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_ = {};
    std::vector<float> frames_;
};

}  // namespace demod
