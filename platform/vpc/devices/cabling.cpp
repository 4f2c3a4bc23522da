#include "platform/vpc/devices/cabling.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "demod/audio_file.h"
#include "demod/pulse_source.h"
#include "platform/vpc/devices/demod_device.h"
#include "platform/vpc/devices/demo_device.h"
#include "platform/vpc/devices/live_feed.h"
#include "platform/vpc/devices/network_cable.h"
#include "platform/vpc/devices/paced_feed.h"
#include "platform/vpc/devices/pcm_pipe_feed.h"
#include "platform/vpc/devices/tty_cable.h"

namespace vpc {
namespace {

// A PulseAudio source (`pulse`, `pulse:NAME`), raw audio on standard input (`-`) or a recording.
std::unique_ptr<AudioFeed> MakeAudioFeed(const std::string& source) {
    if (source == "pulse" || source.rfind("pulse:", 0) == 0)
        return std::make_unique<LiveFeed>(
            std::make_unique<demod::PulseSource>(source.size() > 6 ? source.substr(6) : ""));
    if (source == "-") {
        // A terminal there is the keyboard, not a radio.
        if (isatty(STDIN_FILENO))
            throw demod::AudioError("standard input is a terminal; pipe raw 16-bit audio into it");
        return std::make_unique<PcmPipeFeed>(STDIN_FILENO);
    }
    return std::make_unique<PacedFeed>(std::make_unique<demod::AudioFile>(source));
}

// `demod:SOURCE`: the software demodulator listening to it.
std::unique_ptr<SerialCable> MakeDemodDevice(const std::string& source, std::string& reason) {
    try {
        return std::make_unique<DemodDevice>(MakeAudioFeed(source),
                                             source == "-" ? "standard input" : source);
    } catch (const demod::AudioError& error) {
        reason = error.what();
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<SerialCable> MakeSerialCable(const std::string& setting, std::string& reason,
                                             std::function<void(bool)> onUnplugged) {
    reason.clear();
    if (setting == "none") return nullptr;
    if (setting == "demo") return std::make_unique<DemoDevice>();
    if (setting.rfind("demod:", 0) == 0) return MakeDemodDevice(setting.substr(6), reason);
    bool raw = setting.rfind("tcp:", 0) == 0;
    if (raw || setting.rfind("rfc2217://", 0) == 0) {
        std::unique_ptr<NetworkCable> network = NetworkCable::Connect(
            setting.substr(raw ? 4 : 10),
            raw ? NetworkCable::Protocol::Raw : NetworkCable::Protocol::ComPort, reason);
        if (network) network->OnUnplugged(std::move(onUnplugged));
        return network;
    }
    std::unique_ptr<TtyCable> tty = TtyCable::Open(setting, reason);
    if (tty) tty->OnUnplugged(std::move(onUnplugged));
    return tty;
}

UartChip TakeUartChip(std::string& setting) {
    static const struct {
        const char* suffix;
        UartChip chip;
    } chips[] = {{",8250", UartChip::Ns8250}, {",16450", UartChip::Ns16450}, {",16550a", UartChip::Ns16550A}};
    for (const auto& known : chips) {
        size_t length = std::strlen(known.suffix);
        if (setting.size() > length &&
            strcasecmp(setting.c_str() + setting.size() - length, known.suffix) == 0) {
            setting.resize(setting.size() - length);
            return known.chip;
        }
    }
    return UartChip::Ns16550A;
}

void PlugSerialCables(Machine& machine, const HostSettings& settings, const CableNotice& notice) {
    for (int port = 1; port <= 4; ++port) {
        const std::string& setting = settings.serialCables[port - 1];
        std::string device = setting;
        const UartChip chip = TakeUartChip(device);
        // Named as the variable the user wrote, after the program that reports it.
        std::string about = std::string(program_invocation_short_name) + ": NIMBO_COM" +
                            std::to_string(port) + "=" + setting + ": ";
        std::string reason;
        std::unique_ptr<SerialCable> cable =
            MakeSerialCable(device, reason, [notice, port, about](bool unplugged) {
                notice(port, unplugged ? about + "unplugged; waiting for it to come back" : "");
            });
        if (!cable) {
            if (!reason.empty()) notice(port, about + "cannot open: " + reason);
            machine.SetBiosComPort(port, 0);
            continue;
        }
        UartOptions options = StandardComPort(port);
        options.chip = chip;
        machine.AddUart(options, std::move(cable));
        machine.SetBiosComPort(port, options.base);
    }
}

}  // namespace vpc
