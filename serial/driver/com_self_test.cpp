#include "serial/driver/com_self_test.h"

#include "platform/hardware.h"

static const uint8_t MsrDeltaCts = 0x01;
// Modem-status and transmitter-empty: a UART that ignores MSR writes still raises its line
// through the empty transmitter.
static const uint8_t TestIer = 0x0A;

// The byte read from RBR goes out and must come back the same.
static bool DataComesBack(const ComPortRecord& port, uint8_t testByte) {
    const uint16_t base = port.BaseAddress;
    // A UART that keeps its IRQ connected in loopback would let the receive handler take
    // the byte before the test reads it.
    DisableInterrupts();
    PortWrite(base + UartData, testByte);
    const bool arrived = ComAwaitBit(port, UartLsr, UartLsrDataReady);
    const uint8_t received = arrived ? PortRead(base + UartData) : 0;
    EnableInterrupts();
    if (!arrived) {
        ComError = ComErrTimeout;
        return false;
    }
    if (received != testByte) {
        ComError = ComErrLoopbackData;
        return false;
    }
    return true;
}

// Decided on the ring indices alone: the entry's handler has stored something.
static bool InterruptReachesHandler(ComPortRecord& port, uint8_t savedIer) {
    const uint16_t base = port.BaseAddress;
    uint16_t remaining = ComCountdown;
    port.RxTail = port.RxHead;
    PortWrite(base + UartIer, TestIer);
    PortWrite(base + UartMcr, UartMcrOut2);
    PortWrite(base + UartMsr, static_cast<uint8_t>(PortRead(base + UartMsr) | MsrDeltaCts));
    while (port.RxHead == port.RxTail && remaining != 0) {
        --remaining;
    }
    PortWrite(base + UartIer, savedIer);
    if (port.RxHead != port.RxTail) {
        return true;
    }
    ComError = ComErrLoopbackIrq;
    return false;
}

// A fixed count, not a time: lets the line settle after the registers are put back.
static void SettleDelay() {
    for (volatile uint16_t step = 1; step < ComCountdown; ++step) {
    }
}

bool ComLoopbackTest(uint8_t index) {
    ComPortRecord* entry = ComOpenEntry(index);
    if (entry == nullptr) {
        return false;
    }
    ComPortRecord& port = *entry;
    const uint16_t base = port.BaseAddress;
    const uint16_t savedHead = port.RxHead;
    const uint16_t savedTail = port.RxTail;
    const uint8_t savedIer = PortRead(base + UartIer);
    const uint8_t savedMcr = PortRead(base + UartMcr);
    const uint8_t savedLsr = PortRead(base + UartLsr);
    const uint8_t savedMsr = PortRead(base + UartMsr);

    PortWrite(base + UartLsr, 0x00);
    PortWrite(base + UartMcr, static_cast<uint8_t>(PortRead(base + UartMcr) | UartMcrLoopback));
    const uint8_t testByte = PortRead(base + UartData);

    bool result = false;
    if (DataComesBack(port, testByte)) {
        result = port.IrqLine > 7 || InterruptReachesHandler(port, savedIer);
    }

    PortWrite(base + UartMcr, savedMcr);
    PortWrite(base + UartLsr, savedLsr);
    PortWrite(base + UartMsr, savedMsr);
    SettleDelay();
    PortRead(base + UartData);
    port.RxHead = savedHead;
    port.RxTail = savedTail;
    return result;
}
