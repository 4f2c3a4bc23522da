#include "platform/vpc/devices/reconnecting_cable.h"

#include <unistd.h>

namespace vpc {

ReconnectingCable::ReconnectingCable(Nanos retryInterval) : retryInterval_(retryInterval) {}

ReconnectingCable::~ReconnectingCable() {
    if (fd_ >= 0) close(fd_);
}

bool ReconnectingCable::KeepLine(const LineSettings& settings) {
    line_ = settings;
    lineKnown_ = true;
    return !shutDown_ && fd_ >= 0;
}

bool ReconnectingCable::KeepModemOutputs(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    return !shutDown_ && fd_ >= 0;
}

bool ReconnectingCable::CloseAfterHangUp(Nanos now) {
    if (!hungUp_ || fd_ < 0) return false;
    close(fd_);
    fd_ = -1;
    hungUp_ = false;
    retryAt_ = now + retryInterval_;
    return true;
}

}  // namespace vpc
