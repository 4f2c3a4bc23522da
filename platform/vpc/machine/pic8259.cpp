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
constexpr int kSpuriousLine = 7;  // the 8259A answers a withdrawn request with IR7's vector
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

void Pic8259::SetLines(uint8_t levels) {
    // No edge: no request made or withdrawn, and INTR already follows the requests.
    if (levels == levels_) return;
    uint8_t rising = levels & ~levels_;
    uint8_t falling = levels_ & ~levels;
    irr_ |= rising;
    // A request withdrawn before it was acknowledged is gone; INTR, once raised, stays.
    irr_ &= static_cast<uint8_t>(~falling);
    levels_ = levels;
    RaiseIntrIfRequested();
}

int Pic8259::HighestInService() const {
    unsigned ranked = ByPriority(isr_);
    return ranked == 0 ? -1 : LineAtPriority(__builtin_ctz(ranked));
}

int Pic8259::PendingLine() const {
    int line = RequestedLine();
    if (line < 0 && intr_) return kSpuriousLine;
    return line;
}

uint8_t Pic8259::Acknowledge(int line) {
    intr_ = false;
    uint8_t bit = static_cast<uint8_t>(1u << line);
    if (RequestedLine() != line) return static_cast<uint8_t>(PicVectorBase + kSpuriousLine);
    irr_ &= static_cast<uint8_t>(~bit);
    isr_ |= bit;
    return static_cast<uint8_t>(PicVectorBase + line);
}

}  // namespace vpc
