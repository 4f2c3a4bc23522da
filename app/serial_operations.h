// The application's only way to the serial line. Each program binds these to its own serial
// layer: nimbo to the interrupt-driven driver, nimbo-polled to the polled UART.
// All act on the port PortNumber at BaudRate (app/receiver_state.h).
#pragma once
#include <stdint.h>

// Once, at program start, before the command line is read.
void SerialStart();
// Programs the port for BaudRate, 8 data bits, no parity, 1 stop bit; false when it cannot be used.
bool SerialOpen();
// Never waits: true with the oldest byte not yet taken; false when there is none.
bool SerialReceive(uint8_t& value);
// One byte out; what became of it is not reported.
void SerialSend(uint8_t value);
// Closes the port (nimbo only, on Escape).
void SerialClose();
