// The machine's devices and bookkeeping, shared by its implementation files.
#pragma once
#include <poll.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/pic8259.h"
#include "platform/vpc/machine/pit8254.h"
#include "platform/vpc/machine/uart8250.h"

namespace vpc {

struct Machine::Impl {
    MachineOptions options;
    Pic8259 pic;
    Pit8254 pit;
    std::vector<std::unique_ptr<Uart8250>> uarts;
    // For each UART, when its IRQ driver was last enabled (a count of enables; 0 while off):
    // of the boards on one ISA line, the one enabled last holds it.
    std::vector<uint64_t> irqDriverSince;
    uint64_t irqDriverEnables = 0;
    // Who answers each I/O port: 0 nobody, 1 the PIC, 2 the timer, n + 3 UART n.
    std::vector<uint8_t> portOwner = std::vector<uint8_t>(0x10000, 0);
    // Before this no UART has anything to do at a boundary (the soonest of their ServiceDue).
    Nanos devicesQuietUntil = 0;
    std::vector<HostPeripheral*> peripherals;
    int peripheralsWantingService = 0;
    bool tracing = false;
    bool shutDown = false;
    uint16_t nextFreeSegment = 0x1000;

    // Something changed since the last input check.
    bool activitySinceCheck = false;
    // A UART register read took a character: activity as of the next boundary.
    bool activityAtBoundary = false;
    uint64_t videoAtCheck = 0;
    unsigned quietChecks = 0;

    // Host time's origin in the monotonic clock, and the lag forgiven so far: real time as the
    // machine follows it is host time less that.
    Nanos hostStart = 0;
    Nanos forgiven = 0;
    // When the host is looked at next: after so many boundaries, or once machine time passes
    // checkAt (where it could first be ahead of real time by more than it may).
    unsigned boundariesSinceCheck = 0;
    Nanos checkAt = 0;
    Nanos descriptorsCheckedAt = 0;

    // The BIOS timer tick: ticks since the machine started, and when the next one falls.
    uint64_t ticks = 0;
    Nanos nextTickAt = 0;

    // Kept between polls: the descriptors and whose they are (a UART's index, or the
    // peripherals' after them).
    std::vector<pollfd> pollSet;
    std::vector<size_t> pollOwners;
};

// The host function an interrupt vector designates, or null (an interrupt return).
using HostHandler = void (*)();
HostHandler HandlerAt(uint32_t segmentOffset);

// While the machine runs without waiting, the host (its clock, the peripherals' deadlines) is
// looked at every so many boundaries.
constexpr unsigned kBoundariesPerHostCheck = 64;

// A boundary, inline for the quick looks that are all most boundaries of a stream need: every
// port access makes one.

inline void Machine::SetNow(Nanos time) {
    now_ = time;
    if (now_ >= impl_->nextTickAt) UpdateBiosClock();
}

inline void Machine::CheckHostIfDue() {
    if (impl_->options.manualClock) return;
    if (++impl_->boundariesSinceCheck < kBoundariesPerHostCheck && now_ < impl_->checkAt) return;
    CheckHost();
}

// Register accesses update the IRQ lines themselves; a boundary only for what the UARTs did on
// their own, which most boundaries of a stream find nothing of.
inline void Machine::ServiceDevices() {
    if (impl_->activityAtBoundary) impl_->activitySinceCheck = true;
    impl_->activityAtBoundary = false;
    if (now_ >= impl_->devicesQuietUntil) ServiceUarts();
}

// A register access may bring a UART's service forward (a write, a byte taken).
inline void Machine::NoteServiceDue(const Uart8250& uart) {
    impl_->devicesQuietUntil = std::min(impl_->devicesQuietUntil, uart.ServiceDue());
}

inline void Machine::ServicePeripherals() {
    if (impl_->peripheralsWantingService == 0) return;
    for (HostPeripheral* peripheral : impl_->peripherals) {
        if (peripheral->ServiceWanted()) peripheral->Service();
    }
}

inline bool Machine::DeliverInterrupts() {
    return interruptFlag_ && !impl_->pic.Quiet() && TakeInterrupts();
}

inline bool Machine::RunBoundary(bool deliver) {
    ServiceDevices();
    ServicePeripherals();
    return deliver && DeliverInterrupts();
}

inline void Machine::Tick(bool activity, bool deliver) {
    CheckHostIfDue();
    if (activity) impl_->activitySinceCheck = true;
    RunBoundary(deliver);
}

constexpr uint8_t kPortOwnerPic = 1;
constexpr uint8_t kPortOwnerPit = 2;
constexpr uint8_t kPortOwnerFirstUart = 3;

}  // namespace vpc
