// The first 8259 interrupt controller as a PC BIOS leaves it: its ports and the commands
// programs send it.
#pragma once
#include <stdint.h>

constexpr uint16_t PicCommandPort = 0x20;  // OCW2/OCW3; reads IRR, or ISR after OCW3 0Bh
constexpr uint16_t PicMaskPort = 0x21;     // IMR
constexpr uint8_t PicVectorBase = 0x08;    // IRQ n interrupts through vector 08h + n
constexpr uint8_t PicLineCount = 8;

constexpr uint8_t PicEndOfInterrupt = 0x20;  // non-specific EOI
constexpr uint8_t PicIrq7Lowest = 0xC7;      // set priority: IRQ 7 lowest, IRQ 0 highest
