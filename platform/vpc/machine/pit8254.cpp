#include "platform/vpc/machine/pit8254.h"

#include "platform/pc/timer.h"

namespace vpc {

uint16_t Pit8254::CountAt(Nanos now) {
    uint64_t clocks = static_cast<uint64_t>(static_cast<unsigned __int128>(now) * PitInputHz / kSecond);
    uint32_t halfPeriod = PitChannel0Divisor / 2;
    return static_cast<uint16_t>(PitChannel0Divisor - 2 * (clocks % halfPeriod));
}

uint8_t Pit8254::Read(uint16_t port, Nanos now) {
    if (port != PitChannel0Port) return 0xFF;
    uint16_t count = latched_ ? latch_ : CountAt(now);
    bool high = highByteNext_;
    highByteNext_ = !highByteNext_;
    if (high) latched_ = false;
    return static_cast<uint8_t>(high ? count >> 8 : count);
}

void Pit8254::Write(uint16_t port, uint8_t value, Nanos now) {
    if (port != PitControlPort || value != PitLatchChannel0 || latched_) return;
    latched_ = true;
    latch_ = CountAt(now);
    highByteNext_ = false;
}

}  // namespace vpc
