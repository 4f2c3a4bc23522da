#include "tests/demod/support/speech.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>

#include "demod/audio_file.h"
#include "demod/resampler.h"

extern char** environ;

namespace demod {

namespace {

// A forecast read out, with numbers and pauses: the sounds a decoder must not take for a start.
const char kBulletin[] =
    "This is the weather service with the twelve hundred forecast for shipping. "
    "High pressure, ten thirty six, moving slowly east. Wind north west five to seven, "
    "occasionally gale eight later. Sea state rough or very rough. Rain then showers. "
    "Visibility good, occasionally poor. The next chart, surface analysis, follows at "
    "twelve forty. One, two, three, four, five. Testing, testing.";

bool Synthesise(const std::string& path) {
    const char* argv[] = {"espeak-ng", "-w", path.c_str(), kBulletin, nullptr};
    pid_t child;
    if (posix_spawnp(&child, "espeak-ng", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Peaks at the fax signal's amplitude, 0.5: as loud as the broadcast it stands between.
void Normalise(std::vector<float>* audio) {
    float peak = 0;
    for (float sample : *audio) peak = std::max(peak, std::fabs(sample));
    if (peak == 0) return;
    for (float& sample : *audio) sample *= 0.5f / peak;
}

}  // namespace

std::vector<float> Speech(const std::string& folder, int sampleRate, std::string* error) {
    const std::string path = folder + "/speech.wav";
    if (!Synthesise(path)) {
        *error = "espeak-ng is not installed or failed";
        return {};
    }
    try {
        AudioFile file(path);
        std::vector<float> in(static_cast<size_t>(file.Frames()));
        in.resize(file.Read(in.data(), in.size()));
        std::vector<float> out;
        Resampler(file.SampleRate(), sampleRate).Process(in.data(), in.size(), &out);
        Normalise(&out);
        return out;
    } catch (const std::exception& failure) {
        *error = failure.what();
        return {};
    }
}

}  // namespace demod
