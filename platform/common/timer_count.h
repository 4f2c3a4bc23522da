// The PC timer's channel 0 as a clock for short waits that must last the same on any CPU: it runs
// with interrupts off too.
#pragma once
#include <stdint.h>

// The count, latched: in the BIOS's mode 3 it goes down by 2 every input clock (1.19 MHz) and
// starts again every half period (27.5 ms).
uint16_t TimerCount();

// Input clocks from `earlier` to `later`, two counts no more than a half period apart.
inline uint16_t TimerClocksBetween(uint16_t earlier, uint16_t later) {
    return static_cast<uint16_t>(static_cast<uint16_t>(earlier - later) / 2);
}
