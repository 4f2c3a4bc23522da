/*
 * Carries a program's port accesses to the emulated interrupt controller, timer and UARTs, and
 * maps host functions to addresses that fit in the PC's vector table. A port access first moves
 * machine time on, then does any boundary work due, then reaches the device that the port owner
 * table names, and last takes pending interrupts. Register accesses that change a UART also
 * refresh the interrupt lines and bring the next boundary work forward. The rest builds the
 * machine's initial state, attaches UARTs and peripherals, and hands out conventional memory.
 */
#include "platform/vpc/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "platform/pc/timer.h"
#include "platform/vpc/machine/machine_impl.h"

namespace vpc {

namespace {

constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kBiosIret = 0xFF53;  // where a PC BIOS keeps its dummy interrupt return
constexpr uint16_t kFirstHandlerOffset = 0x1000;
constexpr uint16_t kHandlerSpacing = 4;
constexpr uint16_t kHandlerOffsetLimit = 0xF000;
constexpr uint16_t kConventionalEnd = VgaSegment;

// Shared by every machine, so that an address names the same function in each of them; at
// namespace scope, since every interrupt taken looks in it.
std::vector<HostHandler> handlerRegistry;

}  // namespace

// Undoes AddressOfHandler: F000:1008 gives slot 8 and so index 2. The dummy return at F000:FF53
// gives slot EF53h, which is not a multiple of 4, so it yields null and TakeInterrupts runs
// nothing for it.
HostHandler HandlerAt(uint32_t segmentOffset) {
    uint16_t segment = static_cast<uint16_t>(segmentOffset >> 16);
    uint16_t offset = static_cast<uint16_t>(segmentOffset);
    if (segment != kBiosSegment || offset < kFirstHandlerOffset) return nullptr;
    uint16_t slot = offset - kFirstHandlerOffset;
    if (slot % kHandlerSpacing != 0) return nullptr;
    size_t index = slot / kHandlerSpacing;
    return index < handlerRegistry.size() ? handlerRegistry[index] : nullptr;
}

Machine::Machine(const MachineOptions& options)
    : impl_(std::make_unique<Impl>()), memory_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
    if (memory_ == nullptr) throw std::bad_alloc();
    impl_->options = options;
    // hostStart is still 0 here, so HostNow returns the raw monotonic reading, which becomes the
    // origin of host time.
    impl_->hostStart = HostNow();
    for (int vector = 0; vector < 256; ++vector) {
        SetVector(static_cast<uint8_t>(vector), uint32_t{kBiosSegment} << 16 | kBiosIret);
    }
    impl_->portOwner[PicCommandPort] = kPortOwnerPic;
    impl_->portOwner[PicMaskPort] = kPortOwnerPic;
    impl_->portOwner[PitChannel0Port] = kPortOwnerPit;
    impl_->portOwner[PitControlPort] = kPortOwnerPit;
    SetBiosPrinterPort();
    SetVideoMode(0x03);
    UpdateBiosClock();
}

Machine::~Machine() { Shutdown(); }

uint8_t& Machine::At(uint16_t segment, uint16_t offset) {
    // The sum is made in 32 bits and then masked, so FFFF:0010 gives 100000h and wraps to address
    // 0.
    return memory_[(uint32_t{segment} * 16 + offset) & (kMemorySize - 1)];
}

// Inline: each is a part of one port access only.
inline Uart8250& Machine::UartOf(uint8_t owner) {
    return *impl_->uarts[owner - kPortOwnerFirstUart];
}

inline uint8_t Machine::BusRead(uint16_t port) {
    uint8_t owner = impl_->portOwner[port];
    if (owner == 0) return 0xFF;
    if (owner == kPortOwnerPic) return pic_.Read(port);
    if (owner == kPortOwnerPit) return impl_->pit.Read(port, now_);
    Uart8250& uart = UartOf(owner);
    uint8_t value = uart.Read(static_cast<uint8_t>(port - uart.Options().base), now_);
    if (uart.ReadHadEffects()) NoteReadEffects(uart);
    return value;
}

