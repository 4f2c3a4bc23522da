// Pulls bytes from a cable to a descriptor as a UART would: one attempt per read interval of
// machine time, waiting on the cable's descriptor in between, until `count` bytes, 10 s, or a
// cable that has nothing left to wait on.
#pragma once
#include <poll.h>

#include <chrono>
#include <string>

#include "platform/vpc/devices/cable_queues.h"
#include "platform/vpc/devices/serial_cable.h"

namespace vpc {

inline std::string ReceiveAll(SerialCable& cable, size_t count, Nanos& now) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        uint8_t byte;
        if (cable.Receive(now, byte)) {
            got.push_back(static_cast<char>(byte));
        } else {
            if (cable.WakeDescriptor() < 0) break;
            pollfd p = {cable.WakeDescriptor(), POLLIN, 0};
            poll(&p, 1, 10);
        }
        now += ReceiveQueue::kReadInterval;
    }
    return got;
}

}  // namespace vpc
