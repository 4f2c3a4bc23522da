// Tries the loopback self-test's two parts on COM1 (IRQ 4) as first designed and as mended, and
// reports which pass on this machine's UART.
#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "platform/interrupt_handler.h"
#include "platform/program.h"
#include "probe_text.h"

// Main sets this from the BIOS table before the handler is installed, because ProbeHandler and
// both tests address the UART through it.
static uint16_t Base;
// Volatile because ProbeHandler changes it while InterruptTest spins on it. The test looks only
// for a change, so the count may wrap.
static volatile uint16_t Interrupts;
static volatile uint8_t HandledByte;

// Reading the data register takes the byte and clears its interrupt cause. The end-of-interrupt
// write to port 20h then lets the controller deliver this line again.
INTERRUPT_HANDLER(ProbeHandler) {
    HandledByte = PortRead(Base);
    Interrupts = static_cast<uint16_t>(Interrupts + 1);
    PortWrite(0x20, 0x20);
}

static const uint16_t Countdown = 32767;

static bool WaitForData() {
    // The countdown bounds the wait, so a byte that never arrives gives false instead of a hang.
    for (uint16_t n = Countdown; n > 0; --n)
        if (PortRead(Base + 5) & 0x01) return true;
    return false;
}

// Loopback data test: the byte written must come back in RBR.
static bool DataTest(bool interruptsOff, uint8_t testByte) {
    PortWrite(Base + 4, PortRead(Base + 4) | 0x10);
    // Empties the receiver, so that data ready afterwards means the test byte and not an older
    // one.
    PortRead(Base);
    // With interrupts on, ProbeHandler may take the byte before the polling loop sees it.
    if (interruptsOff) DisableInterrupts();
    PortWrite(Base, testByte);
    bool arrived = WaitForData();
    bool same = arrived && PortRead(Base) == testByte;
    if (interruptsOff) EnableInterrupts();
    PortWrite(Base + 4, 0x08);
    return same;
}

// Interrupt test: with loopback off, an MSR write must bring the handler.
static bool InterruptTest(uint8_t ier) {
    uint16_t before = Interrupts;
    PortWrite(Base + 4, 0x08);
    PortWrite(Base + 1, ier);
    // Setting bit 0 of the modem status raises a modem status interrupt if IER bit 3 is set, as it
    // is in both 08h and 0Ah.
    PortWrite(Base + 6, PortRead(Base + 6) | 0x01);
    bool reached = false;
    for (uint16_t n = Countdown; n > 0 && !reached; --n) reached = Interrupts != before;
    PortWrite(Base + 1, 0x01);
    PortRead(Base + 2);
    PortRead(Base + 6);
    return reached;
}

void Main() {
    Base = FarPeekWord(BiosComTable(), 0);
    WriteConsoleText("BASE ");
    WriteHexWord(Base);
    EndConsoleLine();
    if (Base == 0) return;

    FarPointer savedVector = GetInterruptVector(0x0C);
    uint8_t savedMask = PortRead(0x21);
    uint8_t savedIer = PortRead(Base + 1), savedMcr = PortRead(Base + 4);
    // Bit 7 turns the next two writes into the divisor: 115200 / 12 = 9600 baud. Writing 03h
    // closes the latch with 8 data bits, no parity and one stop bit.
    PortWrite(Base + 3, 0x80);
    PortWrite(Base, 12);
    PortWrite(Base + 1, 0);
    PortWrite(Base + 3, 0x03);

    DisableInterrupts();
    SetInterruptVector(0x0C, InterruptHandlerAddress(ProbeHandler));
    PortWrite(Base + 4, 0x08);
    PortWrite(Base + 1, 0x01);
    PortWrite(0x21, PortRead(0x21) & ~0x10);
    EnableInterrupts();

    WriteReportLine("FIRST-DATA-INTERRUPTS-OFF", DataTest(true, 0xA5));
    WriteReportLine("DATA-INTERRUPTS-ON", DataTest(false, 0x5A));
    WriteReportLine("DATA-INTERRUPTS-OFF", DataTest(true, 0xA5));
    PortWrite(Base + 5, 0x00);
    WriteReportLine("DATA-AFTER-LSR-WRITE", DataTest(true, 0x3C));
    WriteReportLine("IRQ-IER-08", InterruptTest(0x08));
    WriteReportLine("IRQ-IER-0A", InterruptTest(0x0A));

    DisableInterrupts();
    PortWrite(0x21, savedMask);
    PortWrite(Base + 4, savedMcr);
    PortWrite(Base + 1, savedIer);
    SetInterruptVector(0x0C, savedVector);
    EnableInterrupts();
    WriteConsoleText("HANDLED ");
    WriteHexWord(Interrupts);
    EndConsoleLine();
}
