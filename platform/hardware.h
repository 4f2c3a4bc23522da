// PC hardware and BIOS services that the receiver drives directly.
#pragma once
#include "platform/pc/screens.h"
#include "platform/types.h"

uint8_t PortRead(uint16_t port);
void PortWrite(uint16_t port, uint8_t value);

void DisableInterrupts();
void EnableInterrupts();

// Vector n as segment:offset; IRQ n of the first 8259 arrives on vector 08h + n.
FarPointer GetInterruptVector(uint8_t vector);
void SetInterruptVector(uint8_t vector, FarPointer handler);

// VideoModeText or VideoModeGraphics (platform/pc/screens.h). Clears the screen, cursor to the
// top-left.
void SetVideoMode(uint8_t mode);

// INT 05h: prints the current screen; the outcome is left in the status byte below.
void BiosPrintScreen();

// The word at offset 2 x (n - 1) is the I/O base of COMn (n = 1..4), 0 when absent.
FarPointer BiosComTable();

// Status of the last print-screen request: 00h done, 01h in progress, FFh error.
inline FarPointer PrintScreenStatusByte() { return MakeFarPointer(PrintScreenStatusSegment, 0x0000); }
const uint8_t PrintScreenDone = 0x00;
const uint8_t PrintScreenBusy = 0x01;
const uint8_t PrintScreenError = 0xFF;

// VGA memory in mode 12h: 80 bytes per row, 480 rows, most significant bit leftmost.
inline FarPointer VideoMemory() { return MakeFarPointer(VgaSegment, 0x0000); }