inline bool Machine::QuickBusRead(uint16_t port, uint8_t& value) {
    uint8_t owner = impl_->portOwner[port];
    // Ports of nobody, the PIC or the timer take the full path; just UARTs have a quick read.
    if (owner < kPortOwnerFirstUart) return false;
    const Uart8250& uart = UartOf(owner);
    return uart.QuickRead(static_cast<uint8_t>(port - uart.Options().base), value);
}

void Machine::NoteReadEffects(Uart8250& uart) {
    // As in ServiceUarts: only a board that drives its line can change it.
    if (uart.TakeSourceCleared() && uart.DrivesIrq()) UpdateIrqLines();
    // A character taken counts at the next boundary, as one that completes does.
    if (uart.TakeActivity()) {
        activityAtBoundary_ = true;
        // Work due at the present time makes the next boundary run ServiceDevices, which passes
        // the flag on to activitySinceCheck_. Without it the quick read path could skip that
        // boundary.
        NoteBoundaryWork(now_);
    }
    NoteServiceDue(uart);
}

inline void Machine::BusWrite(uint16_t port, uint8_t value) {
    uint8_t owner = impl_->portOwner[port];
    if (owner == 0) return;
    if (owner == kPortOwnerPic) {
        pic_.Write(port, value);
        return;
    }
    if (owner == kPortOwnerPit) {
        impl_->pit.Write(port, value, now_);
        return;
    }
    Uart8250& uart = UartOf(owner);
    uart.Write(static_cast<uint8_t>(port - uart.Options().base), value, now_);
    // A write may switch the board's IRQ driver on or off, so the holders are worked out again,
    // and the line levels with them.
    UpdateIrqHolders();
    NoteServiceDue(uart);
}

// Out of line and cold: a port access without a trace keeps its few registers.
[[gnu::cold, gnu::noinline]] void Machine::TracePortAccess(bool write, uint16_t port, uint8_t value) {
    trace_.push_back(IoAccess{write, port, value, IoAccess::Port, now_, pic_.Levels()});
}

// A read that changes nothing, with no boundary work (the BIOS tick is one, so the time moves on
// its own here), trace or interrupt about it, is all that most of a polling loop's accesses are:
// answered here, the rest of the access out of line.
uint8_t Machine::PortRead(uint16_t port) {
    now_ += kBusCycle;
    // Asked exactly once per read, ahead of the other conditions, because the call also counts the
    // boundary; the answer is handed on so that the full path does not count it again.
    bool work = BoundaryHasWork();
    uint8_t value;
    if (!work && !tracing_ && !InterruptsDeliverable() && QuickBusRead(port, value)) return value;
    return PortReadInFull(port, work);
}

[[gnu::noinline]] uint8_t Machine::PortReadInFull(uint16_t port, bool boundaryWork) {
    // The access comes first; what it finds pending is taken after it, at the instruction's end.
    if (boundaryWork) BoundaryWork();
    uint8_t value = BusRead(port);
    if (tracing_) TracePortAccess(false, port, value);
    DeliverInterrupts();
    return value;
}

void Machine::PortWrite(uint16_t port, uint8_t value) {
    now_ += kBusCycle;
    // Devices are brought up to date before the write, but delivery is held back until after it,
    // so that one pass takes both what was pending and what the write raised.
    Tick(false, false);
    BusWrite(port, value);
    if (tracing_) TracePortAccess(true, port, value);
    activitySinceCheck_ = true;
    DeliverInterrupts();
}

void Machine::StartTrace() { tracing_ = true; }
void Machine::StopTrace() { tracing_ = false; }

void Machine::SetInterruptFlag(bool enabled) {
    interruptFlag_ = enabled;
    if (tracing_) trace_.push_back(IoAccess{true, 0, enabled, IoAccess::InterruptFlag});
}

uint32_t Machine::Vector(uint8_t number) const {
    // Entries are little-endian, offset before segment: vector 0Ch occupies bytes 30h to 33h.
    const uint8_t* entry = &memory_[number * 4u];
    uint16_t offset = static_cast<uint16_t>(entry[0] | entry[1] << 8);
    uint16_t segment = static_cast<uint16_t>(entry[2] | entry[3] << 8);
    return uint32_t{segment} << 16 | offset;
}

