// A real tty (a serial port or a pty) as the far end of a virtual UART: the UART's divisor,
// LCR and DTR/RTS reach the port through termios, and its CTS/DSR/RI/DCD come back.
#pragma once
#include <memory>
#include <string>

#include "platform/vpc/devices/cable_queues.h"
#include "platform/vpc/devices/tty_line.h"
#include "platform/vpc/devices/serial_cable.h"

namespace vpc {

class TtyCable : public SerialCable {
public:
    // Opens `path` as a raw tty, for this program alone (a lock and the tty's exclusive mode), and
    // flushes its stale input. Refuses a port another program holds and the program's own
    // terminal; on failure returns null and sets `reason`.
    static std::unique_ptr<TtyCable> Open(const std::string& path, std::string& reason);
    ~TtyCable() override;

    void LineChanged(const LineSettings& settings) override;
    void ModemOutputsChanged(bool dtr, bool rts) override;
    void Transmit(uint8_t byte, Nanos now) override;
    bool Receive(Nanos now, uint8_t& byte) override;
    ModemInputs Inputs(Nanos now) override;
    int WakeDescriptor() const override;
    void Woken() override;
    void Shutdown() override;

    // How old the cached modem inputs may be.
    static constexpr Nanos kModemInterval = 2 * kMillisecond;

private:
    TtyCable(int fd, const SavedTty& saved, bool hasModemLines);
    void ReadAvailable();
    void FlushOutput();
    void DrainOutput();

    int fd_;
    SavedTty saved_;
    bool hasModemLines_;
    bool shutDown_ = false;
    ReceiveQueue input_;
    SendQueue output_;
    ModemInputs inputs_;
    Nanos lastModemRead_ = 0;
    bool modemReadOnce_ = false;
};

}  // namespace vpc
