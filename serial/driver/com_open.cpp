#include "serial/driver/com_open.h"

#include "platform/hardware.h"
#include "serial/driver/com_line.h"
#include "serial/driver/com_receive.h"
#include "serial/driver/com_self_test.h"

static uint8_t LineBit(uint8_t line) { return static_cast<uint8_t>(1u << line); }

// Lines 0..2 belong to the timer, the keyboard and the second 8259; taking one would cut
// that device off, since the handler never calls the previous one.
static bool IsSystemLine(uint8_t irq) { return irq <= 2; }

static bool InterruptRequestAcceptable(uint8_t irq, uint16_t bufferSize) {
    if (static_cast<uint32_t>(bufferSize) > LargestFreeBlock()) {
        ComError = ComErrNoMemory;
        return false;
    }
    if (IsSystemLine(irq) || ComIrqInUse(irq)) {
        ComError = ComErrIrqInUse;
        return false;
    }
    if (irq > 7) {
        ComError = ComErrBadPort;
        return false;
    }
    return true;
}

static bool EntryRequestAcceptable(uint8_t index, uint16_t base, int32_t baud) {
    if (ComPorts[index].IsOpen) {
        ComError = ComErrAlreadyOpen;
        return false;
    }
    // Base 0 is what the BIOS table holds for a port it did not find; rate 0 has no divisor.
    if (base == 0 || base > 0x3F8 || baud == 0) {
        ComError = ComErrBadPort;
        return false;
    }
    return true;
}

static void InstallReceivePath(uint8_t index) {
    ComPortRecord& port = ComPorts[index];
    const uint16_t base = port.BaseAddress;
    const uint8_t vector = static_cast<uint8_t>(PicVectorBase + port.IrqLine);
    port.RxBuffer = AllocateBlock(port.RxBufferSize);
    port.SavedVector = GetInterruptVector(vector);
    const FarPointer handler = InterruptHandlerAddress(ComReceiveHandler(index));
    port.SavedIer = PortRead(base + UartIer);
    port.SavedMcr = PortRead(base + UartMcr);
    port.SavedIrqMask = static_cast<uint8_t>(PortRead(PicMaskPort) | ~LineBit(port.IrqLine));
    DisableInterrupts();
    SetInterruptVector(vector, handler);
    PortWrite(base + UartMcr, UartMcrOut2);
    PortWrite(base + UartIer, UartIerReceived);
    PortWrite(PicMaskPort, static_cast<uint8_t>(PortRead(PicMaskPort) & ~LineBit(port.IrqLine)));
    EnableInterrupts();
}

bool ComOpen(uint8_t index, uint16_t base, uint8_t irq, int32_t baud, char parity,
             uint8_t dataBits, uint8_t stopBits, uint16_t bufferSize, bool ctsHandshake) {
    if (!ComIndexInTable(index)) {
        ComError = ComErrBadPort;
        return false;
    }
    if (irq != ComNoIrq && !InterruptRequestAcceptable(irq, bufferSize)) {
        return false;
    }
    if (!EntryRequestAcceptable(index, base, baud)) {
        return false;
    }

    ComPortRecord& port = ComPorts[index];
    port.IsOpen = true;
    port.BaseAddress = base;
    port.IrqLine = irq;
    port.CtsHandshake = ctsHandshake;
    port.RxBufferSize = bufferSize;
    port.Baud = baud;
    port.Parity = parity;
    port.DataBits = dataBits;
    port.StopBits = stopBits;
    port.RxHead = 1;
    port.RxTail = 1;
    // Off before any interrupt of ours is live: bytes waiting in a FIFO from before the opening
    // are not this program's, and a reset or the self-test clears one byte, not sixteen.
    port.FifosFound = (PortRead(base + UartIir) & UartIirFifosOn) == UartIirFifosOn;
    if (port.FifosFound) {
        PortWrite(base + UartFcr, UartFcrOff);
    }
    if (ComIsInterruptDriven(port)) {
        InstallReceivePath(index);
    }
    ComSetLine(index, true);

    bool result = true;
    if (ComTestOnOpen && !ComLoopbackTest(index)) {
        ComClose(index);  // leaves the self-test's status: closing an open entry sets none
        result = false;
    }
    PortRead(base + UartData);
    PortRead(base + UartLsr);
    PortWrite(base + UartMcr, static_cast<uint8_t>(PortRead(base + UartMcr) | UartMcrDtr));
    return result;
}

static void RemoveReceivePath(ComPortRecord& port) {
    const uint16_t base = port.BaseAddress;
    const uint8_t line = LineBit(port.IrqLine);
    DisableInterrupts();
    PortWrite(PicMaskPort, static_cast<uint8_t>(PortRead(PicMaskPort) | (port.SavedIrqMask & line)));
    PortWrite(base + UartMcr, port.SavedMcr);
    PortWrite(base + UartIer, port.SavedIer);
    SetInterruptVector(static_cast<uint8_t>(PicVectorBase + port.IrqLine), port.SavedVector);
    EnableInterrupts();
    // Only now can no handler write into it any more.
    ReleaseBlock(port.RxBuffer, port.RxBufferSize);
}

void ComClose(uint8_t index) {
    ComPortRecord* entry = ComOpenEntry(index);
    if (entry == nullptr) {
        return;
    }
    ComPortRecord& port = *entry;
    port.IsOpen = false;
    if (ComIsInterruptDriven(port)) {
        RemoveReceivePath(port);
    }
    const uint16_t base = port.BaseAddress;
    // The previous owner's receive interrupt may be live again: inside this window its handler
    // would take the divisor latch for a received byte.
    DisableInterrupts();
    PortWrite(base + UartLcr, UartLcrDivisorLatch);
    PortWrite(base + UartData, port.SavedDll);
    PortWrite(base + UartIer, port.SavedDlm);
    PortWrite(base + UartLcr, port.SavedLcr);
    EnableInterrupts();
    PortWrite(base + UartMsr, port.SavedMsr);
    // IIR does not tell the trigger level it had.
    if (port.FifosFound) {
        PortWrite(base + UartFcr, UartFcrCommonSetting);
    }
}