void Machine::SetVector(uint8_t number, uint32_t segmentOffset) {
    if (tracing_) trace_.push_back(IoAccess{true, number, 0, IoAccess::Vector});
    uint8_t* entry = &memory_[number * 4u];
    entry[0] = static_cast<uint8_t>(segmentOffset);
    entry[1] = static_cast<uint8_t>(segmentOffset >> 8);
    entry[2] = static_cast<uint8_t>(segmentOffset >> 16);
    entry[3] = static_cast<uint8_t>(segmentOffset >> 24);
}

// Finds the handler's index or appends it, so asking again for the same function gives the same
// address. Entries must keep their places, since vector tables hold addresses derived from the
// index.
uint32_t Machine::AddressOfHandler(void (*handler)()) {
    size_t index = 0;
    while (index < handlerRegistry.size() && handlerRegistry[index] != handler) ++index;
    if (index == handlerRegistry.size()) {
        // The last slot must end by F000h, which leaves room for 14336 handlers and keeps them
        // clear of the dummy return at FF53h.
        if (kFirstHandlerOffset + (index + 1) * kHandlerSpacing > kHandlerOffsetLimit) {
            std::fprintf(stderr, "virtual PC: too many interrupt handlers\n");
            std::abort();
        }
        handlerRegistry.push_back(handler);
    }
    return uint32_t{kBiosSegment} << 16 |
           static_cast<uint16_t>(kFirstHandlerOffset + index * kHandlerSpacing);
}

Uart8250& Machine::AddUart(const UartOptions& options, std::unique_ptr<SerialCable> cable) {
    impl_->uarts.push_back(std::make_unique<Uart8250>(options, std::move(cable), now_));
    // Runs parallel to uarts, index for index; 0 means the driver is not yet counted as enabled,
    // and UpdateIrqHolders below numbers it if it is on.
    impl_->irqDriverSince.push_back(0);
    uint8_t owner = static_cast<uint8_t>(kPortOwnerFirstUart + impl_->uarts.size() - 1);
    for (uint16_t offset = 0; offset < 8; ++offset) {
        // A UART at 3F8h claims 3F8h to 3FFh; one added later on the same ports takes them over.
        impl_->portOwner[static_cast<uint16_t>(options.base + offset)] = owner;
    }
    UpdateIrqHolders();
    NoteServiceDue(*impl_->uarts.back());
    return *impl_->uarts.back();
}

Uart8250* Machine::UartAt(uint16_t base) {
    for (auto& uart : impl_->uarts) {
        if (uart->Options().base == base) return uart.get();
    }
    return nullptr;
}

void Machine::Attach(HostPeripheral* peripheral) {
    // The pointer is kept without ownership, so a peripheral must be detached before it is
    // destroyed.
    impl_->peripherals.push_back(peripheral);
    peripheral->wantingCount_ = &peripheralsWantingService_;
    // A wish for service made before attaching reached no counter, so it is added here; Detach
    // takes it off again in the same way.
    if (peripheral->ServiceWanted()) ++peripheralsWantingService_;
}

void Machine::Detach(HostPeripheral* peripheral) {
    auto& list = impl_->peripherals;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == peripheral) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (peripheral->ServiceWanted()) --peripheralsWantingService_;
            peripheral->wantingCount_ = nullptr;
            return;
        }
    }
}

void Machine::Shutdown() {
    // The destructor calls this too, so after an explicit shutdown the cables are not shut down a
    // second time.
    if (impl_->shutDown) return;
    impl_->shutDown = true;
    for (auto& uart : impl_->uarts) uart->Cable().Shutdown();
}

bool Machine::AllocateParagraphs(uint16_t paragraphs, uint16_t& segment) {
    // Compared with the space left rather than by adding first, so a large request cannot wrap 16
    // bits. On failure segment is left untouched. From 1000h, a request for 100h paragraphs
    // returns 1000h and the next one starts at 1100h.
    if (paragraphs > kConventionalEnd - impl_->nextFreeSegment) return false;
    segment = impl_->nextFreeSegment;
    impl_->nextFreeSegment = static_cast<uint16_t>(impl_->nextFreeSegment + paragraphs);
    return true;
}

}  // namespace vpc
