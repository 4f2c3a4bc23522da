#include "platform/vpc/machine/pic8259.h"

namespace vpc {

namespace {
constexpr uint8_t kInitCommand = 0x10;   // ICW1
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;  // RR: bit 0 (RIS) then chooses ISR over IRR
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kNonSpecificEoi = PicEndOfInterrupt;
constexpr uint8_t kSpecificEoi = 0x60;
constexpr uint8_t kRotateOnNonSpecificEoi = 0xA0;
constexpr uint8_t kSetPriority = 0xC0;
constexpr uint8_t kRotateOnSpecificEoi = 0xE0;
}  // namespace

uint8_t Pic8259::Read(uint16_t port) const {
    if (port == PicMaskPort) return imr_;
    return readIsr_ ? isr_ : irr_;
}

void Pic8259::Write(uint16_t port, uint8_t value) {
    WriteRegister(port, value);
    RaiseIntrIfRequested();
}

void Pic8259::WriteRegister(uint16_t port, uint8_t value) {
    if (port == PicMaskPort) {
        imr_ = value;
        return;
    }
    // Re-initialisation is not modelled: the BIOS set-up stays in force.
    if (value & kInitCommand) return;
    // Poll and special mask mode are not modelled; the register select is.
    if (value & kOcw3) {
        if (value & kOcw3ReadRegister) readIsr_ = (value & kOcw3ReadIsr) != 0;
        return;
    }
    switch (value & 0xE0) {
        case kNonSpecificEoi:
            EndHighestInService();
            break;
        case kRotateOnNonSpecificEoi: {
            int line = EndHighestInService();
            if (line >= 0) lowest_ = static_cast<uint8_t>(line);
            break;
        }
        case kSpecificEoi:
            isr_ &= static_cast<uint8_t>(~(1u << (value & 7)));
            break;
        case kRotateOnSpecificEoi:
            isr_ &= static_cast<uint8_t>(~(1u << (value & 7)));
            lowest_ = value & 7;
            break;
        case kSetPriority:
            lowest_ = value & 7;
            break;
        default:
            break;
    }
}

int Pic8259::EndHighestInService() {
    int line = HighestInService();
    if (line >= 0) isr_ &= static_cast<uint8_t>(~(1u << line));
    return line;
}

void Pic8259::SetLine(uint8_t line, bool level) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    SetLines(level ? (levels_ | bit) : (levels_ & ~bit));
}

int Pic8259::HighestInService() const {
    unsigned ranked = ByPriority(isr_);
    return ranked == 0 ? -1 : LineAtPriority(__builtin_ctz(ranked));
}


}  // namespace vpc
