#include "serial/driver/com_transmit.h"

#include "platform/hardware.h"

// DTR, RTS and OUT2, loopback off: raised again for every byte sent with the handshake.
static const uint8_t HandshakeMcr = 0x0B;

bool ComWrite(uint8_t index, uint8_t value) {
    const ComPortRecord* entry = ComOpenEntry(index);
    if (entry == nullptr) {
        return false;
    }
    const ComPortRecord& port = *entry;
    const uint16_t base = port.BaseAddress;
    while ((PortRead(base + UartLsr) & UartLsrTransmitEmpty) == 0) {
    }
    if (port.CtsHandshake) {
        PortWrite(base + UartMcr, HandshakeMcr);
        if (!ComAwaitBit(port, UartMsr, UartMsrCts)) {
            ComError = ComErrTimeout;
            return false;
        }
    }
    PortWrite(base + UartData, value);
    return true;
}
