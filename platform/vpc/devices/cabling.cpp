#include "platform/vpc/devices/cabling.h"

#include <cerrno>

#include "platform/vpc/devices/demo_device.h"
#include "platform/vpc/devices/network_cable.h"
#include "platform/vpc/devices/tty_cable.h"

namespace vpc {

std::unique_ptr<SerialCable> MakeSerialCable(const std::string& setting, std::string& reason) {
    reason.clear();
    if (setting == "none") return nullptr;
    if (setting == "demo") return std::make_unique<DemoDevice>();
    if (setting.rfind("tcp:", 0) == 0)
        return NetworkCable::Connect(setting.substr(4), NetworkCable::Protocol::Raw, reason);
    if (setting.rfind("rfc2217://", 0) == 0)
        return NetworkCable::Connect(setting.substr(10), NetworkCable::Protocol::ComPort, reason);
    return TtyCable::Open(setting, reason);
}

void PlugSerialCables(Machine& machine, const HostSettings& settings, std::ostream& errors) {
    for (int port = 1; port <= 4; ++port) {
        const std::string& setting = settings.serialCables[port - 1];
        std::string reason;
        std::unique_ptr<SerialCable> cable = MakeSerialCable(setting, reason);
        if (!cable) {
            if (!reason.empty())
                errors << program_invocation_short_name << ": NIMBO_COM" << port << '=' << setting << ": cannot open: " << reason
                       << std::endl;
            machine.SetBiosComPort(port, 0);
            continue;
        }
        UartOptions options = StandardComPort(port);
        machine.AddUart(options, std::move(cable));
        machine.SetBiosComPort(port, options.base);
    }
}

}  // namespace vpc
