#include "serial/driver/com_self_test.h"

#include "platform/hardware.h"

static const uint8_t MsrDeltaCts = 0x01;
// Modem-status and transmitter-empty: a UART that ignores MSR writes still raises its line
// through the empty transmitter.
static const uint8_t TestIer = 0x0A;

// The byte read from RBR goes out and must come back the same.
static bool DataComesBack(uint16_t base, uint8_t testByte) {
    // A UART that keeps its IRQ connected in loopback would let the receive handler take
    // the byte before the test reads it.
    DisableInterrupts();
    PortWrite(base + ComRegData, testByte);
    const bool arrived = ComAwaitBit(base + ComRegLsr, ComLsrDataReady);
    const uint8_t received = arrived ? PortRead(base + ComRegData) : 0;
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
    PortWrite(base + ComRegIer, TestIer);
    PortWrite(base + ComRegMcr, ComMcrOut2);
    PortWrite(base + ComRegMsr, static_cast<uint8_t>(PortRead(base + ComRegMsr) | MsrDeltaCts));
    while (port.RxHead == port.RxTail && remaining != 0) {
        --remaining;
    }
    PortWrite(base + ComRegIer, savedIer);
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
    const uint8_t savedIer = PortRead(base + ComRegIer);
    const uint8_t savedMcr = PortRead(base + ComRegMcr);
    const uint8_t savedLsr = PortRead(base + ComRegLsr);
    const uint8_t savedMsr = PortRead(base + ComRegMsr);

    PortWrite(base + ComRegLsr, 0x00);
    PortWrite(base + ComRegMcr, static_cast<uint8_t>(PortRead(base + ComRegMcr) | ComMcrLoopback));
    const uint8_t testByte = PortRead(base + ComRegData);
    port.RxTail = port.RxHead;

    bool result = false;
    if (DataComesBack(base, testByte)) {
        result = port.IrqLine > 7 || InterruptReachesHandler(port, savedIer);
    }

    PortWrite(base + ComRegMcr, savedMcr);
    PortWrite(base + ComRegLsr, savedLsr);
    PortWrite(base + ComRegMsr, savedMsr);
    SettleDelay();
    PortRead(base + ComRegData);
    port.RxHead = savedHead;
    port.RxTail = savedTail;
    return result;
}
