// The machine's devices and bookkeeping, shared by its implementation files.
#pragma once
#include <memory>
#include <vector>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/pic8259.h"
#include "platform/vpc/machine/uart8250.h"

namespace vpc {

struct Machine::Impl {
    MachineOptions options;
    Pic8259 pic;
    std::vector<std::unique_ptr<Uart8250>> uarts;
    // Who answers each I/O port: 0 nobody, 1 the PIC, n + 2 UART n.
    std::vector<uint8_t> portOwner = std::vector<uint8_t>(0x10000, 0);
    std::vector<HostPeripheral*> peripherals;
    bool tracing = false;
    bool shutDown = false;
    bool pendingActivity = false;
    unsigned idleRun = 0;
    Nanos realStart = 0;
    unsigned unsampledBoundaries = 0;
    uint16_t nextFreeSegment = 0x1000;
};

// The host function an interrupt vector designates, or null (an interrupt return).
using HostHandler = void (*)();
HostHandler HandlerAt(uint32_t segmentOffset);

constexpr uint8_t kPortOwnerPic = 1;
constexpr uint8_t kPortOwnerFirstUart = 2;

}  // namespace vpc
