// Test audio to a file, 16-bit mono WAV or FLAC by the name, through libsndfile.
#pragma once
#include <string>
#include <vector>

namespace demod {

// False, with libsndfile's reason in `error`, when the file cannot be written.
bool WriteAudio(const std::string& path, const std::vector<float>& audio, int sampleRate,
                std::string* error);

}  // namespace demod
