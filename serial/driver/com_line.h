// Line speed and character format of an entry's UART, and the two small resets of an open port.
#pragma once
#include "serial/driver/com_ports.h"

// Programs divisor and LCR from the entry's Baud, Parity, DataBits and StopBits. With save set it
// first records the LCR, DLL, DLM it overwrites and then the MSR. Checks nothing itself.
void ComSetLine(uint8_t index, bool save);
// Empties the ring, programs the line again and clears a waiting byte and line status.
// Not open: status 2, nothing touched.
void ComReset(uint8_t index);
// Discards every unread byte of an open port with a ring; otherwise nothing.
void ComFlush(uint8_t index);
