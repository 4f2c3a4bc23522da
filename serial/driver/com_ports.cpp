#include "serial/driver/com_ports.h"

#include "platform/far_memory.h"
#include "platform/hardware.h"

ComPortRecord ComPorts[ComPortCount];
int16_t ComError;
bool ComTestOnOpen = true;
ExitHandler ComSavedExitHandler;
uint8_t ComSavedPicMask;

uint16_t ComBiosBase(uint8_t portNumber) {
    if (portNumber < 1 || portNumber > 8) {
        ComError = ComErrBadPort;
        return 0;
    }
    return FarPeekWord(BiosComTable(), static_cast<uint16_t>(2 * (portNumber - 1)));
}

ComPortRecord* ComOpenEntry(uint8_t index) {
    if (!ComIndexInTable(index)) {
        ComError = ComErrBadPort;
        return nullptr;
    }
    if (!ComPorts[index].IsOpen) {
        ComError = ComErrNotOpen;
        return nullptr;
    }
    return &ComPorts[index];
}

bool ComIrqInUse(uint8_t line) {
    for (uint8_t i = 0; i < ComPortCount; ++i) {
        if (ComPorts[i].IsOpen && ComPorts[i].IrqLine == line) {
            return true;
        }
    }
    return false;
}

bool ComAwaitBit(uint16_t port, uint8_t mask) {
    uint16_t remaining = ComCountdown;
    for (;;) {
        if ((PortRead(port) & mask) != 0 || remaining == 0) {
            break;
        }
        --remaining;
    }
    return remaining != 0;
}
