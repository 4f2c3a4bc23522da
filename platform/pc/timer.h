// The PC's timer: the 8253/8254's channel 0, which the BIOS leaves in mode 3 (square wave) with
// the largest count, so that it interrupts on IRQ 0 18.2 times a second; and the tick count the
// BIOS keeps of those interrupts.
#pragma once
#include <stdint.h>

constexpr uint32_t PitInputHz = 1193182;
constexpr uint32_t PitChannel0Divisor = 65536;  // written as 0

constexpr uint16_t PitChannel0Port = 0x40;
constexpr uint16_t PitControlPort = 0x43;
// Control word: latch channel 0's count; the next two reads of its port give it, low byte first.
constexpr uint8_t PitLatchChannel0 = 0x00;
// In mode 3 the count goes down by 2 each input clock and starts again every half period, 32768
// clocks (27.5 ms): 3163.7 bit times of a line at divisor 1 (115200 bits a second).
constexpr uint32_t PitHalfPeriodBitTimes = 3163;  // rounded down

// At 0040:006C (segment BiosDataSegment): the IRQ 0 interrupts since midnight, a 32-bit count
// that starts again after a day's worth and sets the flag at 0040:0070.
constexpr uint16_t BiosTickCountOffset = 0x006C;
constexpr uint16_t BiosMidnightFlagOffset = 0x0070;
constexpr uint32_t BiosTicksPerDay = 0x1800B0;
