// nimbo-device: a device of the host, the demo or any other the cabling knows, served to a
// receiver outside the process: on a pty, on a TCP port of 127.0.0.1 (DOSBox's null modem) or on
// a real serial port (a DOS PC at the other end of a null-modem cable).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/vpc/devices/cabling.h"
#include "tools/nimbo-device/device_loop.h"
#include "tools/nimbo-device/pty_link.h"
#include "tools/nimbo-device/serial_link.h"
#include "tools/nimbo-device/tcp_link.h"

namespace {

const char kUsage[] =
    "Usage: nimbo-device [--pty | --listen PORT | --serial PATH] [--speed BAUD] [DEVICE]\n"
    "\n"
    "Runs a serial device of NIMBO's host for a receiver outside it, until Ctrl-C.\n"
    "\n"
    "  DEVICE         what it runs, as NIMBO_COM1 names it: demo (the default), demod:SOURCE\n"
    "                 (the software demodulator on a recording), a tty path, tcp:HOST:PORT\n"
    "                 or rfc2217://HOST:PORT\n"
    "  --pty          on a new pty, whose path it prints (the default)\n"
    "  --listen PORT  on TCP port PORT of 127.0.0.1, one receiver at a time; 0 takes a free\n"
    "                 port. For DOSBox: serial1=nullmodem server:127.0.0.1 port:PORT usedtr:1\n"
    "                 rxdelay:1000 (docs/dos.md, docs/dosbox-nimbo.conf)\n"
    "  --serial PATH  on a real serial port, 8N1, for a PC on a null-modem cable\n"
    "  --speed BAUD   the line speed the device assumes and the serial port runs at (9600)\n"
    "\n"
    "A receiver that connects, opens the pty or raises DTR is greeted as a new session.\n";

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

struct Options {
    enum Kind { Pty, Listen, Serial } kind = Pty;
    int port = 0;
    std::string serialPath;
    long speed = 9600;
    std::string device = "demo";
};

bool ParseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// False with a message for anything it does not take.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool deviceGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        long number = 0;
        if (argument == "--pty") {
            options.kind = Options::Pty;
        } else if (argument == "--listen" && hasValue) {
            if (!ParseNumber(argv[++i], 0, 65535, number)) {
                error = "--listen takes a port, 0 to 65535";
                return false;
            }
            options.kind = Options::Listen;
            options.port = static_cast<int>(number);
        } else if (argument == "--serial" && hasValue) {
            options.kind = Options::Serial;
            options.serialPath = argv[++i];
        } else if (argument == "--speed" && hasValue) {
            if (!ParseNumber(argv[++i], 2, 115200, number)) {
                error = "--speed takes 2 to 115200";
                return false;
            }
            options.speed = number;
        } else if (argument.rfind("-", 0) != 0 && !deviceGiven) {
            options.device = argument;
            deviceGiven = true;
        } else {
            error = "unexpected " + argument;
            return false;
        }
    }
    return true;
}

vpc::LineSettings LineAt(long speed) {
    vpc::LineSettings line;
    line.divisor = static_cast<uint16_t>(115200 / speed);
    line.dataBits = 8;
    return line;
}

std::unique_ptr<device::Link> OpenLink(const Options& options, std::string& reason) {
    switch (options.kind) {
        case Options::Listen: return device::TcpLink::Listen(options.port, reason);
        case Options::Serial:
            return device::SerialLink::Open(options.serialPath, LineAt(options.speed), reason);
        case Options::Pty: break;
    }
    return device::PtyLink::Open(reason);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "nimbo-device: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    std::string reason;
    // The same factory as NIMBO_COM1..4, so that every device the cabling knows is served here.
    std::unique_ptr<vpc::SerialCable> cable = vpc::MakeSerialCable(options.device, reason);
    if (!cable) {
        std::fprintf(stderr, "nimbo-device: %s: %s\n", options.device.c_str(),
                     reason.empty() ? "no device" : reason.c_str());
        return 1;
    }
    std::unique_ptr<device::Link> link = OpenLink(options, reason);
    if (!link) {
        std::fprintf(stderr, "nimbo-device: cannot open the link: %s\n", reason.c_str());
        return 1;
    }
    cable->LineChanged(LineAt(options.speed));

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    struct sigaction action {};
    action.sa_handler = RequestStop;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stopSignals, signal);
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);  // a receiver that went away is a lost peer, not the end

    std::printf("nimbo-device: %s %s %s\n", options.device.c_str(),
                options.kind == Options::Listen ? "listening on" : "on", link->Name().c_str());
    std::fflush(stdout);
    device::Serve(*cable, *link, stopRequested, stopSignals);
    if (link->Broken()) {
        std::fprintf(stderr, "nimbo-device: %s hung up\n", link->Name().c_str());
        return 1;
    }
    return 0;
}
