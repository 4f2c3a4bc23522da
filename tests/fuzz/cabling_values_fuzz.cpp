// The cables as the environment gives them: lines NAME=VALUE read into the host's settings, each
// serial cable made from its value and the printer cable parsed. A value other than none and
// demo is a device path: it is opened only inside the harness's own folder (its slashes made
// part of the name), where "pty" is a pseudo-terminal and "file" a regular file, so that no
// random path on the machine is ever opened. A network value (tcp:, rfc2217://) is only split
// into its host and port, never connected.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/vpc/cabling/cabling.h"
#include "platform/vpc/devices/network/tcp_connection.h"
#include "platform/vpc/printer/print_destination.h"
#include "platform/vpc/settings.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/temporary_folder.h"

namespace {

std::map<std::string, std::string> Environment(const uint8_t* data, size_t size) {
    std::map<std::string, std::string> environment;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        size_t equals = line.find('=');
        // A value ends at its first NUL, as the C environment's do.
        if (equals != std::string::npos)
            environment[line.substr(0, equals)] = line.substr(equals + 1).c_str();
        at = end + 1;
    }
    return environment;
}

// Removed at the end, with what it holds; the pty's master stays open until then.
class Sandbox {
public:
    Sandbox() {
        Check(!folder_.Path().empty());
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        Check(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0);
        Check(symlink(ptsname(master_), Path("pty").c_str()) == 0);
        std::ofstream(Path("file")) << "not a terminal\n";
    }
    ~Sandbox() { close(master_); }
    std::string Path(const std::string& name) const { return folder_.Path(name); }

private:
    TemporaryFolder folder_{"nimbo-fuzz-cabling"};
    int master_ = -1;
};

const Sandbox& TheSandbox() {
    static const Sandbox sandbox;
    return sandbox;
}

std::string InSandbox(std::string value) {
    if (value == "none" || value == "demo") return value;
    for (char& c : value) {
        if (c == '/') c = '_';
    }
    return TheSandbox().Path(value);
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// A split address is the whole address: nothing of it dropped or changed.
void CheckNetworkAddress(const std::string& address) {
    std::string host, port;
    if (!vpc::SplitHostPort(address, host, port)) return;
    Check(!host.empty() && !port.empty());
    Check(host + ":" + port == address || "[" + host + "]:" + port == address);
}

void CheckSerialCable(const std::string& value) {
    if (StartsWith(value, "tcp:")) return CheckNetworkAddress(value.substr(4));
    if (StartsWith(value, "rfc2217://")) return CheckNetworkAddress(value.substr(10));
    // The demo device draws its chart when it is made, which takes longer than all the rest:
    // once is enough to see that demo makes one.
    static bool demoMade = false;
    if (value == "demo" && demoMade) return;
    demoMade = demoMade || value == "demo";
    std::string setting = InSandbox(value);
    std::string reason;
    std::unique_ptr<vpc::SerialCable> cable = vpc::MakeSerialCable(setting, reason);
    if (setting == "none") Check(!cable && reason.empty());
    if (setting == "demo") Check(cable != nullptr);
    if (setting == TheSandbox().Path("pty")) Check(cable != nullptr);
    if (!cable && setting != "none") Check(!reason.empty());
    if (cable) {
        cable->ModemOutputsChanged(true, true);
        uint8_t byte;
        cable->Receive(0, byte);
        cable->Shutdown();
    }
}

bool PlainQueueName(const std::string& queue) {
    for (char c : queue) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '.' || c == '-';
        if (!plain) return false;
    }
    return true;
}

void CheckPrinterCable(const std::string& value) {
    vpc::PrintDestination destination;
    if (!vpc::ParsePrintDestination(value.c_str(), &destination)) return;
    if (value.empty() || value == "file") Check(destination.kind == vpc::PrintDestination::File);
    if (value == "none") Check(destination.kind == vpc::PrintDestination::Nothing);
    if (destination.kind == vpc::PrintDestination::Spooler) {
        Check(PlainQueueName(destination.queue));
        Check(destination.queue.empty() ? (value == "lp" || value == "lp:")
                                        : value == "lp:" + destination.queue);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::map<std::string, std::string> environment = Environment(data, size);
    vpc::HostSettings settings = vpc::ReadHostSettings([&](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
    for (const std::string& value : settings.serialCables) CheckSerialCable(value);
    CheckPrinterCable(settings.printerCable);
    Check(settings.temporaryFolder[0] == '/');
    return 0;
}
