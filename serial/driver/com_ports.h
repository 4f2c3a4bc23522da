// The driver's port table, its globals and status codes, and the registers it drives.
#pragma once
#include "platform/pc/pic.h"
#include "platform/pc/timer.h"
#include "platform/pc/uart.h"
#include "platform/runtime.h"
#include "platform/types.h"

struct ComPortRecord {
    bool IsOpen;
    uint16_t BaseAddress;
    uint8_t IrqLine;       // 0..7, or ComNoIrq
    uint8_t SavedIrqMask;  // every bit but IrqLine set; bit IrqLine as it was before opening
    bool CtsHandshake;
    FarPointer RxBuffer;
    uint16_t RxBufferSize;  // at most 65534, so the incremented index can exceed it before wrapping
    FarPointer SavedVector;
    int32_t Baud;
    char Parity;  // 'N' none, 'E' even, anything else odd
    uint8_t DataBits;
    uint8_t StopBits;
    volatile uint16_t RxHead;  // 1-based; moved by the receive handler at interrupt level
    uint16_t RxTail;           // 1-based; moved by the main program
    uint8_t SavedDll;
    uint8_t SavedIer;
    uint8_t SavedDlm;
    uint8_t SavedLcr;
    uint8_t SavedMcr;
    uint8_t SavedMsr;
    bool FifosFound;  // a 16550A's FIFOs were on: off while open, on again at closing
};

const uint8_t ComPortCount = 8;
const uint8_t ComNoIrq = 0xFF;

const int16_t ComOk = 0;
const int16_t ComErrNoMemory = 1;
const int16_t ComErrNotOpen = 2;
const int16_t ComErrAlreadyOpen = 3;
const int16_t ComErrIrqInUse = 4;
const int16_t ComErrBadPort = 5;
const int16_t ComErrTimeout = 6;
const int16_t ComErrLoopbackData = 7;
const int16_t ComErrLoopbackIrq = 8;

extern ComPortRecord ComPorts[ComPortCount];
extern int16_t ComError;
extern bool ComTestOnOpen;
extern ExitHandler ComSavedExitHandler;
extern uint8_t ComSavedPicMask;

// Every bounded wait of the driver counts down from here.
const uint16_t ComCountdown = 0x7FFF;

// Entries 0..7 exist; an index beyond them must not reach anything outside the table.
inline bool ComIndexInTable(uint8_t index) { return index < ComPortCount; }

// The open entry of index; null, with ComError set, for an index outside the table (ComErrBadPort)
// or a closed entry (ComErrNotOpen).
ComPortRecord* ComOpenEntry(uint8_t index);

// Opened with a line 0..7 and a ring: has a vector, a mask bit, IER and MCR of its own.
inline bool ComIsInterruptDriven(const ComPortRecord& port) {
    return port.IrqLine <= 7 && port.RxBufferSize > 0;
}

// The I/O base the BIOS lists for port number 1..8 (0 when absent); other numbers: status 5, 0.
uint16_t ComBiosBase(uint8_t portNumber);
// Some open entry uses this IRQ line.
bool ComIrqInUse(uint8_t line);

// The divisor the entry's Baud gives, as the UART counts it: 1 to 65536 (written as 0).
uint32_t ComLineDivisor(const ComPortRecord& port);

// Reads the register of the entry's UART until one of the mask bits is set: for at least the
// countdown and at least two character times at the entry's rate, so that a count of reads that is
// ample at 9600 baud does not give up on a fast PC at 300. The time is the PIT's, which runs with
// interrupts off as well. A bit seen only on the last read, with both spent, counts as not seen.
bool ComAwaitBit(const ComPortRecord& port, uint16_t offset, uint8_t mask);
