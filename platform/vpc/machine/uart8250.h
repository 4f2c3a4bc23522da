// An 8250/16450 UART: registers, interrupt sources, a receiver and a transmitter that take one
// character time per byte, loopback, and the connector to a SerialCable.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/devices/serial_cable.h"

namespace vpc {

namespace uart {
// Register offsets from the base.
constexpr uint8_t kData = 0;  // RBR / THR, DLL while LCR bit 7 is set
constexpr uint8_t kIer = 1;   // DLM while LCR bit 7 is set
constexpr uint8_t kIir = 2;
constexpr uint8_t kLcr = 3;
constexpr uint8_t kMcr = 4;
constexpr uint8_t kLsr = 5;
constexpr uint8_t kMsr = 6;
constexpr uint8_t kScratch = 7;

constexpr uint8_t kIerReceived = 0x01, kIerTransmitEmpty = 0x02, kIerLineStatus = 0x04,
                  kIerModemStatus = 0x08;
constexpr uint8_t kIirNone = 0x01, kIirLineStatus = 0x06, kIirReceived = 0x04,
                  kIirTransmitEmpty = 0x02, kIirModemStatus = 0x00;
constexpr uint8_t kLcrDivisorLatch = 0x80;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08,
                  kMcrLoopback = 0x10;
constexpr uint8_t kLsrDataReady = 0x01, kLsrOverrun = 0x02, kLsrErrors = 0x1E,
                  kLsrTransmitEmpty = 0x20, kLsrIdle = 0x40;
constexpr uint8_t kMsrDeltas = 0x0F, kMsrDeltaCts = 0x01, kMsrDeltaDsr = 0x02,
                  kMsrTrailingRi = 0x04, kMsrDeltaDcd = 0x08, kMsrCts = 0x10, kMsrDsr = 0x20,
                  kMsrRi = 0x40, kMsrDcd = 0x80;
}  // namespace uart

class Uart8250 {
public:
    // A null cable is a connector with nothing plugged in.
    Uart8250(const UartOptions& options, std::unique_ptr<SerialCable> cable, Nanos now);

    const UartOptions& Options() const { return options_; }
    SerialCable& Cable() { return *cable_; }

    // Register access, offset 0..7 from the base, once Service has run up to `now`.
    uint8_t Read(uint8_t offset);
    void Write(uint8_t offset, uint8_t value, Nanos now);

    // Runs the receiver, transmitter and modem inputs up to `now`.
    void Service(Nanos now);
    // The next time one of its own characters completes, after `now`, else kNever.
    Nanos NextEvent(Nanos now) const;
    // Waiting for the cable's next character (so its wake descriptor matters).
    bool Listening() const;

    // The IRQ as it leaves the board: INTR gated by the OUT2 pin.
    bool IrqOutput() const;
    // A character completed or was taken since the last call.
    bool TakeActivity();

    LineSettings Line() const;

private:
    uint8_t Lsr() const;
    uint8_t Msr() const { return static_cast<uint8_t>(msrInputs_ | msrDeltas_); }
    uint8_t Iir() const;
    bool InterruptPending() const { return Iir() != uart::kIirNone; }
    bool Loopback() const { return mcr_ & uart::kMcrLoopback; }

    void WriteThr(uint8_t value, Nanos now);
    void WriteLcr(uint8_t value);
    void WriteMcr(uint8_t value, Nanos now);
    void StartTransmit(uint8_t byte, Nanos now);
    void FinishTransmit(Nanos at);
    void StartReceive(Nanos now);
    void DeliverReceived(uint8_t byte);
    void UpdateModemInputs(Nanos now);
    void ReportLine();
    void ReportModemOutputs();

    UartOptions options_;
    std::unique_ptr<SerialCable> cable_;

    uint8_t rbr_ = 0, thr_ = 0, tsr_ = 0;
    uint8_t ier_ = 0, lcr_ = 0x03, mcr_ = 0, scratch_ = 0;
    uint8_t dll_ = 0x0C, dlm_ = 0;  // 9600 baud 8N1, as a mode set at boot leaves it
    bool dataReady_ = false;
    uint8_t lineErrors_ = 0;
    uint8_t msrInputs_ = 0, msrDeltas_ = 0;
    bool thrFull_ = false;
    bool transmitting_ = false;
    Nanos transmitDoneAt_ = kNever;
    bool receiving_ = false;
    uint8_t receiveShift_ = 0;
    Nanos receiveDoneAt_ = kNever;
    bool thrEmptyPending_ = false;
    bool activity_ = false;

    LineSettings reportedLine_;
    bool reportedDtr_ = false, reportedRts_ = false;
};

}  // namespace vpc
