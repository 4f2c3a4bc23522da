// The BIOS data area and the video mode set, as a PC BIOS keeps them.
#include <cstring>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/machine_impl.h"

namespace vpc {

namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kComTable = 0x0000;
constexpr uint16_t kEquipment = 0x0010;
constexpr uint16_t kVideoModeByte = 0x0049;
constexpr uint16_t kColumnsWord = 0x004A;
constexpr uint16_t kCursorPage0 = 0x0050;
constexpr uint16_t kTimerTicks = 0x006C;  // a 32-bit count
constexpr uint16_t kMidnightFlag = 0x0070;

// IRQ 0 comes from the timer's channel 0 dividing its 1.193182 MHz input by 65536; the count goes
// back to 0 after a day's worth of ticks and sets the midnight flag.
constexpr uint64_t kTimerInputHz = 1193182;
constexpr uint64_t kTimerDivisor = 65536;
constexpr uint64_t kTicksPerDay = 0x1800B0;

uint64_t TicksAt(Nanos time) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(time) * kTimerInputHz /
                                 (kTimerDivisor * kSecond));
}

Nanos TickTime(uint64_t tick) {
    // Rounded up, so that the tick's time is never before the tick itself.
    unsigned __int128 scaled = static_cast<unsigned __int128>(tick) * kTimerDivisor * kSecond;
    return static_cast<Nanos>((scaled + kTimerInputHz - 1) / kTimerInputHz);
}

constexpr uint32_t kTextMemorySize = 0x8000;
constexpr uint32_t kVgaWindowSize = 0x10000;
constexpr uint8_t kGraphicsMode = 0x12;
constexpr uint8_t kBlankAttribute = 0x07;

}  // namespace

void Machine::SetBiosComPort(int number, uint16_t base) {
    if (number < 1 || number > 4) return;
    uint16_t entry = static_cast<uint16_t>(kComTable + 2 * (number - 1));
    At(kBiosData, entry) = static_cast<uint8_t>(base);
    At(kBiosData, entry + 1) = static_cast<uint8_t>(base >> 8);
    // The equipment word counts the serial ports found (bits 9-11).
    unsigned count = 0;
    for (uint16_t port = 0; port < 4; ++port) {
        if (At(kBiosData, 2 * port) | At(kBiosData, 2 * port + 1)) ++count;
    }
    uint8_t& high = At(kBiosData, kEquipment + 1);
    high = static_cast<uint8_t>((high & ~0x0E) | count << 1);
}

void Machine::SetVideoMode(uint8_t mode) {
    // On the host, text written in graphics mode stays in text memory, drawn over the picture.
    for (uint32_t cell = 0; cell < kTextMemorySize; cell += 2) {
        memory_[kTextMemoryAddress + cell] = ' ';
        memory_[kTextMemoryAddress + cell + 1] = kBlankAttribute;
    }
    if (mode == kGraphicsMode) std::memset(&memory_[kVgaMemoryAddress], 0, kVgaWindowSize);
    At(kBiosData, kVideoModeByte) = mode;
    At(kBiosData, kColumnsWord) = 80;
    At(kBiosData, kColumnsWord + 1) = 0;
    At(kBiosData, kCursorPage0) = 0;
    At(kBiosData, kCursorPage0 + 1) = 0;
    NoteVideoWrite();
}

void Machine::UpdateBiosClock() {
    uint64_t ticks = TicksAt(now_);
    if (ticks / kTicksPerDay != impl_->ticks / kTicksPerDay) At(kBiosData, kMidnightFlag) = 1;
    impl_->ticks = ticks;
    impl_->nextTickAt = TickTime(ticks + 1);
    uint32_t count = static_cast<uint32_t>(ticks % kTicksPerDay);
    for (uint16_t i = 0; i < 4; ++i) {
        At(kBiosData, static_cast<uint16_t>(kTimerTicks + i)) = static_cast<uint8_t>(count >> (8 * i));
    }
}

uint8_t Machine::VideoMode() const { return memory_[kBiosData * 16 + kVideoModeByte]; }

}  // namespace vpc
