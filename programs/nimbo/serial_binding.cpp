// nimbo's serial operations on the interrupt-driven driver: one port, entry PortNumber - 1.
#include "app/receiver_state.h"
#include "app/serial_operations.h"
#include "serial/driver/com_driver.h"

// The IRQ line by port number 1..8; 5..8 repeat the pattern of COM1..COM4.
static const uint8_t IrqLineOfPort[8] = {4, 3, 4, 3, 4, 3, 4, 3};
static const uint16_t ReceiveRingSize = 65534;

static uint8_t PortIndex() { return static_cast<uint8_t>(PortNumber - 1); }

void SerialStart() { ComInit(); }

bool SerialOpen() {
    if (PortNumber < 1 || PortNumber > 8 || BaudRate == 0) {
        return false;
    }
    const uint8_t index = PortIndex();
    const uint8_t irq = IrqLineOfPort[index];
    const uint16_t base = ComBiosBase(PortNumber);
    if (!ComOpen(index, base, irq, static_cast<int32_t>(BaudRate), 'N', 8, 1, ReceiveRingSize,
                 false)) {
        return false;
    }
    // Nothing the device sent before this moment reaches the terminal.
    ComReset(index);
    ComFlush(index);
    return true;
}

bool SerialReceive(uint8_t& value) { return ComRead(PortIndex(), value); }

void SerialSend(uint8_t value) { ComWrite(PortIndex(), value); }

void SerialClose() { ComClose(PortIndex()); }
