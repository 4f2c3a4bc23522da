#include "tools/nimbo-device/serial_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace device {

std::unique_ptr<SerialLink> SerialLink::Open(const std::string& path, const vpc::LineSettings& line,
                                             std::string& reason) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    vpc::SavedTty saved;
    if (!isatty(fd) || !vpc::SaveTty(fd, saved)) {
        reason = "not a terminal";
        close(fd);
        return nullptr;
    }
    if (!vpc::MakeTtyRaw(fd) || !vpc::ApplyLineSettings(fd, line)) {
        reason = std::strerror(errno);
        vpc::RestoreTty(fd, saved);
        close(fd);
        return nullptr;
    }
    vpc::FlushTtyInput(fd);
    if (saved.hasModemLines) vpc::SetModemOutputs(fd, true, true);  // the device is ready
    return std::unique_ptr<SerialLink>(new SerialLink(fd, path, saved));
}

SerialLink::~SerialLink() {
    vpc::RestoreTty(fd_, saved_);
    close(fd_);
}

bool SerialLink::Peer() {
    vpc::ModemInputs inputs;
    if (!vpc::ReadModemLines(fd_, inputs)) return true;
    return inputs.dsr || inputs.dcd;
}

}  // namespace device
