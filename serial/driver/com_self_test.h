// The loopback self-test run when a port opens.
#pragma once
#include "serial/driver/com_ports.h"

// A data test through the UART's internal loopback and, for a port with an IRQ line, proof that
// the line reaches the entry's receive handler. Puts back IER, MCR, LSR, MSR and the ring
// indices. False: status 2 (not open), 6, 7 or 8.
bool ComLoopbackTest(uint8_t index);
