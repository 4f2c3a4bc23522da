#include "platform/vpc/machine/uart8250.h"

#include <algorithm>

namespace vpc {

using namespace uart;

namespace {

// What a connector with nothing plugged in presents: no character, every input off.
class UnpluggedCable : public SerialCable {
public:
    void LineChanged(const LineSettings&) override {}
    void ModemOutputsChanged(bool, bool) override {}
    void Transmit(uint8_t, Nanos) override {}
    bool Receive(Nanos, uint8_t&) override { return false; }
    ModemInputs Inputs(Nanos) override { return ModemInputs(); }
};

bool SameLine(const LineSettings& a, const LineSettings& b) {
    return a.divisor == b.divisor && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.stopBits == b.stopBits && a.breakOn == b.breakOn;
}

}  // namespace

UartOptions StandardComPort(int number) {
    static const uint16_t kBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static const uint8_t kLines[] = {4, 3, 4, 3};
    UartOptions options;
    if (number < 1 || number > 4) {
        options.base = 0;
        options.irqLine = 0xFF;  // not wired to the PIC
        return options;
    }
    options.base = kBases[number - 1];
    options.irqLine = kLines[number - 1];
    return options;
}

Uart8250::Uart8250(const UartOptions& options, std::unique_ptr<SerialCable> cable, Nanos now)
    : options_(options),
      cable_(cable ? std::move(cable) : std::make_unique<UnpluggedCable>()) {
    reportedLine_ = Line();
    cable_->LineChanged(reportedLine_);
    cable_->ModemOutputsChanged(false, false);
    UpdateModemInputs(now);
    msrDeltas_ = 0;  // the state found at power-on is no change
}

LineSettings Uart8250::Line() const {
    LineSettings line;
    line.divisor = static_cast<uint16_t>(dlm_ << 8 | dll_);
    line.dataBits = static_cast<uint8_t>(5 + (lcr_ & 0x03));
    line.stopBits = (lcr_ & 0x04) ? 2 : 1;
    bool even = lcr_ & 0x10;
    if (!(lcr_ & 0x08)) line.parity = 'N';
    else if (lcr_ & 0x20) line.parity = even ? 'S' : 'M';
    else line.parity = even ? 'E' : 'O';
    line.breakOn = lcr_ & 0x40;
    return line;
}

uint8_t Uart8250::Lsr() const {
    uint8_t lsr = lineErrors_;
    if (dataReady_) lsr |= kLsrDataReady;
    if (!thrFull_) lsr |= kLsrTransmitEmpty;
    if (!thrFull_ && !transmitting_) lsr |= kLsrIdle;
    return lsr;
}

uint8_t Uart8250::Iir() const {
    if ((ier_ & kIerLineStatus) && lineErrors_) return kIirLineStatus;
    if ((ier_ & kIerReceived) && dataReady_) return kIirReceived;
    if ((ier_ & kIerTransmitEmpty) && thrEmptyPending_) return kIirTransmitEmpty;
    if ((ier_ & kIerModemStatus) && msrDeltas_) return kIirModemStatus;
    return kIirNone;
}

bool Uart8250::IrqOutput() const {
    // On PC serial boards OUT2 enables the IRQ driver; loopback takes the OUT2 pin low too.
    bool out2 = (mcr_ & kMcrOut2) && (!Loopback() || options_.irqInLoopback);
    return out2 && InterruptPending();
}

bool Uart8250::TakeActivity() {
    bool was = activity_;
    activity_ = false;
    return was;
}

bool Uart8250::Listening() const { return !receiving_ && !Loopback(); }

uint8_t Uart8250::Read(uint8_t offset) {
    bool latch = lcr_ & kLcrDivisorLatch;
    switch (offset) {
        case kData:
            if (latch) return dll_;
            if (dataReady_) activity_ = true;
            dataReady_ = false;
            return rbr_;
        case kIer:
            return latch ? dlm_ : ier_;
        case kIir: {
            uint8_t iir = Iir();
            if (iir == kIirTransmitEmpty) thrEmptyPending_ = false;
            return iir;
        }
        case kLcr:
            return lcr_;
        case kMcr:
            return mcr_;
        case kLsr: {
            uint8_t lsr = Lsr();
            lineErrors_ = 0;
            return lsr;
        }
        case kMsr: {
            uint8_t msr = Msr();
            msrDeltas_ = 0;
            return msr;
        }
        default:
            return scratch_;
    }
}

void Uart8250::Write(uint8_t offset, uint8_t value, Nanos now) {
    bool latch = lcr_ & kLcrDivisorLatch;
    switch (offset) {
        case kData:
            if (latch) dll_ = value;
            else WriteThr(value, now);
            break;
        case kIer:
            if (latch) {
                dlm_ = value;
                break;
            }
            ier_ = value & 0x0F;
            // Enabling the transmitter interrupt with THR empty raises it at once.
            if ((ier_ & kIerTransmitEmpty) && !thrFull_) thrEmptyPending_ = true;
            break;
        case kIir:
            break;  // no FIFO control on a 16450
        case kLcr:
            WriteLcr(value);
            break;
        case kMcr:
            WriteMcr(value, now);
            break;
        case kLsr:
            // Test writes: data ready and the error bits; the transmitter bits follow the hardware.
            dataReady_ = value & kLsrDataReady;
            lineErrors_ = value & kLsrErrors;
            break;
        case kMsr:
            if (options_.msrWritable) msrDeltas_ = value & kMsrDeltas;
            break;
        default:
            scratch_ = value;
            break;
    }
}

void Uart8250::WriteThr(uint8_t value, Nanos now) {
    thrEmptyPending_ = false;
    if (transmitting_) {
        thr_ = value;  // a byte written while THR is full replaces it
        thrFull_ = true;
        return;
    }
    StartTransmit(value, now);
}

void Uart8250::StartTransmit(uint8_t byte, Nanos now) {
    tsr_ = byte;
    transmitting_ = true;
    transmitDoneAt_ = now + Line().CharacterTime();
    thrFull_ = false;
    thrEmptyPending_ = true;
}

void Uart8250::FinishTransmit(Nanos at) {
    activity_ = true;
    if (Loopback()) DeliverReceived(tsr_);
    else cable_->Transmit(tsr_, at);
    transmitting_ = false;
    transmitDoneAt_ = kNever;
    if (thrFull_) StartTransmit(thr_, at);
}

void Uart8250::WriteLcr(uint8_t value) {
    lcr_ = value;
    // The divisor is reported once programming ends, not at every step of it.
    if (!(lcr_ & kLcrDivisorLatch)) ReportLine();
}

void Uart8250::WriteMcr(uint8_t value, Nanos now) {
    bool wasLoopback = Loopback();
    mcr_ = value & 0x1F;
    if (Loopback() && !wasLoopback && receiving_) {
        // The line input is cut off: the character it was bringing in is lost.
        receiving_ = false;
        receiveDoneAt_ = kNever;
    }
    UpdateModemInputs(now);
    ReportModemOutputs();
}

void Uart8250::ReportLine() {
    LineSettings line = Line();
    if (SameLine(line, reportedLine_)) return;
    reportedLine_ = line;
    cable_->LineChanged(line);
}

void Uart8250::ReportModemOutputs() {
    bool dtr = !Loopback() && (mcr_ & kMcrDtr);
    bool rts = !Loopback() && (mcr_ & kMcrRts);
    if (dtr == reportedDtr_ && rts == reportedRts_) return;
    reportedDtr_ = dtr;
    reportedRts_ = rts;
    cable_->ModemOutputsChanged(dtr, rts);
}

void Uart8250::StartReceive(Nanos now) {
    if (Loopback()) {
        uint8_t ignored;
        while (cable_->Receive(now, ignored)) {
        }
        return;
    }
    if (receiving_ || !cable_->Receive(now, receiveShift_)) return;
    receiving_ = true;
    receiveDoneAt_ = now + Line().CharacterTime();
}

void Uart8250::DeliverReceived(uint8_t byte) {
    if (dataReady_) lineErrors_ |= kLsrOverrun;
    rbr_ = byte;
    dataReady_ = true;
    activity_ = true;
}

void Uart8250::Service(Nanos now) {
    for (;;) {
        Nanos next = std::min(receiving_ ? receiveDoneAt_ : kNever,
                              transmitting_ ? transmitDoneAt_ : kNever);
        if (next > now) break;
        if (receiving_ && receiveDoneAt_ == next) {
            receiving_ = false;
            receiveDoneAt_ = kNever;
            DeliverReceived(receiveShift_);
            StartReceive(next);  // back to back when the far end has more
        } else {
            FinishTransmit(next);
        }
    }
    StartReceive(now);
    UpdateModemInputs(now);
}

Nanos Uart8250::NextEvent(Nanos now) const {
    Nanos next = std::min(receiving_ ? receiveDoneAt_ : kNever,
                          transmitting_ ? transmitDoneAt_ : kNever);
    Nanos cable = cable_->NextEvent(now);
    if (cable > now) next = std::min(next, cable);
    return next;
}

void Uart8250::UpdateModemInputs(Nanos now) {
    ModemInputs in;
    if (Loopback()) {
        in.cts = mcr_ & kMcrRts;
        in.dsr = mcr_ & kMcrDtr;
        in.ri = mcr_ & kMcrOut1;
        in.dcd = mcr_ & kMcrOut2;
    } else {
        in = cable_->Inputs(now);
    }
    uint8_t inputs = static_cast<uint8_t>((in.cts ? kMsrCts : 0) | (in.dsr ? kMsrDsr : 0) |
                                          (in.ri ? kMsrRi : 0) | (in.dcd ? kMsrDcd : 0));
    uint8_t changed = inputs ^ msrInputs_;
    if (changed & kMsrCts) msrDeltas_ |= kMsrDeltaCts;
    if (changed & kMsrDsr) msrDeltas_ |= kMsrDeltaDsr;
    if ((changed & kMsrRi) && !(inputs & kMsrRi)) msrDeltas_ |= kMsrTrailingRi;
    if (changed & kMsrDcd) msrDeltas_ |= kMsrDeltaDcd;
    msrInputs_ = inputs;
}

}  // namespace vpc
