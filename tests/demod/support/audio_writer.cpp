#include "tests/demod/support/audio_writer.h"

#include <sndfile.h>

namespace demod {

bool WriteAudio(const std::string& path, const std::vector<float>& audio, int sampleRate,
                std::string* error) {
    bool flac = path.size() >= 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = sf_strerror(nullptr);
        return false;
    }
    // Noise peaks beyond full scale are clipped, as a sound card would.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    bool written =
        sf_write_float(file, audio.data(), sf_count_t(audio.size())) == sf_count_t(audio.size());
    if (!written) *error = sf_strerror(file);
    sf_close(file);
    return written;
}

}  // namespace demod
