// The machine's devices and bookkeeping, shared by its implementation files.
#pragma once
#include <poll.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/pit8254.h"
#include "platform/vpc/machine/port_owners.h"
#include "platform/vpc/machine/uart8250.h"

namespace vpc {

struct LineHolder {
    uint8_t line;
    const Uart8250* uart;
};

struct Machine::Impl {
    MachineOptions options;
    Pit8254 pit;
    std::vector<std::unique_ptr<Uart8250>> uarts;
    // For each UART, when its IRQ driver was last enabled (a count of enables; 0 while off):
    // of the boards on one ISA line, the one enabled last holds it.
    std::vector<uint64_t> irqDriverSince;
    uint64_t irqDriverEnables = 0;
    // The lines that a UART holds, and which one.
    std::vector<LineHolder> lineHolders;
    // Who answers each I/O port: 0 nobody, 1 the PIC, 2 the timer, n + 3 UART n.
    PortOwners portOwner;
    // Before this no UART has anything to do at a boundary (the soonest of their ServiceDue).
    Nanos devicesQuietUntil = 0;
    std::vector<HostPeripheral*> peripherals;
    bool shutDown = false;
    uint16_t nextFreeSegment = 0x1000;

    // Host time's origin in the monotonic clock, and the lag forgiven so far: real time as the
    // machine follows it is host time less that.
    Nanos hostStart = 0;
    Nanos forgiven = 0;
    // When the host is looked at next: after so many boundaries (boundariesSinceCheck_), or once
    // machine time passes checkAt (where it could first be ahead of real time by more than it may).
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

inline void Machine::SetNow(Nanos time) {
    now_ = time;
    if (now_ >= impl_->nextTickAt) UpdateBiosClock();
}

// Work for the boundary to come, from outside it (a register access).
inline void Machine::NoteBoundaryWork(Nanos at) { boundaryWorkAt_ = std::min(boundaryWorkAt_, at); }

// A register access may bring a UART's service forward (a write, a byte taken).
inline void Machine::NoteServiceDue(const Uart8250& uart) {
    impl_->devicesQuietUntil = std::min(impl_->devicesQuietUntil, uart.ServiceDue());
    NoteBoundaryWork(impl_->devicesQuietUntil);
}

constexpr uint8_t kPortOwnerPic = 1;
constexpr uint8_t kPortOwnerPit = 2;
constexpr uint8_t kPortOwnerFirstUart = 3;

}  // namespace vpc
