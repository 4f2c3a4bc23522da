#include "platform/vpc/devices/demod/demod_cable_module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "demod/audio_file.h"
#include "demod/fifo_recording.h"
#include "demod/pulse_source.h"
#include "platform/vpc/devices/demod/demod_device.h"
#include "platform/vpc/devices/demod/live_feed.h"
#include "platform/vpc/devices/demod/paced_feed.h"
#include "platform/vpc/devices/demod/pcm_pipe_feed.h"

namespace vpc {
namespace {

// `-` at the pipes' usual rate, `-:RATE` at RATE.
int PipeRate(const std::string& source) {
    if (source == "-") return PcmPipeFeed::kDefaultRate;
    const std::string digits = source.substr(2);
    char* end = nullptr;
    const long rate = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || rate <= 0 || rate > INT32_MAX)
        throw demod::AudioError("-:RATE takes a whole number of samples a second, not '" + digits +
                                "'");
    demod::CheckSampleRate(int(rate), "standard input");
    return int(rate);
}

bool IsStandardInput(const std::string& source) {
    return source == "-" || source.rfind("-:", 0) == 0;
}

// A PulseAudio source (`pulse`, `pulse:NAME`), raw audio on standard input (`-`, `-:RATE`), a
// named pipe (heard as live audio), or a recording.
std::unique_ptr<AudioFeed> MakeAudioFeed(const std::string& source) {
    if (source == "pulse" || source.rfind("pulse:", 0) == 0)
        return std::make_unique<LiveFeed>(
            std::make_unique<demod::PulseSource>(source.size() > 6 ? source.substr(6) : ""));
    if (IsStandardInput(source)) {
        // A terminal there is the keyboard, not a radio.
        if (isatty(STDIN_FILENO))
            throw demod::AudioError("standard input is a terminal; pipe raw 16-bit audio into it");
        return std::make_unique<PcmPipeFeed>(STDIN_FILENO, PipeRate(source));
    }
    // A named pipe is opened without waiting for its writer, and heard as live audio.
    struct stat info;
    if (stat(source.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        return std::make_unique<LiveFeed>(std::make_unique<demod::FifoRecording>(source));
    return std::make_unique<PacedFeed>(std::make_unique<demod::AudioFile>(source), [source] {
        return std::make_unique<demod::AudioFile>(source);
    });
}

}  // namespace
}  // namespace vpc

extern "C" vpc::SerialCable* NimboMakeDemodCable(const std::string& source, std::string& reason,
                                                 const vpc::DeviceNotice& notice) {
    try {
        return new vpc::DemodDevice(vpc::MakeAudioFeed(source),
                                    vpc::IsStandardInput(source) ? "standard input" : source,
                                    notice);
    } catch (const demod::AudioError& error) {
        reason = error.what();
        return nullptr;
    }
}
static_assert(std::is_same_v<decltype(NimboMakeDemodCable), vpc::MakeDemodCableEntry>);
