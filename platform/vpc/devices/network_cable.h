// A serial port reached over TCP, as people reach remote receivers: `tcp:HOST:PORT` carries the
// bytes alone; `rfc2217://HOST:PORT` speaks the telnet COM-PORT-OPTION, so that the programmed
// rate, format and DTR/RTS reach the server's port and its modem lines come back.
#pragma once
#include <memory>
#include <string>

#include "platform/vpc/devices/cable_queues.h"
#include "platform/vpc/devices/serial_cable.h"
#include "platform/vpc/devices/telnet_com_port.h"

namespace vpc {

class NetworkCable : public SerialCable {
public:
    enum class Protocol { Raw, ComPort };

    // Connects to `address` (HOST:PORT); on failure returns null and sets `reason`.
    static std::unique_ptr<NetworkCable> Connect(const std::string& address, Protocol protocol,
                                                 std::string& reason);
    ~NetworkCable() override;

    void LineChanged(const LineSettings& settings) override;
    void ModemOutputsChanged(bool dtr, bool rts) override;
    void Transmit(uint8_t byte, Nanos now) override;
    bool Receive(Nanos now, uint8_t& byte) override;
    ModemInputs Inputs(Nanos now) override;
    int WakeDescriptor() const override;
    void Woken() override;
    void Shutdown() override;

    static constexpr int kConnectTimeoutMs = 5000;

private:
    NetworkCable(int fd, Protocol protocol);
    void ReadAvailable();
    void FlushOutput();

    int fd_;
    Protocol protocol_;
    TelnetComPort telnet_;
    bool hungUp_ = false;
    bool shutDown_ = false;
    ReceiveQueue input_;
    SendQueue output_;
};

}  // namespace vpc
