// One 8250-compatible UART driven by programmed I/O alone: no interrupts, no buffer, no
// handshake, nothing put back at exit.
#pragma once
#include <stdint.h>

// I/O base of the UART in use; 0 until PolledOpen has chosen one.
extern uint16_t PolledPortBase;

// Port 1 to 8 at `baud` (divisor UartClockRate / baud), 8N1, DTR and RTS on, interrupts off,
// the bytes waiting from before read away.
// False for a port outside 1..8, baud 0 (no I/O at all), an MCR that does not read back DTR
// and RTS, or one that reads FFh: no UART there.
bool PolledOpen(uint16_t port, int32_t baud);
// One look at the line status: true with the received byte, else false and 0.
bool PolledReceive(uint8_t& value);
// Waits for the holding register to empty, for at most about three character times at the
// programmed rate: true when the byte went into it; false, and the byte dropped, when it stayed full.
bool PolledSend(uint8_t value);
