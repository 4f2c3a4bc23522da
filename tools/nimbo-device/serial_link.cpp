#include "tools/nimbo-device/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace device {

std::unique_ptr<SerialLink> SerialLink::Open(const std::string& path, const vpc::LineSettings& line,
                                             std::string& reason) {
    // The port is ours alone, as the receiver's cable takes one.
    vpc::SavedTty saved;
    vpc::UucpLock lock;
    int fd = vpc::OpenExclusivePort(path, saved, lock, reason);
    if (fd < 0) return nullptr;
    if (!vpc::ApplyLineSettings(fd, line)) {
        reason = std::strerror(errno);
        vpc::ReleaseExclusivePort(fd, saved, lock);
        close(fd);
        return nullptr;
    }
    vpc::FlushTtyInput(fd);
    if (saved.hasModemLines) vpc::SetModemOutputs(fd, true, true);  // the device is ready
    return std::unique_ptr<SerialLink>(new SerialLink(fd, path, saved, std::move(lock)));
}

SerialLink::~SerialLink() {
    vpc::ReleaseExclusivePort(fd_, saved_, lock_);
    close(fd_);
}

bool SerialLink::Peer() {
    // A hung-up port is readable for ever; waiting on it would spin.
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) broken_ = true;
    if (broken_) return false;
    vpc::ModemInputs inputs;
    if (!vpc::ReadModemLines(fd_, inputs)) return true;
    return inputs.dsr || inputs.dcd;
}

}  // namespace device
